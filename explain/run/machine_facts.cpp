#include "explain/run/machine_facts.h"

#include "explain/text/utf8_text.h"
#include "explain/text/wide_text.h"

namespace {

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;
// A version block larger than this is no launcher's; it is not read.
constexpr std::size_t kLargestBlock = 65536;
// Read one file at a time, and too large for the stack.
alignas(8) unsigned char block[kLargestBlock];

// The release whose version block this program and the launcher carry (resources/*.rc).
const WCHAR kOurCompany[] = L"Velmora";
const WCHAR kOurProduct[] = L"Pictavera";

bool Same(const WCHAR* text, std::size_t units, const WCHAR* expected)
{
    if (text == nullptr) {
        return false;
    }
    while (units > 0 && text[units - 1] == 0) {
        --units;  // a string value's length counts its terminator
    }
    std::size_t i = 0;
    for (; i < units && expected[i] != 0; ++i) {
        if (text[i] != expected[i]) {
            return false;
        }
    }
    return i == units && expected[i] == 0;
}

void AppendHex4(WCHAR* key, std::size_t& at, WORD value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        key[at++] = static_cast<WCHAR>(kDigits[(value >> shift) & 0xF]);
    }
}

// The string `name` of the block's table for a language and code page:
// "\StringFileInfo\040904B0\CompanyName".
bool QueryString(const MachineServices& machine, WORD language, WORD codePage, const WCHAR* name, const WCHAR*& value,
                 UINT& units)
{
    WCHAR key[64] = {};
    std::size_t at = 0;
    for (const WCHAR* part = L"\\StringFileInfo\\"; *part != 0; ++part) {
        key[at++] = *part;
    }
    AppendHex4(key, at, language);
    AppendHex4(key, at, codePage);
    key[at++] = '\\';
    for (; *name != 0 && at + 1 < sizeof key / sizeof key[0]; ++name) {
        key[at++] = *name;
    }
    key[at] = 0;
    LPVOID found = nullptr;
    units = 0;
    if (machine.VerQueryValueW(block, key, &found, &units) == 0 || found == nullptr) {
        return false;
    }
    value = static_cast<const WCHAR*>(found);
    return true;
}

void KeepName(char (&target)[kLongestVersionName], const WCHAR* value, UINT units)
{
    while (units > 0 && value[units - 1] == 0) {
        --units;
    }
    CopyAsUtf8(target, sizeof target, value, units);
}

void ReadProgramVersion(const MachineServices& machine, const WCHAR* path, ProgramVersion& program)
{
    program = {};
    const DWORD attributes = path != nullptr ? machine.GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        program.found = ProgramFound::NoFile;
        return;
    }
    program.found = ProgramFound::NoVersionBlock;
    DWORD ignored = 0;
    const DWORD size = machine.GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0 || size > kLargestBlock || machine.GetFileVersionInfoW(path, 0, size, block) == 0) {
        return;
    }
    LPVOID root = nullptr;
    UINT length = 0;
    if (machine.VerQueryValueW(block, L"\\", &root, &length) == 0 || root == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return;
    }
    const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(root);
    if (fixed.dwSignature != kFixedFileInfoSignature) {
        return;
    }
    program.found = ProgramFound::Another;
    program.version[0] = fixed.dwProductVersionMS >> 16;
    program.version[1] = fixed.dwProductVersionMS & 0xFFFF;
    program.version[2] = fixed.dwProductVersionLS >> 16;
    program.version[3] = fixed.dwProductVersionLS & 0xFFFF;
    LPVOID list = nullptr;
    UINT bytes = 0;
    if (machine.VerQueryValueW(block, L"\\VarFileInfo\\Translation", &list, &bytes) == 0 || list == nullptr) {
        return;
    }
    // Pairs of language and code page, each naming one table of strings.
    const auto* translations = static_cast<const WORD*>(list);
    for (std::size_t pair = 0; pair < bytes / (2 * sizeof(WORD)); ++pair) {
        const WCHAR* company = nullptr;
        const WCHAR* product = nullptr;
        UINT companyUnits = 0;
        UINT productUnits = 0;
        const WORD language = translations[2 * pair];
        const WORD codePage = translations[2 * pair + 1];
        const bool hasCompany = QueryString(machine, language, codePage, L"CompanyName", company, companyUnits);
        const bool hasProduct = QueryString(machine, language, codePage, L"ProductName", product, productUnits);
        if (pair == 0 && company != nullptr) {
            KeepName(program.company, company, companyUnits);
        }
        if (pair == 0 && product != nullptr) {
            KeepName(program.product, product, productUnits);
        }
        if (hasCompany && hasProduct && Same(company, companyUnits, kOurCompany) &&
            Same(product, productUnits, kOurProduct)) {
            program.found = ProgramFound::Ours;
            return;
        }
    }
}

