#include "explain/run/recorder.h"

#include "explain/text/bounded_copy.h"

#include <cstring>

namespace {

struct Recording {
    WindowsServices real;
    RunAccount* account;
    EntryAccount* entry;  // the entry last enumerated, or nullptr
};

Recording recording;

DWORD WINAPI KeepGetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    const DWORD count = recording.real.GetModuleFileNameA(module, fileName, size);
    // Windows XP leaves a path that fills the buffer unterminated: copy at most the buffer.
    CopyBounded(recording.account->modulePath, sizeof recording.account->modulePath, fileName,
                size < kPathBufferSize ? size : kPathBufferSize);
    return count;
}

DWORD WINAPI KeepGetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const DWORD count = recording.real.GetModuleFileNameW(module, fileName, size);
    RunAccount& account = *recording.account;
    account.modulePathWideKept = count != 0;
    CopyBounded(account.modulePathWide, kPathBufferSize, fileName, count != 0 ? size : 0);
    return count;
}

UINT WINAPI KeepGetACP()
{
    recording.account->codePage = recording.real.GetACP();
    return recording.account->codePage;
}

LSTATUS WINAPI KeepRegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    if (key == HKEY_LOCAL_MACHINE) {
        recording.account->applicationKeyAccess = access;
    }
    return recording.real.RegOpenKeyExA(key, subKey, options, access, result);
}

LSTATUS WINAPI KeepRegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameCapacity, LPDWORD reserved,
                                 LPSTR className, LPDWORD classCapacity, PFILETIME lastWriteTime)
{
    const LSTATUS status =
        recording.real.RegEnumKeyExA(key, index, name, nameCapacity, reserved, className, classCapacity, lastWriteTime);
    if (status != ERROR_SUCCESS) {
        return status;  // the scan ends here: no value is asked for after it
    }
    RunAccount& account = *recording.account;
    EntryAccount& entry = account.entries[KeptEntrySlot(index)];
    entry = EntryAccount{};
    entry.index = index;
    entry.form = kNotTold;
    entry.verdict = kNotTold;
    CopyText(entry.name, sizeof entry.name, name);
    ++account.entriesVisited;
    recording.entry = &entry;
    return status;
}

LSTATUS WINAPI KeepRegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    const DWORD capacity = dataSize != nullptr ? *dataSize : 0;
    const LSTATUS status = recording.real.RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
    if (EntryAccount* entry = recording.entry) {
        entry->valueAsked = true;
        entry->valueType = type != nullptr ? *type : REG_NONE;
        entry->valueSize = dataSize != nullptr ? *dataSize : 0;
        // What the query wrote: the data up to its size, or the whole buffer when it did not fit.
        DWORD kept = status == ERROR_SUCCESS && entry->valueSize < capacity ? entry->valueSize : capacity;
        kept = kept < sizeof entry->value ? kept : sizeof entry->value;
        entry->valueKept = data != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) ? kept : 0;
        if (entry->valueKept > 0) {
            std::memcpy(entry->value, data, entry->valueKept);
        }
    }
    return status;
}

LSTATUS WINAPI KeepRegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    const LSTATUS status = recording.real.RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
    if (EntryAccount* entry = recording.entry) {
        entry->valueWideKept = status == ERROR_SUCCESS;
        const std::size_t units = entry->valueWideKept && dataSize != nullptr ? *dataSize / sizeof(WCHAR) : 0;
        CopyBounded(entry->valueWide, kPathBufferSize, reinterpret_cast<const WCHAR*>(data), units);
    }
    return status;
}

// Never starts anything; notes the first request. Returns false for a later
// one: the launcher makes one, and a second only after Windows refused the
// first, which a held-back start never is.
bool HoldStart(bool throughShell, bool wide)
{
    RunAccount& account = *recording.account;
    if (account.startRequests++ > 0) {
        return false;
    }
    account.start.throughShell = throughShell;
    account.start.wide = wide;
    return true;
}

// The program a start names: the file, or the command line without the
// quotes the launcher puts around a path.
template <typename Unit>
void KeepProgram(bool throughShell, const Unit* file, Unit* program, std::size_t capacity)
{
    std::size_t length = 0;
    while (file[length] != 0) {
        ++length;
    }
    const bool quoted = !throughShell && length >= 2 && file[0] == '"' && file[length - 1] == '"';
    CopyBounded(program, capacity, file + (quoted ? 1 : 0), quoted ? length - 2 : length);
}

