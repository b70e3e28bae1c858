// The contract table against the real services (run under Wine): lays out the
// disc below D:\ from the stubs the runner put into D:\stubs, writes the
// table's registry values below HKLM in the 32-bit view, fills the record from
// the system and prints each row's line, as the in-memory side prints it. The
// set-up calls Windows directly; the probes go through the record only.
#include "platform/system_services.h"
#include "tests/contract/contract_table.h"

#include <cstdio>
#include <cstring>

namespace {

DWORD LastError()
{
    return GetLastError();
}

void ClearLastError()
{
    SetLastError(0);
}

// The disc's entries; the program's own folder is there already. Returns the
// number of the entry that could not be made, or -1.
int LayOutDisc()
{
    int number = 0;
    for (const DiscEntry& entry : Disc()) {
        const WideText path = Wide(entry.path);
        bool made = false;
        if (entry.kind == DiscEntry::Kind::Folder) {
            made = CreateDirectoryW(path.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
        } else if (entry.kind == DiscEntry::Kind::Copy) {
            WideText from = L"D:\\stubs\\";
            for (const char* at = entry.stub; *at != '\0'; ++at) {
                from += static_cast<WCHAR>(*at);
            }
            made = CopyFileW(from.c_str(), path.c_str(), FALSE) != 0;
        } else {
            HANDLE file =
                CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            made = file != INVALID_HANDLE_VALUE && WriteFile(file, "notes\r\n", 7, &written, nullptr) != 0;
            CloseHandle(file);
        }
        if (!made) {
            return number;
        }
        ++number;
    }
    return -1;
}

const REGSAM kTableView = KEY_WOW64_32KEY;

WideText WideKeyPath()
{
    WideText path;
    for (const char* at = kRegistryKey; *at != '\0'; ++at) {
        path += static_cast<WCHAR>(*at);
    }
    return path;
}

bool WriteValues()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, WideKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | kTableView, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool done = true;
    for (const ContractRow& row : ContractTable()) {
        for (const RegistryValue& value : row.values) {
            const WideText name = Wide(std::u16string(value.name, value.name + std::strlen(value.name)));
            // A string set without its terminator gets one from Windows when a
            // null follows the data in memory: here a letter follows it.
            const WideText text = Wide(value.text) + WCHAR{'x'};
            const bool isText = value.type == REG_SZ || value.type == REG_EXPAND_SZ;
            const BYTE* data =
                isText ? reinterpret_cast<const BYTE*>(text.data()) : reinterpret_cast<const BYTE*>(value.bytes.data());
            const DWORD size = static_cast<DWORD>(isText ? (text.size() - 1) * sizeof(WCHAR) : value.bytes.size());
            done = RegSetValueExW(key, name.c_str(), 0, value.type, data, size) == ERROR_SUCCESS && done;
        }
    }
    RegCloseKey(key);
    return done;
}

}  // namespace

int main()
{
    const int missing = LayOutDisc();
    if (missing >= 0) {
        std::printf("SETUP entry %d of the disc could not be made (error %lu)\n", missing, GetLastError());
        return 2;
    }
    if (!WriteValues()) {
        std::printf("SETUP the registry values could not be written (error %lu)\n", GetLastError());
        return 2;
    }
    WindowsServices os = {};
    FillSystemServices(os);
    const ProbeContext context = {os, GetModuleHandleW(nullptr), &LastError, &ClearLastError};
    const UINT codePage = GetACP();
    for (const ContractRow& row : ContractTable()) {
        const std::string line =
            row.runOnWine ? RowLine(codePage, row, row.probe(context, row)) : SkippedLine(codePage, row);
        std::printf("%s\n", line.c_str());
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, WideKeyPath().c_str(), kTableView, 0);
    return 0;
}
