#include "tests/contract/contract_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// A byte or code unit no service writes into an unused part of a buffer:
// what still holds it after a call was not written.
constexpr unsigned char kUnwritten = 0xCC;
constexpr WCHAR kUnwrittenUnit = 0x2222;

constexpr REGSAM kTableKeyAccess = KEY_READ | KEY_WOW64_32KEY;

std::string Number(long long value)
{
    return std::to_string(value);
}

std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

std::string Escaped(unsigned long value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, digits == 2 ? "<%02lX>" : "<U+%04lX>", value);
    return text;
}

// Printable ASCII as itself, anything else as <hex>; a run of one value
// longer than three as the value and {count}.
template <typename Unit>
std::string Shown(const Unit* units, std::size_t count, int digits)
{
    std::string shown;
    for (std::size_t at = 0; at < count;) {
        std::size_t run = 1;
        while (at + run < count && units[at + run] == units[at]) {
            ++run;
        }
        const auto value = static_cast<unsigned long>(units[at]) & (digits == 2 ? 0xFFul : 0xFFFFul);
        const std::string one =
            value >= 0x20 && value < 0x7F ? std::string(1, static_cast<char>(value)) : Escaped(value, digits);
        if (run > 3) {
            shown += one + "{" + Number(static_cast<long long>(run)) + "}";
            at += run;
        } else {
            shown += one;
            ++at;
        }
    }
    return shown;
}

std::string Bytes(const void* data, std::size_t count)
{
    return "\"" + Shown(static_cast<const unsigned char*>(data), count, 2) + "\"";
}

std::string Units(const WCHAR* units, std::size_t count)
{
    return "L\"" + Shown(units, count, 4) + "\"";
}

std::size_t UnitCount(const WCHAR* units)
{
    std::size_t count = 0;
    while (units[count] != 0) {
        ++count;
    }
    return count;
}

std::string Ascii(const std::u16string& text)
{
    std::string ascii;
    for (const char16_t unit : text) {
        ascii += static_cast<char>(unit);
    }
    return ascii;
}

void Show(Observation& seen, const std::string& what)
{
    seen.shown += (seen.shown.empty() ? "" : "; ") + what;
}

// The last error where Windows' documentation names none: shown, not judged.
void ShowLastError(Observation& seen, const ProbeContext& c)
{
    if (c.lastError != nullptr) {
        Show(seen, "lastError=" + Number(c.lastError()));
    }
}

void Note(Observation& seen, const char* name, DWORD value, DWORD documented)
{
    Show(seen, (value == documented ? "" : "WRONG ") + std::string(name) + "=" + Number(value) +
                   (value == documented ? "" : " (documented " + Number(documented) + ")"));
}

// --- Conversions ---------------------------------------------------------------

// The text written in the ANSI code page as the ANSI interfaces write it (best
// fit) and without best-fit forms, whether the default character was used, and
// the best-fit bytes read back.
Observation Convert(const ProbeContext& c, const ContractRow& row)
{
    const WideText text = Wide(row.subject);
    const int wideLength = static_cast<int>(text.size());
    Observation seen;
    char bestFit[64];
    std::memset(bestFit, kUnwritten, sizeof bestFit);
    BOOL usedDefault = 7;
    const int written =
        c.os.WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bestFit, sizeof bestFit, nullptr, &usedDefault);
    seen.line = "best fit: " + Number(written) + " " +
                Bytes(bestFit, written > 0 ? static_cast<unsigned>(written) : 0) +
                " usedDefault=" + Number(usedDefault);
    char exact[64];
    std::memset(exact, kUnwritten, sizeof exact);
    usedDefault = 7;
    const int exactWritten = c.os.WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, exact,
                                                      sizeof exact, nullptr, &usedDefault);
    seen.line += "; no best fit: " + Number(exactWritten) + " " +
                 Bytes(exact, exactWritten > 0 ? static_cast<unsigned>(exactWritten) : 0) +
                 " usedDefault=" + Number(usedDefault);
    seen.line +=
        "; size asked: " + Number(c.os.WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr));
    char counted[64];
    seen.line += "; without terminator: " + Number(c.os.WideCharToMultiByte(CP_ACP, 0, text.c_str(), wideLength,
                                                                            counted, sizeof counted, nullptr, nullptr));
    WCHAR back[64];
    std::fill(std::begin(back), std::end(back), kUnwrittenUnit);
    const int read = c.os.MultiByteToWideChar(CP_ACP, 0, bestFit, -1, back, 64);
    const bool same = read > 0 && WideText(back, static_cast<std::size_t>(read)) == text + WCHAR{0};
    seen.line += "; read back: " + Number(read) + " " +
                 (same ? std::string("the same text") : Units(back, read > 0 ? static_cast<unsigned>(read) : 0));
    return seen;
}

