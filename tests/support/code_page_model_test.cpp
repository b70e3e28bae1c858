// The two in-memory Windows, the launcher's and the console's, convert text
// by one model that treats the flags as Windows does: the same call gets the
// same answer and the same last error from either.
#include "tests/support/fake_console.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD kErrorOnInvalidBytes = 0x08;  // MB_ERR_INVALID_CHARS
constexpr DWORD kPrecomposed = 0x01;          // MB_PRECOMPOSED

struct Answer {
    int count;
    std::string bytes;
    BOOL usedDefault;
    DWORD error;  // GetLastError after a refusal; 0 after a success
    bool operator==(const Answer& other) const
    {
        return count == other.count && bytes == other.bytes && usedDefault == other.usedDefault && error == other.error;
    }
};

struct WriteCase {
    const char* what;
    UINT codePage;
    std::wstring text;
    DWORD flags;
    bool askUsedDefault;
    const char* defaultChar;
    int capacity;
    Answer answer;
};

template <typename Services>
Answer Write(const Services& services, DWORD& lastError, const WriteCase& c)
{
    char bytes[64] = {};
    BOOL usedDefault = -1;
    lastError = 0;
    const int count =
        services.WideCharToMultiByte(c.codePage, c.flags, c.text.c_str(), static_cast<int>(c.text.size()), bytes,
                                     c.capacity, c.defaultChar, c.askUsedDefault ? &usedDefault : nullptr);
    return {count, std::string(bytes, count > 0 ? static_cast<std::size_t>(count) : 0), usedDefault,
            count == 0 ? lastError : 0};
}

TEST(CodePageModel, BothInMemoryWindowsWriteTextAsWindowsDoes)
{
    const WriteCase cases[] = {
        {"best fit", 1252, L"\u010d", 0, true, nullptr, 64, {1, "c", 0, 0}},
        {"no best fit: the default, and said so",
         1252,
         L"\u010d",
         WC_NO_BEST_FIT_CHARS,
         true,
         nullptr,
         64,
         {1, "?", 1, 0}},
        {"a default character of the caller's", 1252, L"a\u010d", WC_NO_BEST_FIT_CHARS, true, "#", 64, {2, "a#", 1, 0}},
        {"a character the page has", 1252, L"\u00fc", WC_NO_BEST_FIT_CHARS, true, nullptr, 64, {1, "\xFC", 0, 0}},
        {"double-byte", 932, L"\u30bd", WC_NO_BEST_FIT_CHARS, true, nullptr, 64, {2, "\x83\x5C", 0, 0}},
        {"UTF-8 refuses no-best-fit", CP_UTF8, L"x", WC_NO_BEST_FIT_CHARS, false, nullptr, 64, {0, "", -1, 87}},
        {"UTF-8 refuses the used-default question", CP_UTF8, L"x", 0, true, nullptr, 64, {0, "", -1, 87}},
        {"UTF-8 refuses a default character", CP_UTF8, L"x", 0, false, "?", 64, {0, "", -1, 87}},
        {"UTF-8", CP_UTF8, L"\u0394", 0, false, nullptr, 64, {2, "\xCE\x94", -1, 0}},
        {"a flag no code page takes", 1252, L"x", 0x10000, false, nullptr, 64, {0, "", -1, 1004}},
        {"too small a buffer", 1252, L"abc", 0, false, nullptr, 2, {0, "", -1, 122}},
        {"the size asked for", 932, L"\u30bd\u30bd", 0, false, nullptr, 0, {4, "", -1, 0}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.ansiCodePage = c.codePage == CP_UTF8 ? 1252 : c.codePage;
        FakeConsole console;
        console.ansiCodePage = windows.ansiCodePage;
        Answer expected = c.answer;
        if (c.capacity == 0) {
            expected.bytes.clear();
        }
        Answer got = Write(windows.Services(), windows.lastError, c);
        got.bytes = c.capacity == 0 ? "" : got.bytes;
        EXPECT_EQ(expected, got) << "the launcher's in-memory Windows";
        Answer shown = Write(console.Services(), console.lastError, c);
        shown.bytes = c.capacity == 0 ? "" : shown.bytes;
        EXPECT_EQ(expected, shown) << "the in-memory console";
    }
}

struct ReadCase {
    const char* what;
    UINT codePage;
    std::string bytes;
    DWORD flags;
    int count;  // 0: refused
    DWORD error;
};

TEST(CodePageModel, BothInMemoryWindowsReadTextAsWindowsDoes)
{
    const ReadCase cases[] = {
        {"UTF-8", CP_UTF8, "\xCE\x94x", 0, 2, 0},
        {"a character beyond 16 bits: two units", CP_UTF8, "\xF0\x9F\x98\x80", 0, 2, 0},
        {"invalid UTF-8, refused when asked", CP_UTF8, "\xC3(", kErrorOnInvalidBytes, 0, 1113},
        {"UTF-8 takes no other flag", CP_UTF8, "x", kPrecomposed, 0, 1004},
        {"a code page takes MB_PRECOMPOSED", 1252, "x\xFC", kPrecomposed, 2, 0},
        {"double-byte", 932, "\x83\x5C", kErrorOnInvalidBytes, 1, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.ansiCodePage = c.codePage == CP_UTF8 ? 1252 : c.codePage;
        FakeConsole console;
        console.ansiCodePage = windows.ansiCodePage;
        const WindowsServices os = windows.Services();
        const ConsoleServices services = console.Services();
        WCHAR wide[16] = {};
        WCHAR shown[16] = {};
        windows.lastError = 0;
        console.lastError = 0;
        EXPECT_EQ(c.count, os.MultiByteToWideChar(c.codePage, c.flags, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                                  wide, 16));
        EXPECT_EQ(c.count, services.MultiByteToWideChar(c.codePage, c.flags, c.bytes.data(),
                                                        static_cast<int>(c.bytes.size()), shown, 16));
        EXPECT_EQ(c.count == 0 ? c.error : 0u, windows.lastError);
        EXPECT_EQ(c.count == 0 ? c.error : 0u, console.lastError);
        EXPECT_EQ(std::wstring(wide), std::wstring(shown));
    }
}

}  // namespace
