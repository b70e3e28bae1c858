#include "launcher/path_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The bytes are copied into a heap block of exactly their size, with no
// terminator after them, so that the sanitizers see a read past the limit.
std::unique_ptr<char[]> Exactly(const std::string& bytes)
{
    std::unique_ptr<char[]> block(new char[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

TEST(BoundedLength, StopsAtTheTerminatorOrAtTheLimit)
{
    struct Case {
        std::string bytes;
        std::size_t limit;
        std::size_t length;
    };
    // The last has no terminator within its limit: its length is the limit, and
    // nothing past the limit is read.
    const Case cases[] = {
        {std::string("ab\0cd", 5), 5, 2},
        {std::string("\0", 1), 1, 0},
        {"abc", 3, 3},
    };
    for (const Case& c : cases) {
        const auto text = Exactly(c.bytes);
        EXPECT_EQ(c.length, BoundedLength(text.get(), c.limit)) << c.bytes;
    }
}

TEST(AppendText, AppendsWhenResultAndTerminatorFitElseLeavesTheBuffer)
{
    struct Case {
        std::string before;
        std::string text;
        std::size_t capacity;
        bool fits;
    };
    // The result and its terminator exactly filling the buffer, or one byte too many.
    const Case cases[] = {
        {"ab", "cd", 5, true},
        {"ab", "cde", 5, false},
        {"", "abcde", 5, false},
        {"abcd", "", 5, true},
    };
    for (const Case& c : cases) {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        std::memcpy(buffer, c.before.c_str(), c.before.size() + 1);
        EXPECT_EQ(c.fits, AppendText(buffer, c.capacity, c.text.c_str())) << c.before << "+" << c.text;
        EXPECT_EQ(c.fits ? c.before + c.text : c.before, std::string(buffer)) << c.before << "+" << c.text;
    }
}

TEST(AppendText, AppendsWideTextTheSameWay)
{
    WCHAR buffer[8];
    for (WCHAR& unit : buffer) {
        unit = L'#';
    }
    buffer[0] = L'a';
    buffer[1] = 0;
    EXPECT_TRUE(AppendText(buffer, 8, L"bcdefg"));  // 7 units and the terminator: exactly full
    EXPECT_EQ(std::wstring(L"abcdefg"), buffer);
    EXPECT_FALSE(AppendText(buffer, 8, L"h"));
    EXPECT_EQ(std::wstring(L"abcdefg"), buffer);
}

}  // namespace