// Both conversions into a buffer smaller than their result.
Observation ConvertIntoSmallBuffer(const ProbeContext& c, const ContractRow& row)
{
    const WideText text = Wide(row.subject);
    Observation seen;
    char bytes[16];
    std::memset(bytes, kUnwritten, sizeof bytes);
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    const int written = c.os.WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes, row.capacity, nullptr, nullptr);
    if (c.lastError != nullptr) {
        Note(seen, "WideCharToMultiByte.lastError", c.lastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    seen.line = "to bytes: " + Number(written);
    const std::string ascii = Ascii(row.subject);
    WCHAR units[16];
    std::fill(std::begin(units), std::end(units), kUnwrittenUnit);
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    const int read = c.os.MultiByteToWideChar(CP_ACP, 0, ascii.c_str(), -1, units, row.capacity);
    if (c.lastError != nullptr) {
        Note(seen, "MultiByteToWideChar.lastError", c.lastError(), ERROR_INSUFFICIENT_BUFFER);
    }
    seen.line += "; to wide: " + Number(read);
    return seen;
}

// --- Short paths -----------------------------------------------------------------

// A name of at most eight characters and an extension of at most three, of
// the characters a short name holds.
bool IsShortName(const WCHAR* name, std::size_t length)
{
    std::size_t base = 0;
    std::size_t extension = 0;
    bool dot = false;
    for (std::size_t at = 0; at < length; ++at) {
        const WCHAR unit = name[at];
        if (unit == '.') {
            if (dot) {
                return false;
            }
            dot = true;
            continue;
        }
        const bool allowed = (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') ||
                             std::strchr("~_!#$%&'()-@^`{}", static_cast<char>(unit)) != nullptr;
        if (unit > 0x7F || !allowed) {
            return false;
        }
        ++(dot ? extension : base);
    }
    return base >= 1 && base <= 8 && extension <= 3;
}

// Every component after the drive is a short name.
bool IsShortPath(const WCHAR* path)
{
    const std::size_t length = UnitCount(path);
    if (length < 3 || path[1] != ':' || path[2] != '\\') {
        return false;
    }
    std::size_t start = 3;
    for (std::size_t at = 3; at <= length; ++at) {
        if (at == length || path[at] == '\\') {
            if (!IsShortName(path + start, at - start)) {
                return false;
            }
            start = at + 1;
        }
    }
    return true;
}

// The ANSI form of `wide` when the code page writes it exactly, else empty.
std::string ExactAnsi(const WindowsServices& os, const WCHAR* wide)
{
    char bytes[300];
    BOOL usedDefault = 0;
    const int written =
        os.WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, bytes, sizeof bytes, nullptr, &usedDefault);
    if (written <= 0 || usedDefault != 0) {
        return {};
    }
    WCHAR back[300];
    const int read = os.MultiByteToWideChar(CP_ACP, 0, bytes, -1, back, 300);
    return read > 0 && WideText(back) == WideText(wide) ? std::string(bytes) : std::string();
}

// What GetShortPathNameW answers: the path itself, or another path and what
// that is (Windows makes up the letters, so they are not compared).
Observation ShortPath(const ProbeContext& c, const ContractRow& row)
{
    const WideText path = Wide(row.subject);
    Observation seen;
    WCHAR answer[300];
    std::fill(std::begin(answer), std::end(answer), kUnwrittenUnit);
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    const DWORD length = c.os.GetShortPathNameW(path.c_str(), answer, 260);
    if (length == 0) {
        ShowLastError(seen, c);
        seen.line = "0, buffer " + std::string(answer[0] == kUnwrittenUnit ? "untouched" : "written");
        return seen;
    }
    if (length >= 260 || answer[length] != 0 || UnitCount(answer) != length) {
        seen.line = Number(length) + " " + Units(answer, 260);
        return seen;
    }
    if (WideText(answer) == path) {
        seen.line = "the path itself, " + Number(length) + " units";
        return seen;
    }
    const std::string ansi = ExactAnsi(c.os, answer);
    seen.line = "another path, its length; in 8.3 form: " + std::string(IsShortPath(answer) ? "yes" : "no") +
                "; exact in the code page: " + (ansi.empty() ? "no" : "yes");
    if (!ansi.empty()) {
        seen.line += "; its attributes: " + Hex(c.os.GetFileAttributesA(ansi.c_str()));
    }
    return seen;
}

// GetShortPathNameW into a buffer too small for the answer.
Observation ShortPathIntoSmallBuffer(const ProbeContext& c, const ContractRow& row)
{
    const WideText path = Wide(row.subject);
    WCHAR full[300];
    const DWORD fullLength = c.os.GetShortPathNameW(path.c_str(), full, 300);
    WCHAR answer[300];
    std::fill(std::begin(answer), std::end(answer), kUnwrittenUnit);
    const DWORD length = c.os.GetShortPathNameW(path.c_str(), answer, static_cast<DWORD>(row.capacity));
    Observation seen;
    seen.line = length == fullLength + 1 ? std::string("the answer's length with its terminator")
                                         : Number(length) + " (answer of " + Number(fullLength) + ")";
    seen.line += "; buffer " + std::string(answer[0] == kUnwrittenUnit ? "untouched" : "written: ") +
                 (answer[0] == kUnwrittenUnit ? "" : Units(answer, static_cast<unsigned>(row.capacity)));
    return seen;
}

// --- Registry values -------------------------------------------------------------

bool IsTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A query's answer: what Windows defines compared, what it leaves undefined
// (the type after a failed query, the buffer after ERROR_MORE_DATA) shown. The
// wide query's text is counted in code units, whatever their size on this side
// (Windows' are 2 bytes, the in-memory side's wchar_t may be 4); any other data
// in bytes.
void QueryResult(Observation& seen, const char* query, LSTATUS status, DWORD type, DWORD size, DWORD given,
                 DWORD capacity, const BYTE* data, bool wide)
{
    const bool units = wide && IsTextType(type);
    const DWORD unit = units ? sizeof(WCHAR) : 1;
    const std::string typeText = type == 0xEEEE ? "untouched" : Number(type);
    std::string line = std::string(seen.line.empty() ? "" : "; ") + query + ": status=" + Number(status) +
                       (status == ERROR_SUCCESS || status == ERROR_MORE_DATA ? " type=" + typeText : "") +
                       " size=" + (size == given && status != ERROR_SUCCESS ? "untouched" : Number(size / unit)) +
                       (units ? " units" : "");
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
        Show(seen, std::string(query) + " type after failing=" + typeText);
    }
    if (size % unit != 0) {
        line += " and " + Number(size % unit) + " bytes";
    }
    if (data == nullptr) {
        seen.line += line;
        return;
    }
    bool untouched = true;
    for (std::size_t at = 0; at < capacity; ++at) {
        untouched = untouched && data[at] == kUnwritten;
    }
    // What was written: up to the size reported, or the whole buffer, and the
    // first unit after it (a terminator the size does not count, or unwritten).
    const std::size_t shown = std::min<std::size_t>(size, capacity) / unit;
    const std::size_t after = std::min<std::size_t>(shown + 1, capacity / unit);
    std::string content = " buffer untouched";
    if (!untouched && !units) {
        content = " data=" + Bytes(data, after);
    } else if (!untouched) {
        std::vector<WCHAR> text(after);
        std::memcpy(text.data(), data, after * sizeof(WCHAR));
        content = " data=" + Units(text.data(), after);
    }
    if (status == ERROR_MORE_DATA) {
        Show(seen, std::string(query) + " buffer after ERROR_MORE_DATA:" + content);
    } else {
        line += content;
    }
    seen.line += line;
}

