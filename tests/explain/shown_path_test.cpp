#include "explain/text/shown_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