void HoldAnsiStart(bool throughShell, const char* file, const char* parameters, const char* directory)
{
    if (!HoldStart(throughShell, false)) {
        return;
    }
    StartAccount& start = recording.account->start;
    CopyText(start.file, sizeof start.file, file);
    start.parametersGiven = parameters != nullptr;
    CopyText(start.parameters, sizeof start.parameters, parameters);
    start.directoryGiven = directory != nullptr;
    CopyText(start.directory, sizeof start.directory, directory);
    KeepProgram(throughShell, start.file, start.program, sizeof start.program);
    start.programAttributes = recording.real.GetFileAttributesA(start.program);
}

// The strings are shown after the run (explain_run.cpp), as the entries' are.
void HoldWideStart(bool throughShell, const WCHAR* file, const WCHAR* parameters, const WCHAR* directory)
{
    if (!HoldStart(throughShell, true)) {
        return;
    }
    StartAccount& start = recording.account->start;
    constexpr std::size_t kStartUnits = sizeof start.fileWide / sizeof(WCHAR);
    CopyText(start.fileWide, kStartUnits, file);
    start.parametersGiven = parameters != nullptr;
    CopyText(start.parametersWide, kPathBufferSize, parameters);
    start.directoryGiven = directory != nullptr;
    CopyText(start.directoryWide, kPathBufferSize, directory);
    KeepProgram(throughShell, start.fileWide, start.programWide, kStartUnits);
    start.programAttributes = recording.real.GetFileAttributesW(start.programWide);
}

UINT WINAPI HoldWinExec(LPCSTR commandLine, UINT /*showCommand*/)
{
    HoldAnsiStart(false, commandLine, nullptr, nullptr);
    return 33;  // what a successful start answers: more than 31
}

// What a successful start answers: more than 32, as any address in this program is.
char startAnswer;

HINSTANCE WINAPI HoldShellExecuteA(HWND /*window*/, LPCSTR /*verb*/, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT /*showCommand*/)
{
    HoldAnsiStart(true, file, parameters, directory);
    return reinterpret_cast<HINSTANCE>(&startAnswer);
}

HINSTANCE WINAPI HoldShellExecuteW(HWND /*window*/, LPCWSTR /*verb*/, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR directory, INT /*showCommand*/)
{
    HoldWideStart(true, file, parameters, directory);
    return reinterpret_cast<HINSTANCE>(&startAnswer);
}

// The handles a held-back CreateProcessW hands out: addresses in this program,
// which no real handle is, so that closing them never reaches Windows.
char heldProcess;
char heldThread;

bool IsHeldHandle(HANDLE handle)
{
    return handle == static_cast<HANDLE>(&heldProcess) || handle == static_cast<HANDLE>(&heldThread);
}

BOOL WINAPI HoldCreateProcessW(LPCWSTR /*applicationName*/, LPWSTR commandLine,
                               LPSECURITY_ATTRIBUTES /*processAttributes*/, LPSECURITY_ATTRIBUTES /*threadAttributes*/,
                               BOOL /*inheritHandles*/, DWORD /*creationFlags*/, LPVOID /*environment*/,
                               LPCWSTR /*currentDirectory*/, LPSTARTUPINFOW /*startupInfo*/,
                               LPPROCESS_INFORMATION processInformation)
{
    HoldWideStart(false, commandLine, nullptr, nullptr);
    if (processInformation != nullptr) {
        *processInformation = PROCESS_INFORMATION{&heldProcess, &heldThread, 0, 0};
    }
    return 1;
}

BOOL WINAPI HoldCloseHandle(HANDLE handle)
{
    return IsHeldHandle(handle) ? 1 : recording.real.CloseHandle(handle);
}

}  // namespace

WindowsServices StartRecording(const WindowsServices& real, RunAccount& account)
{
    std::memset(&account, 0, sizeof account);
    recording = Recording{real, &account, nullptr};
    WindowsServices os = real;
    os.GetModuleFileNameA = &KeepGetModuleFileNameA;
    os.GetModuleFileNameW = &KeepGetModuleFileNameW;
    os.GetACP = &KeepGetACP;
    os.RegOpenKeyExA = &KeepRegOpenKeyExA;
    os.RegEnumKeyExA = &KeepRegEnumKeyExA;
    os.RegQueryValueExA = &KeepRegQueryValueExA;
    os.RegQueryValueExW = &KeepRegQueryValueExW;
    os.WinExec = &HoldWinExec;
    os.ShellExecuteA = &HoldShellExecuteA;
    os.ShellExecuteW = &HoldShellExecuteW;
    os.CreateProcessW = &HoldCreateProcessW;
    os.CloseHandle = &HoldCloseHandle;
    return os;
}

void EndRecording()
{
    recording = Recording{};
}