// Both queries of the row's value (or of the name in `subject` where the row
// sets none): into a buffer of `capacity` bytes (characters for the wide one),
// and asking for the size only.
Observation QueryValue(const ProbeContext& c, const ContractRow& row)
{
    Observation seen;
    HKEY key = nullptr;
    const LSTATUS opened = c.os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, kTableKeyAccess, &key);
    if (opened != ERROR_SUCCESS) {
        seen.line = "the table's key does not open: " + Number(opened);
        return seen;
    }
    const std::u16string name =
        row.values.empty() ? row.subject
                           : std::u16string(row.values[0].name, row.values[0].name + std::strlen(row.values[0].name));
    const std::string ansiName = Ascii(name);
    const WideText wideName = Wide(name);
    const DWORD capacity = static_cast<DWORD>(row.capacity);

    BYTE data[300 * sizeof(WCHAR)];
    std::memset(data, kUnwritten, sizeof data);
    DWORD type = 0xEEEE;
    DWORD size = capacity;
    LSTATUS status = c.os.RegQueryValueExA(key, ansiName.c_str(), nullptr, &type, data, &size);
    QueryResult(seen, "A", status, type, size, capacity, capacity, data, false);
    type = 0xEEEE;
    size = 0;
    status = c.os.RegQueryValueExA(key, ansiName.c_str(), nullptr, &type, nullptr, &size);
    QueryResult(seen, "A size only", status, type, size, 0, 0, nullptr, false);

    std::memset(data, kUnwritten, sizeof data);
    type = 0xEEEE;
    // The same number of characters as the ANSI query is given bytes.
    size = capacity * sizeof(WCHAR);
    status = c.os.RegQueryValueExW(key, wideName.c_str(), nullptr, &type, data, &size);
    QueryResult(seen, "W", status, type, size, capacity * sizeof(WCHAR), capacity * sizeof(WCHAR), data, true);
    type = 0xEEEE;
    size = 0;
    status = c.os.RegQueryValueExW(key, wideName.c_str(), nullptr, &type, nullptr, &size);
    QueryResult(seen, "W size only", status, type, size, 0, 0, nullptr, true);
    c.os.RegCloseKey(key);
    return seen;
}

