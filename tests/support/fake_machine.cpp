/*
 * Stands in for the clock, Windows version, WOW64, display language and file-version services that
 * the program reads for the head of its explanation, all answering from the FakeMachine
 * constructed last. Services() hands out pointers to free functions that reach the machine through
 * Current(), and leaves RtlGetVersion and IsWow64Process null when the machine lacks them. The
 * version calls work as a chain. GetFileVersionInfoW writes a tag and the program's path into the
 * caller's block, and VerQueryValueW reads that path back to find the FakeProgram. It answers from
 * buffers this file keeps in globals, each live until the next query of the same kind.
 */
#include "tests/support/fake_machine.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>

namespace {

// The machine the services answer from; the constructor sets it and the destructor clears it.
FakeMachine* current = nullptr;

// The block handed out: a tag and the program's path, which VerQueryValueW
// looks up again.
constexpr char kTag[8] = {'M', 'A', 'C', 'H', 'I', 'N', 'E', 0};
// The path, as UTF-16 with its terminator, follows the 8-byte tag.
constexpr std::size_t kPathAt = 8;
// A block must be at least this large, and the path must fit in the 1016 bytes after the tag: at
// most 507 characters plus the terminator.
constexpr DWORD kSmallestBlock = 1024;

// Each answer of VerQueryValueW in memory of exactly its length, so that a
// read past it is an overrun the sanitizers report.
std::unique_ptr<unsigned char[]> fixedInfo;
// Holds language and code-page pairs, two WORDs per table. Each translation query replaces this
// array, as each root query replaces fixedInfo, so a pointer from an earlier query of that kind no
// longer points at live memory.
std::unique_ptr<WORD[]> translations;
// Each string where VerQueryValueW points, as it points into the block: one place per name.
std::map<std::wstring, std::wstring> stringValues;

VOID WINAPI FakeGetLocalTime(LPSYSTEMTIME time)
{
    *time = FakeMachine::Current().localTime;
}

// Only the extended record, which the explanation asks for, is answered; a
// record of no known size is refused.
LONG WINAPI FakeRtlGetVersion(OSVERSIONINFOEXW* info)
{
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOEXW)) {
        return static_cast<LONG>(0xC000000D);  // STATUS_INVALID_PARAMETER
    }
    // The whole extended record is copied and its size field then restored, because trueVersion as
    // SetWindows builds it holds 0 there.
    std::memcpy(info, &FakeMachine::Current().trueVersion, size);
    info->dwOSVersionInfoSize = size;
    return 0;
}

BOOL WINAPI FakeGetVersionExA(LPOSVERSIONINFOA info)
{
    const FakeMachine& m = FakeMachine::Current();
    const DWORD size = info->dwOSVersionInfoSize;
    // Either record size is accepted and gets that many leading bytes of toldVersion, the base
    // record being the extended one's leading part.
    if (m.toldRefused || (size != sizeof(OSVERSIONINFOEXA) && size != sizeof(OSVERSIONINFOA)) ||
        (m.extendedRefused && size == sizeof(OSVERSIONINFOEXA))) {
        return 0;
    }
    std::memcpy(info, &m.toldVersion, size);
    info->dwOSVersionInfoSize = size;
    return 1;
}

BOOL WINAPI FakeIsWow64Process(HANDLE process, PBOOL wow64)
{
    const FakeMachine& m = FakeMachine::Current();
    // Only the current-process pseudo-handle -1, as GetCurrentProcess gives it, is answered, and
    // isWow64Fails refuses even that.
    if (m.isWow64Fails || process != reinterpret_cast<HANDLE>(-1)) {
        return 0;
    }
    *wow64 = m.wow64;
    return 1;
}

HANDLE WINAPI FakeGetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(-1);  // NOLINT(performance-no-int-to-ptr): Windows' pseudo-handle
}

LANGID WINAPI FakeGetUserDefaultUILanguage()
{
    return FakeMachine::Current().language;
}

int WINAPI FakeGetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int capacity)
{
    const FakeMachine& m = FakeMachine::Current();
    // Locale 0 stands for userLocale. Any other LCID is cut to its low 16 bits and looked up as a
    // language id, and ids not listed answer 0.
    auto found = m.languageNames.find(locale == 0 ? m.userLocale : static_cast<LANGID>(locale));
    if (found == m.languageNames.end() || (type != LOCALE_SENGLANGUAGE && type != LOCALE_SENGCOUNTRY)) {
        return 0;
    }
    const std::wstring& name = type == LOCALE_SENGLANGUAGE ? found->second.first : found->second.second;
    // There is no size query here: a buffer without room for the name and its terminator gets 0.
    // "Greek" needs a capacity of 6, and 6 is also what a success answers.
    if (name.size() + 1 > static_cast<std::size_t>(capacity)) {
        return 0;
    }
    std::copy(name.begin(), name.end(), data);
    data[name.size()] = 0;
    return static_cast<int>(name.size() + 1);
}

