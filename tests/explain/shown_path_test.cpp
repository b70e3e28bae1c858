#include "explain/text/shown_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
    const char* what;
    std::wstring wide;
    std::size_t capacity;
    std::string shown;
};

// Every character in UTF-8, whatever the ANSI code page: a character beyond
// 16 bits is one, from its two units; half a pair shows as U+FFFD; the text
// is cut only between whole characters.
TEST(ShowWide, WritesEveryCharacterInUtf8AndCutsOnlyBetweenCharacters)
{
    const ShownCase cases[] = {
        {"a Latin letter 1252 lacks", L"D:\\Účty", 64, "D:\\\xC3\x9A\xC4\x8Dty"},
        {"Cyrillic", L"Диск", 64, "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA"},
        {"a character of three bytes", L"\u30BD", 64, "\xE3\x82\xBD"},
        {"a character beyond 16 bits", std::wstring(L"a") + wchar_t(0xD83D) + wchar_t(0xDE00) + L"b", 64,
         "a\xF0\x9F\x98\x80"
         "b"},
        {"the last character beyond 16 bits", std::wstring(L"a") + wchar_t(0xDBFF) + wchar_t(0xDFFF), 64,
         "a\xF4\x8F\xBF\xBF"},
        {"a high surrogate alone", std::wstring(L"a") + wchar_t(0xD83D) + L"b", 64,
         "a\xEF\xBF\xBD"
         "b"},
        {"a low surrogate alone", std::wstring(L"a") + wchar_t(0xDE00) + L"b", 64,
         "a\xEF\xBF\xBD"
         "b"},
        {"a high surrogate last", std::wstring(L"a") + wchar_t(0xD83D), 64, "a\xEF\xBF\xBD"},
        {"cut before a character that does not fit", L"D:\\Účty", 6, "D:\\\xC3\x9A"},
        {"a character that just fits", L"D:\\Účty", 8, "D:\\\xC3\x9A\xC4\x8D"},
        {"no room but for the terminator", L"D:\\", 1, ""},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string target(c.capacity + 8, '#');
        const std::size_t written = ShowWide(c.wide.c_str(), c.wide.size() + 1, target.data(), c.capacity);
        EXPECT_EQ(c.shown, std::string(target.c_str()));
        EXPECT_EQ(c.shown.size(), written);
        EXPECT_EQ(std::string(8, '#'), target.substr(c.capacity)) << "wrote past its capacity";
    }
}

// ANSI text read in its code page, as Windows reads it: the same bytes are
// other characters in another code page.
TEST(ShowAnsi, ReadsTheBytesInTheAnsiCodePage)
{
    struct Case {
        UINT codePage;
        std::string bytes;
        std::size_t length;
        std::string shown;
    };
    const Case cases[] = {
        {1252,
         "D:\\\xDA"
         "cty",
         64,
         "D:\\\xC3\x9A"
         "cty"},
        {1251, "D:\\\xC4\xE8\xF1\xEA", 64, "D:\\\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA"},
        {932, "D:\\\x83\x5C\\x", 64, "D:\\\xE3\x82\xBD\\x"},
        {1252, std::string("ab\0cd", 5), 5, "ab"},  // the text ends at a zero byte
        {1252, "abcd", 2, "ab"},                    // or after `length` bytes
        {1252, "", 64, ""},
    };
    for (const Case& c : cases) {
        FakeWindows windows;
        windows.ansiCodePage = c.codePage;
        char target[64];
        ShowAnsi(windows.Services(), c.bytes.data(), c.length, target, sizeof target);
        EXPECT_EQ(c.shown, std::string(target)) << c.codePage << " " << c.bytes;
    }
}

}  // namespace