// --- The program's own path ---------------------------------------------------------

Observation OwnPathAnsi(const ProbeContext& c, const ContractRow& row)
{
    Observation seen;
    char path[300];
    std::memset(path, kUnwritten, sizeof path);
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    const DWORD count = c.os.GetModuleFileNameA(c.module, path, static_cast<DWORD>(row.capacity));
    const bool fits = count < static_cast<DWORD>(row.capacity);
    if (c.lastError != nullptr) {
        Note(seen, "lastError", c.lastError(), fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER);
    }
    // The whole buffer and the byte after it: a terminator or not, and nothing
    // written past the end.
    const std::size_t shown = fits ? count + 1 : static_cast<std::size_t>(row.capacity) + 1;
    seen.line = Number(count) + " " + Bytes(path, shown);
    return seen;
}

Observation OwnPathWide(const ProbeContext& c, const ContractRow& row)
{
    Observation seen;
    WCHAR path[300];
    std::fill(std::begin(path), std::end(path), kUnwrittenUnit);
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    const DWORD count = c.os.GetModuleFileNameW(c.module, path, static_cast<DWORD>(row.capacity));
    const bool fits = count < static_cast<DWORD>(row.capacity);
    if (c.lastError != nullptr) {
        Note(seen, "lastError", c.lastError(), fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER);
    }
    const std::size_t shown = fits ? count + 1 : static_cast<std::size_t>(row.capacity) + 1;
    seen.line = Number(count) + " " + Units(path, shown);
    return seen;
}

// --- Files and their version resources ---------------------------------------------

std::string Dotted(DWORD ms, DWORD ls)
{
    return Number(ms >> 16) + "." + Number(ms & 0xFFFF) + "." + Number(ls >> 16) + "." + Number(ls & 0xFFFF);
}

// The version services as the launcher calls them, in either form: the size,
// the block read into a heap block of that size, its root record.
struct VersionCalls {
    DWORD (*size)(const WindowsServices& os, const ContractRow& row, DWORD* handle);
    BOOL (*read)(const WindowsServices& os, const ContractRow& row, DWORD size, void* block);
    BOOL (*root)(const WindowsServices& os, const void* block, void** root, UINT* length);
};

Observation VersionResourceThrough(const ProbeContext& c, const ContractRow& row, const VersionCalls& calls)
{
    Observation seen;
    DWORD handle = 0x5555;
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    const DWORD size = calls.size(c.os, row, &handle);
    if (size == 0) {
        ShowLastError(seen, c);
    }
    seen.line = "size " + std::string(size == 0 ? "0" : "given") + ", handle " +
                (handle == 0x5555 ? std::string("untouched") : Number(handle));
    if (size == 0) {
        static unsigned char block[4096];
        seen.line += "; read anyway: " + Number(calls.read(c.os, row, sizeof block, block));
        return seen;
    }
    void* block = c.os.HeapAlloc(c.os.GetProcessHeap(), 0, size);
    const BOOL read = calls.read(c.os, row, size, block);
    seen.line += "; read: " + Number(read);
    void* root = nullptr;
    UINT length = 0;
    const BOOL found = read != 0 ? calls.root(c.os, block, &root, &length) : 0;
    seen.line += "; root: " + Number(found);
    if (found != 0) {
        const auto* start = static_cast<const unsigned char*>(block);
        const auto* at = static_cast<const unsigned char*>(root);
        const bool inside = at >= start && at + length <= start + size;
        VS_FIXEDFILEINFO info = {};
        std::memcpy(&info, root, sizeof info);
        seen.line += " length " + Number(length) + (inside ? " inside the block" : " outside the block") +
                     ", signature " + Hex(info.dwSignature) + ", structure " + Hex(info.dwStrucVersion) + ", product " +
                     Dotted(info.dwProductVersionMS, info.dwProductVersionLS) + ", file " +
                     Dotted(info.dwFileVersionMS, info.dwFileVersionLS);
    }
    c.os.HeapFree(c.os.GetProcessHeap(), 0, block);
    return seen;
}

// Through the ANSI services, for an ASCII path.
Observation VersionResource(const ProbeContext& c, const ContractRow& row)
{
    static const VersionCalls ansi = {
        [](const WindowsServices& os, const ContractRow& r, DWORD* handle) {
            return os.GetFileVersionInfoSizeA(Ascii(r.subject).c_str(), handle);
        },
        [](const WindowsServices& os, const ContractRow& r, DWORD size, void* block) {
            return os.GetFileVersionInfoA(Ascii(r.subject).c_str(), 0, size, block);
        },
        [](const WindowsServices& os, const void* block, void** root, UINT* length) {
            return os.VerQueryValueA(block, "\\", root, length);
        },
    };
    return VersionResourceThrough(c, row, ansi);
}

