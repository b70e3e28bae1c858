#include "explain/text/shown_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
    const char* what;
    UINT codePage;
    std::wstring wide;
    std::size_t capacity;
    std::string shown;
};

// Each character the code page writes exactly is kept as its bytes, any
// other shown as its code point; a character beyond 16 bits is one, from its
// two units, and the text is cut only between whole characters.
TEST(ShowWidePath, KeepsWhatTheCodePageWritesAndNamesTheRestByCodePoint)
{
    const ShownCase cases[] = {
        {"a Latin letter 1252 lacks", 1252, L"D:\\Účty", 64, "D:\\\xDA\\u+010Dty"},
        {"Cyrillic in 1252", 1252, L"Диск", 64, "\\u+0414\\u+0438\\u+0441\\u+043A"},
        {"a character beyond 16 bits", 1252, L"a\U0001F600b", 64, "a\\u+1F600b"},
        {"the last character beyond 16 bits", 1252, std::wstring(L"a") + wchar_t(0xDBFF) + wchar_t(0xDFFF), 64,
         "a\\u+10FFFF"},
        {"a high surrogate alone", 1252, std::wstring(L"a") + wchar_t(0xD83D) + L"b", 64, "a\\u+D83Db"},
        {"a low surrogate alone", 1252, std::wstring(L"a") + wchar_t(0xDE00) + L"b", 64, "a\\u+DE00b"},
        {"a double-byte character 932 writes", 932, L"D:\\ソ", 64, "D:\\\x83\x5C"},
        {"a character beyond 16 bits that UTF-8 writes", 65001, std::wstring(L"a") + wchar_t(0xD83D) + wchar_t(0xDE00),
         64, "a\xF0\x9F\x98\x80"},
        {"cut before a character that does not fit", 1252, L"D:\\Účty", 11, "D:\\\xDA"},
        {"a character that just fits", 1252, L"D:\\Účty", 12, "D:\\\xDA\\u+010D"},
        {"no room at all", 1252, L"D:\\", 1, ""},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.ansiCodePage = c.codePage;
        std::string target(c.capacity + 8, '#');
        ShowWidePath(windows.Services(), c.wide.c_str(), target.data(), c.capacity);
        EXPECT_EQ(c.shown, std::string(target.c_str()));
        EXPECT_EQ(std::string(8, '#'), target.substr(c.capacity)) << "wrote past its capacity";
    }
}

}  // namespace