DWORD WINAPI FakeGetFileAttributesW(LPCWSTR name)
{
    const FakeMachine& m = FakeMachine::Current();
    // Folders are checked first, in a plain list. A name that is neither a folder nor a program
    // has no attributes.
    if (std::find(m.folders.begin(), m.folders.end(), name) != m.folders.end()) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    return m.programs.count(name) != 0 ? FILE_ATTRIBUTE_ARCHIVE : INVALID_FILE_ATTRIBUTES;
}

DWORD WINAPI FakeGetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle)
{
    if (handle != nullptr) {
        *handle = 0;
    }
    auto found = FakeMachine::Current().programs.find(name);
    // Only a program with a block has a size, namely blockSize as the test set it. A size below
    // kSmallestBlock is answered here but then refused by GetFileVersionInfoW.
    return found != FakeMachine::Current().programs.end() && found->second.hasBlock ? found->second.blockSize : 0;
}

BOOL WINAPI FakeGetFileVersionInfoW(LPCWSTR name, DWORD, DWORD size, LPVOID data)
{
    const std::wstring path(name);
    auto found = FakeMachine::Current().programs.find(path);
    // Refuses an unknown program, one without a block, a caller's buffer smaller than blockSize, a
    // blockSize under 1024, and a path too long to fit after the tag.
    if (found == FakeMachine::Current().programs.end() || !found->second.hasBlock || size < found->second.blockSize ||
        found->second.blockSize < kSmallestBlock || (path.size() + 1) * sizeof(WCHAR) > kSmallestBlock - kPathAt) {
        return 0;
    }
    // The whole block is written, as Windows writes it.
    std::memset(data, 0, found->second.blockSize);
    auto* bytes = static_cast<unsigned char*>(data);
    std::memcpy(bytes, kTag, sizeof kTag);
    // The path is stored with its terminator, so VerQueryValueW can read it back as a string.
    std::memcpy(bytes + kPathAt, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return 1;
}

BOOL WINAPI FakeVerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    // A block that GetFileVersionInfoW did not write has no tag and is refused.
    if (std::memcmp(bytes, kTag, sizeof kTag) != 0) {
        return 0;
    }
    std::wstring path(reinterpret_cast<const WCHAR*>(bytes + kPathAt));
    // The path must name a program still in programs; at() throws otherwise.
    const FakeVersionBlock& version = FakeMachine::Current().programs.at(path).block;
    const std::wstring sub(subBlock);
    if (sub == L"\\") {
        // A block without fixed information answers its root with no length.
        VS_FIXEDFILEINFO fixed = {};
        fixed.dwSignature = version.signature;
        fixed.dwProductVersionMS = version.productVersionMS;
        fixed.dwProductVersionLS = version.productVersionLS;
        // The signature comes from the program's block, so a test can set a wrong one. With
        // hasFixedInfo false, the allocation is empty and nothing is copied.
        const std::size_t size = version.hasFixedInfo ? sizeof fixed : 0;
        fixedInfo = std::make_unique<unsigned char[]>(size);
        std::memcpy(fixedInfo.get(), &fixed, size);
        *value = fixedInfo.get();
        *length = static_cast<UINT>(size);
        return 1;
    }
    if (sub == L"\\VarFileInfo\\Translation") {
        // With no tables, the translation query fails instead of answering an empty list.
        if (version.tables.empty()) {
            return 0;
        }
        // Two WORDs per table, so a block with one table answers 4 bytes.
        translations = std::make_unique<WORD[]>(2 * version.tables.size());
        std::size_t at = 0;
        for (const auto& table : version.tables) {
            translations[at++] = table.language;
            translations[at++] = table.codePage;
        }
        *value = translations.get();
        *length = static_cast<UINT>(at * sizeof(WORD));
        return 1;
    }
    for (const auto& table : version.tables) {
        wchar_t key[32];
        // Each table's key holds the language and code page as eight hex digits: language 0x0409
        // with code page 0x04B0 gives "\\StringFileInfo\\040904B0\\", to which CompanyName or
        // ProductName is appended.
        std::swprintf(key, 32, L"\\StringFileInfo\\%04X%04X\\", table.language, table.codePage);
        for (const auto& [name, text] :
             {std::make_pair(L"CompanyName", &table.company), std::make_pair(L"ProductName", &table.product)}) {
            // A name with no value in a table is not found there, and the search goes on through
            // later tables.
            if (sub == std::wstring(key) + name && text->has_value()) {
                // The text is copied into the map, so the pointer handed out stays valid until
                // that same name is queried again.
                std::wstring& kept = stringValues[sub];
                kept = **text;
                *value = kept.data();
                *length = static_cast<UINT>(kept.size() + 1);  // with its terminator
                return 1;
            }
        }
    }
    // Any other sub-block, including string names not modelled, is refused.
    return 0;
}

}  // namespace