// Through the wide services, for a path as Windows holds it.
Observation VersionResourceWide(const ProbeContext& c, const ContractRow& row)
{
    static const VersionCalls wide = {
        [](const WindowsServices& os, const ContractRow& r, DWORD* handle) {
            return os.GetFileVersionInfoSizeW(Wide(r.subject).c_str(), handle);
        },
        [](const WindowsServices& os, const ContractRow& r, DWORD size, void* block) {
            return os.GetFileVersionInfoW(Wide(r.subject).c_str(), 0, size, block);
        },
        [](const WindowsServices& os, const void* block, void** root, UINT* length) {
            return os.VerQueryValueW(block, L"\\", root, length);
        },
    };
    return VersionResourceThrough(c, row, wide);
}

// The attributes of each path of the subject (separated by '|'), asked as
// Windows holds the path.
Observation AttributesWide(const ProbeContext& c, const ContractRow& row)
{
    Observation seen;
    std::u16string rest = row.subject;
    while (!rest.empty()) {
        const std::size_t bar = rest.find(u'|');
        const WideText path = Wide(rest.substr(0, bar));
        rest = bar == std::u16string::npos ? std::u16string() : rest.substr(bar + 1);
        seen.line += std::string(seen.line.empty() ? "" : "; ") + Units(path.c_str(), path.size()) + " " +
                     Hex(c.os.GetFileAttributesW(path.c_str()));
    }
    return seen;
}

Observation Attributes(const ProbeContext& c, const ContractRow& row)
{
    Observation seen;
    // The subject lists paths separated by '|', each written exactly in the
    // code page (the probe asks about what the launcher would pass).
    std::u16string rest = row.subject;
    while (!rest.empty()) {
        const std::size_t bar = rest.find(u'|');
        const WideText path = Wide(rest.substr(0, bar));
        rest = bar == std::u16string::npos ? std::u16string() : rest.substr(bar + 1);
        char bytes[300];
        const int written =
            c.os.WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
        seen.line += std::string(seen.line.empty() ? "" : "; ") +
                     Bytes(bytes, written > 0 ? static_cast<unsigned>(written) - 1u : 0u) + " " +
                     Hex(c.os.GetFileAttributesA(bytes));
    }
    return seen;
}

// --- Starts Windows refuses ----------------------------------------------------------

// What a shell start answered, with the last error read right after it.
std::string ShellAnswer(const ProbeContext& c, const char* service, HINSTANCE answer)
{
    const auto value = static_cast<long long>(reinterpret_cast<std::uintptr_t>(answer));
    return std::string(service) + " " + Number(value) + ", last error " + Number(c.os.GetLastError());
}

// The file handed to the shell as the launcher hands a registered copy (no
// window, the default verb, parameters, no folder), through either form, and
// Windows' answer: the shell's value and the last error. Only for files that
// no start runs, since a program started here would be left running.
Observation RefusedShellStart(const ProbeContext& c, const ContractRow& row)
{
    Observation seen;
    const std::string ansi = Ascii(row.subject);
    const WideText wide = Wide(row.subject);
    const WideText parameters = Wide(u"/x");
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    seen.line = ShellAnswer(c, "ShellExecuteA",
                            c.os.ShellExecuteA(nullptr, nullptr, ansi.c_str(), "/x", nullptr, SW_SHOWNORMAL));
    if (c.clearLastError != nullptr) {
        c.clearLastError();
    }
    seen.line += "; " + ShellAnswer(c, "ShellExecuteW",
                                    c.os.ShellExecuteW(nullptr, nullptr, wide.c_str(), parameters.c_str(), nullptr,
                                                       SW_SHOWNORMAL));
    return seen;
}

// --- Code page and Windows version --------------------------------------------------

Observation CodePage(const ProbeContext& c, const ContractRow&)
{
    Observation seen;
    const UINT page = c.os.GetACP();
    CPINFO info = {};
    const BOOL answered = c.os.GetCPInfo(page, &info);
    seen.line = "ACP " + Number(page) + "; GetCPInfo " + Number(answered) + ": MaxCharSize " +
                Number(info.MaxCharSize) + ", DefaultChar " + Bytes(info.DefaultChar, MAX_DEFAULTCHAR) + ", lead bytes";
    for (UINT at = 0; at + 1 < MAX_LEADBYTES && info.LeadByte[at] != 0; at += 2) {
        seen.line += " " + Hex(info.LeadByte[at]) + "-" + Hex(info.LeadByte[at + 1]);
    }
    return seen;
}