WindowsRelease TrueRelease(const MachineServices& machine)
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (machine.RtlGetVersion == nullptr || machine.RtlGetVersion(&info) != 0) {
        return {};
    }
    return {
        true, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.wServicePackMajor, info.wProductType};
}

// What Windows tells this program, as it tells the launcher: the extended
// record first, which says server or not, then the basic one.
WindowsRelease ToldRelease(const MachineServices& machine)
{
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (machine.GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)) != 0) {
        return {true,
                info.dwMajorVersion,
                info.dwMinorVersion,
                info.dwBuildNumber,
                info.wServicePackMajor,
                info.wProductType};
    }
    OSVERSIONINFOA basic = {};
    basic.dwOSVersionInfoSize = sizeof basic;
    if (machine.GetVersionExA(&basic) != 0) {
        return {true, basic.dwMajorVersion, basic.dwMinorVersion, basic.dwBuildNumber, 0, VER_NT_WORKSTATION};
    }
    return {};
}

WindowsBits BitsOf(const MachineServices& machine, bool programIs64Bit)
{
    if (programIs64Bit) {
        return WindowsBits::Bits64;
    }
    // Every 64-bit Windows has IsWow64Process; a 32-bit one may lack it (XP before SP2).
    if (machine.IsWow64Process == nullptr) {
        return WindowsBits::Bits32;
    }
    BOOL wow64 = 0;
    if (machine.IsWow64Process(machine.GetCurrentProcess(), &wow64) == 0) {
        return WindowsBits::Unknown;
    }
    return wow64 != 0 ? WindowsBits::Bits64 : WindowsBits::Bits32;
}

// "English (United States)", as Windows names the language in English.
void NameLanguage(const MachineServices& machine, LANGID language, char (&name)[128])
{
    WCHAR words[128] = {};
    const LCID locale = language;  // the language with its default sort order
    const int languageUnits = machine.GetLocaleInfoW(locale, LOCALE_SENGLANGUAGE, words, 60);
    name[0] = '\0';
    if (languageUnits <= 1) {
        return;
    }
    std::size_t at = static_cast<std::size_t>(languageUnits - 1);
    WCHAR* country = words + at + 2;
    const int countryUnits = machine.GetLocaleInfoW(locale, LOCALE_SENGCOUNTRY, country, 60);
    if (countryUnits > 1) {
        words[at] = ' ';
        words[at + 1] = '(';
        at += 2 + static_cast<std::size_t>(countryUnits - 1);
        words[at++] = ')';
    }
    CopyAsUtf8(name, sizeof name, words, at);
}

}  // namespace

void GatherMachineFacts(const MachineServices& machine, const MachineQuestion& question, MachineFacts& facts)
{
    facts = {};
    machine.GetLocalTime(&facts.localTime);
    facts.windows = TrueRelease(machine);
    facts.told = ToldRelease(machine);
    facts.bits = BitsOf(machine, question.programIs64Bit);
    facts.language = machine.GetUserDefaultUILanguage();
    if (facts.language != 0) {
        NameLanguage(machine, facts.language, facts.languageName);
    }
    ReadProgramVersion(machine, question.explainPath, facts.explanation);
    ReadProgramVersion(machine, question.launcherPath, facts.launcher);
    facts.launcherGiven = question.launcherGiven;
}