FakeMachine::FakeMachine()
{
    current = this;
    // The machine starts as version 6.1, build 7601, service pack 1, a workstation, and it tells a
    // program the same.
    SetWindows(6, 1, 7601, 1, VER_NT_WORKSTATION);
}

FakeMachine::~FakeMachine()
{
    current = nullptr;
}

FakeMachine& FakeMachine::Current()
{
    return *current;
}

void FakeMachine::SetWindows(DWORD major, DWORD minor, DWORD build, WORD servicePack, BYTE productType)
{
    // The platform id is always 2, and the record's size field is left at 0.
    trueVersion = {};
    trueVersion.dwMajorVersion = major;
    trueVersion.dwMinorVersion = minor;
    trueVersion.dwBuildNumber = build;
    trueVersion.dwPlatformId = 2;
    trueVersion.wServicePackMajor = servicePack;
    trueVersion.wProductType = productType;
    // Tell copies the product type from trueVersion, so it must run after that field is set; a
    // later Tell keeps the product type of the last SetWindows.
    Tell(major, minor, build, servicePack);
}

void FakeMachine::Tell(DWORD major, DWORD minor, DWORD build, WORD servicePack)
{
    toldVersion = {};
    // The told record carries its own extended size, but GetVersionExA overwrites that with the
    // caller's size.
    toldVersion.dwOSVersionInfoSize = sizeof toldVersion;
    toldVersion.dwMajorVersion = major;
    toldVersion.dwMinorVersion = minor;
    toldVersion.dwBuildNumber = build;
    toldVersion.dwPlatformId = 2;
    toldVersion.wServicePackMajor = servicePack;
    toldVersion.wProductType = trueVersion.wProductType;
}

FakeProgram& FakeMachine::AddOurs(const std::wstring& path, WORD major, WORD minor, WORD build, WORD revision)
{
    // Creates the program or reuses the one at that path, resetting its versions and tables but
    // not blockSize or hasFixedInfo.
    FakeProgram& program = programs[path];
    program.hasBlock = true;
    // The four parts are packed 16 bits each: 2, 3, 1, 0 give productVersionMS 0x00020003 and
    // productVersionLS 0x00010000.
    program.block.productVersionMS = (static_cast<DWORD>(major) << 16) | minor;
    program.block.productVersionLS = (static_cast<DWORD>(build) << 16) | revision;
    program.block.tables = {{0x0804, 0x04B0, L"Velmora", L"Pictavera"}};
    return program;
}

MachineServices FakeMachine::Services() const
{
    MachineServices machine = {};
    machine.GetLocalTime = &FakeGetLocalTime;
    // A missing service is left null, so the program finds it absent.
    machine.RtlGetVersion = hasRtlGetVersion ? &FakeRtlGetVersion : nullptr;
    machine.GetVersionExA = &FakeGetVersionExA;
    machine.IsWow64Process = hasIsWow64Process ? &FakeIsWow64Process : nullptr;
    machine.GetCurrentProcess = &FakeGetCurrentProcess;
    machine.GetUserDefaultUILanguage = &FakeGetUserDefaultUILanguage;
    machine.GetLocaleInfoW = &FakeGetLocaleInfoW;
    machine.GetFileAttributesW = &FakeGetFileAttributesW;
    machine.GetFileVersionInfoSizeW = &FakeGetFileVersionInfoSizeW;
    machine.GetFileVersionInfoW = &FakeGetFileVersionInfoW;
    machine.VerQueryValueW = &FakeVerQueryValueW;
    return machine;
}