Observation WindowsVersion(const ProbeContext& c, const ContractRow&)
{
    Observation seen;
    for (const DWORD size : {DWORD{sizeof(OSVERSIONINFOEXA)}, DWORD{sizeof(OSVERSIONINFOA)}, DWORD{150}}) {
        OSVERSIONINFOEXA info = {};
        info.dwOSVersionInfoSize = size;
        const BOOL answered = c.os.GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
        seen.line += std::string(seen.line.empty() ? "" : "; ") + Number(size) + ": " + Number(answered);
        if (answered != 0) {
            seen.line += " " + Number(info.dwMajorVersion) + "." + Number(info.dwMinorVersion) + "." +
                         Number(info.dwBuildNumber) + " platform " + Number(info.dwPlatformId);
        }
    }
    return seen;
}

std::u16string Repeated(char16_t unit, std::size_t count)
{
    return std::u16string(count, unit);
}

// Two folders of 70 katakana: 140 bytes each in code page 932, so the program's
// ANSI path is longer than 259 bytes while its wide path is 163 units.
std::u16string DeepPath()
{
    return u"D:\\" + Repeated(u'\u30bd', 70) + u"\\" + Repeated(u'\u30bd', 70) + u"\\contract_probe.exe";
}

// What Windows 7 and later answer for DeepPath() into 260 bytes: in 1252 each
// katakana is '?' and the path fits; in 932 the path is cut to 259 bytes (in
// the middle of a character) and terminated.
std::vector<std::string> DeepPathDocumented()
{
    std::string cut = "D:\\";
    for (int folder = 0; folder < 2 && cut.size() < 259; ++folder) {
        for (int character = 0; character < 70 && cut.size() < 259; ++character) {
            cut += "\x83\x5C";
        }
        cut += "\\";
    }
    cut.resize(259);
    const std::string ansi = cut + std::string(1, '\0') + "\xCC";
    return {"1252:163 \"D:\\?{70}\\?{70}\\contract_probe.exe<00>\"", "932:260 " + Bytes(ansi.data(), ansi.size())};
}

RegistryValue String(const char* name, DWORD type, const std::u16string& text)
{
    return {name, type, text, {}};
}

RegistryValue Raw(const char* name, DWORD type, const std::string& bytes)
{
    return {name, type, {}, bytes};
}

constexpr char16_t kAppPath[] = u"C:\\apps\\app.exe";
constexpr char kWineCutsLikeXp[] =
    "Wine 8 fills the buffer without a terminator, as Windows XP, whatever version it is set to";
constexpr char16_t kLookAlikeFolderFile[] = u"D:\\\u00da\u010dty\\Pictavera.exe";
}  // namespace

WideText Wide(const std::u16string& text)
{
    WideText wide;
    for (const char16_t unit : text) {
        wide += static_cast<WCHAR>(unit);
    }
    return wide;
}

WideText Wide(const char16_t* text)
{
    return Wide(std::u16string(text));
}

const std::vector<DiscEntry>& Disc()
{
    static const std::vector<DiscEntry> disc = {
        {DiscEntry::Kind::Folder, u"D:\\APPS", nullptr, {}, {}, nullptr},
        {DiscEntry::Kind::Copy,
         u"D:\\APPS\\app_2_0_24_0.exe",
         "app_2_0_24_0.exe",
         {2, 0, 24, 0},
         {2, 0, 25, 0},
         nullptr},
        {DiscEntry::Kind::Copy,
         u"D:\\APPS\\app_65535_0_24_0.exe",
         "app_65535_0_24_0.exe",
         {65535, 0, 24, 0},
         {65535, 0, 24, 0},
         nullptr},
        {DiscEntry::Kind::Copy, u"D:\\APPS\\NOVERSN.EXE", "record_stub.exe", {}, {}, nullptr},
        {DiscEntry::Kind::Text, u"D:\\APPS\\NOTES.TXT", nullptr, {}, {}, nullptr},
        {DiscEntry::Kind::Copy,
         u"D:\\APPS\\FOREIGN.EXE",
         "app_2_0_24_0_ia64.exe",
         {2, 0, 24, 0},
         {2, 0, 25, 0},
         nullptr,
         true},
        // The program's own folder, which code page 1252 writes only as a look-alike (c for the c with caron).
        {DiscEntry::Kind::Folder, u"D:\\\u00da\u010dty", nullptr, {}, {}, u"D:\\UCTY~1"},
        {DiscEntry::Kind::Copy,
         kLookAlikeFolderFile,
         "app_2_0_24_0.exe",
         {2, 0, 24, 0},
         {2, 0, 25, 0},
         u"D:\\UCTY~1\\PICTAV~1.EXE"},
    };
    return disc;
}

