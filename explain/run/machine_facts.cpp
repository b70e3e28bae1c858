#include "explain/run/machine_facts.h"

#include "explain/text/utf8_text.h"
#include "explain/text/wide_text.h"

#include <string>

namespace {

constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;
// A version block larger than this is no launcher's; it is not read.
constexpr std::size_t kLargestBlock = 65536;
// Read one file at a time, and too large for the stack.
alignas(8) unsigned char block[kLargestBlock];

// The release whose version block this program and the launcher carry (resources/*.rc).
const WCHAR kOurCompany[] = L"Velmora";
const WCHAR kOurProduct[] = L"Pictavera";

// A string value of the block; `text` is nullptr where the block has none.
struct StringValue {
    const WCHAR* text;
    std::size_t units;  // before its terminator
};

template <std::size_t N>
bool Same(const StringValue& value, const WCHAR (&expected)[N])
{
    return value.units == N - 1 && std::char_traits<WCHAR>::compare(value.text, expected, value.units) == 0;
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
StringValue QueryString(const MachineServices& machine, WORD language, WORD codePage, const WCHAR* name)
{
    WCHAR key[64] = {};  // room for the key with either name
    std::size_t at = 0;
    for (const WCHAR* part = L"\\StringFileInfo\\"; *part != 0; ++part) {
        key[at++] = *part;
    }
    AppendHex4(key, at, language);
    AppendHex4(key, at, codePage);
    key[at++] = '\\';
    for (; *name != 0; ++name) {
        key[at++] = *name;
    }
    LPVOID found = nullptr;
    UINT units = 0;
    if (machine.VerQueryValueW(block, key, &found, &units) == 0 || found == nullptr) {
        return {};
    }
    // The length counts the terminator.
    const auto* text = static_cast<const WCHAR*>(found);
    return {text, BoundedLength(text, units)};
}

// Fills a zero-filled `program`.
void ReadProgramVersion(const MachineServices& machine, const WCHAR* path, ProgramVersion& program)
{
    const DWORD attributes = path != nullptr ? machine.GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        program.found = ProgramFound::NoFile;
        return;
    }
    program.found = ProgramFound::NoVersionBlock;
    const DWORD size = machine.GetFileVersionInfoSizeW(path, nullptr);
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
        const WORD language = translations[2 * pair];
        const WORD codePage = translations[2 * pair + 1];
        const StringValue company = QueryString(machine, language, codePage, L"CompanyName");
        const StringValue product = QueryString(machine, language, codePage, L"ProductName");
        if (pair == 0) {
            // Another program is named as its first table names it.
            CopyAsUtf8(program.company, sizeof program.company, company.text, company.units);
            CopyAsUtf8(program.product, sizeof program.product, product.text, product.units);
        }
        if (Same(company, kOurCompany) && Same(product, kOurProduct)) {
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

// "English (United States)", as Windows names the language in English; `name`
// starts empty and stays so where Windows gives no name.
void NameLanguage(const MachineServices& machine, LANGID language, char (&name)[128])
{
    WCHAR words[128] = {};
    const LCID locale = language;  // the language with its default sort order
    const int languageUnits = machine.GetLocaleInfoW(locale, LOCALE_SENGLANGUAGE, words, 60);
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