const std::vector<ContractRow>& ContractTable()
{
    const std::u16string longValue = Repeated(u'a', 300);
    static const std::vector<ContractRow> rows = {
        // Conversions: the launcher takes a path written with flags 0 as exact
        // only when it reads back as the same text.
        {"convert an ASCII path", &Convert, u"C:\\apps\\Setup.exe"},
        {"convert a path with a character that has a look-alike in 1252 (c with caron)", &Convert,
         u"C:\\\u00da\u010dty\\Setup.exe"},
        {"convert a Cyrillic path", &Convert, u"C:\\\u0414\u0438\u0441\u043a\\Setup.exe"},
        {"convert a katakana path whose second byte in 932 is 0x5C", &Convert, u"C:\\\u30bd\\Setup.exe"},
        {"convert a path with a character outside the BMP (a surrogate pair)",
         &Convert,
         u"C:\\\U0001F600\\a.exe",
         0,
         {},
         nullptr,
         true,
         {},
         {},
         "Wine writes each unit of the pair as '?', the in-memory Windows the pair as one; the unit test "
         "LaunchContext.OwnPathCutOnlyInItsWideFormIsNotUsed is built on the latter (an own path cut in its wide "
         "form only), which cannot happen if every unit takes a byte"},
        {"convert the letters with diacritics, Cyrillic letters and signs the unit tables use", &Convert,
         u"\u010d\u010c\u011b\u0159\u0158\u0142\u0141\u0219\u016f\u0151\u011f\u0131\u00da\u00e9\u00fc"
         u"\u0401\u0451\u20ac\u0160\u0161\u017d\u017e\u0153"},
        {"convert into a buffer too small", &ConvertIntoSmallBuffer, u"abcdef", 3},

        // Short paths, the launcher's second exact form of a path.
        {"short path of a file in a folder 1252 cannot write", &ShortPath, kLookAlikeFolderFile},
        {"short path of that folder", &ShortPath, u"D:\\\u00da\u010dty"},
        {"short path of a path already in 8.3 form", &ShortPath, u"D:\\APPS\\NOTES.TXT"},
        {"short path of a missing file", &ShortPath, u"D:\\APPS\\MISSING.EXE"},
        {"short path into a buffer too small (8.3 path)", &ShortPathIntoSmallBuffer, u"D:\\APPS\\NOTES.TXT", 8},
        {"short path into a buffer too small (long path)", &ShortPathIntoSmallBuffer, kLookAlikeFolderFile, 8},
        {"short path on a volume without short names",
         &ShortPath,
         kLookAlikeFolderFile,
         0,
         {},
         "Wine makes a short name for every long one; it has no setting for a volume without them",
         false,
         FakeOnly{false, true, {}},
         {"the path itself, 21 units"}},

        // Registry values as the launcher reads AppName: a buffer of 260 bytes.
        {"REG_SZ with terminator",
         &QueryValue,
         u"",
         260,
         {String("terminated", REG_SZ, kAppPath + std::u16string(1, 0))}},
        {"REG_SZ without terminator", &QueryValue, u"", 260, {String("unterminated", REG_SZ, kAppPath)}},
        {"REG_SZ of 259 characters and terminator: fills the buffer",
         &QueryValue,
         u"",
         260,
         {String("full", REG_SZ, Repeated(u'a', 259) + std::u16string(1, 0))}},
        {"REG_SZ of 260 characters without terminator",
         &QueryValue,
         u"",
         260,
         {String("full unterminated", REG_SZ, Repeated(u'a', 260))}},
        {"REG_SZ longer than the buffer",
         &QueryValue,
         u"",
         260,
         {String("long", REG_SZ, longValue + std::u16string(1, 0))}},
        {"REG_EXPAND_SZ is handed over unexpanded",
         &QueryValue,
         u"",
         260,
         {String("expandable", REG_EXPAND_SZ, u"%SystemDrive%\\app.exe" + std::u16string(1, 0))}},
        {"REG_DWORD", &QueryValue, u"", 260, {Raw("number", REG_DWORD, std::string("\x41\0\0\0", 4))}},
        {"REG_BINARY holding a path",
         &QueryValue,
         u"",
         260,
         {Raw("binary", REG_BINARY, std::string("C:\\apps\\app.exe\0", 16))}},
        {"missing value", &QueryValue, u"no such value", 260},
        {"REG_SZ with a character 1252 lacks: best-fit form",
         &QueryValue,
         u"",
         260,
         {String("look-alike", REG_SZ, u"C:\\\u00da\u010dty\\app.exe" + std::u16string(1, 0))}},
        {"REG_SZ in katakana",
         &QueryValue,
         u"",
         260,
         {String("katakana", REG_SZ, u"C:\\\u30bd\\app.exe" + std::u16string(1, 0))}},

        // The program's own path, at D:\Účty\contract_probe.exe.
        {"own path, ANSI, buffer of 260", &OwnPathAnsi, u"", 260},
        {"own path, wide, buffer of 260", &OwnPathWide, u"", 260},
        // Wine 8 answers a path that does not fit as Windows XP does, whatever
        // version it is set to: the buffer filled, no terminator.
        {"own path does not fit, as Windows XP: ANSI buffer of 10",
         &OwnPathAnsi,
         u"",
         10,
         {},
         nullptr,
         true,
         FakeOnly{true, false, {}}},
        {"own path does not fit, as Windows XP: wide buffer of 10",
         &OwnPathWide,
         u"",
         10,
         {},
         nullptr,
         true,
         FakeOnly{true, false, {}}},
        {"own path does not fit, as Windows Vista and later: ANSI buffer of 10",
         &OwnPathAnsi,
         u"",
         10,
         {},
         kWineCutsLikeXp,
         true,
         FakeOnly{false, false, {}},
         {"1252:10 \"D:\\<DA>cty\\c<00><CC>\"", "932:10 \"D:\\U?ty\\c<00><CC>\""}},
        {"own path does not fit, as Windows Vista and later: wide buffer of 10",
         &OwnPathWide,
         u"",
         10,
         {},
         kWineCutsLikeXp,
         true,
         FakeOnly{false, false, {}},
         {"10 L\"D:\\<U+00DA><U+010D>ty\\c<U+0000><U+2222>\""}},
        {"own ANSI path longer than the buffer while the wide one fits (932)",
         &OwnPathAnsi,
         u"",
         260,
         {},
         "Wine 8 leaves a cut path without terminator, as Windows XP (verified with the launcher in such a "
         "folder); and it needs the program in a folder of more than 259 bytes in 932",
         false,
         FakeOnly{false, false, DeepPath()},
         DeepPathDocumented()},

        // Files and version resources: the stubs the Wine suite builds.
        {"version of a stub: product 2.0.24.0, file 2.0.25.0", &VersionResource, u"D:\\APPS\\app_2_0_24_0.exe"},
        {"version of a stub: product 65535.0.24.0", &VersionResource, u"D:\\APPS\\app_65535_0_24_0.exe"},
        {"version of an executable without version resource", &VersionResource, u"D:\\APPS\\NOVERSN.EXE"},
        {"version of a text file", &VersionResource, u"D:\\APPS\\NOTES.TXT"},
        {"version of a missing file", &VersionResource, u"D:\\APPS\\MISSING.EXE"},
        {"attributes of a file, a folder, a missing file and a look-alike path", &Attributes,
         u"D:\\APPS\\NOVERSN.EXE|D:\\APPS|D:\\APPS\\MISSING.EXE|D:\\\u00da\u010dty\\Pictavera.exe"},
        // The same services in their wide forms, which take a path the code page cannot write.
        {"wide version of a stub in a folder 1252 cannot write", &VersionResourceWide, kLookAlikeFolderFile},
        {"wide version of a stub at an ASCII path", &VersionResourceWide, u"D:\\APPS\\app_65535_0_24_0.exe"},
        {"wide version of an executable without version resource", &VersionResourceWide, u"D:\\APPS\\NOVERSN.EXE"},
        {"wide version of a missing file", &VersionResourceWide, u"D:\\\u00da\u010dty\\MISSING.EXE"},
        {"wide attributes of a file and a folder 1252 cannot write, a missing file and the look-alike path",
         &AttributesWide,
         u"D:\\\u00da\u010dty\\Pictavera.exe|D:\\\u00da\u010dty|D:\\\u00da\u010dty\\MISSING.EXE|"
         u"D:\\\u00dacty\\Pictavera.exe|D:\\APPS\\NOVERSN.EXE"},

        // A program built for another processor: its version reads, but Windows will not run it.
        {"version of a stub for another processor", &VersionResource, u"D:\\APPS\\FOREIGN.EXE"},
        {"shell start of a program for another processor",
         &RefusedShellStart,
         u"D:\\APPS\\FOREIGN.EXE",
         0,
         {},
         nullptr,
         true},
        {"shell start of a missing file", &RefusedShellStart, u"D:\\APPS\\MISSING.EXE", 0, {}, nullptr, true},

        {"ANSI code page and its lead bytes", &CodePage, u""},
        {"Windows version per request size", &WindowsVersion, u""},
    };
    return rows;
}

std::string RowLine(UINT codePage, const ContractRow& row, const Observation& seen)
{
    return Number(codePage) + " | " + row.name + " | " + seen.line + " | shown: " + seen.shown;
}

std::string SkippedLine(UINT codePage, const ContractRow& row)
{
    return Number(codePage) + " | " + row.name + " | not run: " + row.wineCannotShow;
}

std::string Documented(UINT codePage, const ContractRow& row)
{
    const std::string prefix = Number(codePage) + ":";
    for (const std::string& line : row.documented) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
    }
    return row.documented.size() == 1 ? row.documented[0] : std::string();
}
