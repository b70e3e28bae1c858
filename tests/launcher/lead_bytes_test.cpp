#include "launcher/lead_bytes.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lead bytes of a set as inclusive ranges, for readable comparisons.
std::vector<std::pair<int, int>> Ranges(const LeadByteSet& set)
{
    std::vector<std::pair<int, int>> ranges;
    for (int byte = 0; byte < 256; ++byte) {
        if (!set.isLead[byte]) {
            continue;
        }
        if (!ranges.empty() && ranges.back().second == byte - 1) {
            ranges.back().second = byte;
        } else {
            ranges.emplace_back(byte, byte);
        }
    }
    return ranges;
}

using RangeList = std::vector<std::pair<int, int>>;

TEST(LeadBytes, BuiltInPagesDoNotAskTheSystem)
{
    struct Case {
        UINT page;
        RangeList ranges;
    };
    const Case cases[] = {
        {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
        {936, {{0x81, 0xFE}}},
        {949, {{0x81, 0xFE}}},
        {950, {{0x81, 0xFE}}},
        {1361, {{0x81, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}},
    };
    for (const Case& c : cases) {
        FakeWindows windows;
        windows.ansiCodePage = c.page;
        windows.codePages.clear();  // the table alone must answer
        EXPECT_EQ(c.ranges, Ranges(LeadBytesForAnsiCodePage(windows.Services()))) << "code page " << c.page;
        EXPECT_EQ(std::vector<std::string>{"GetACP"}, windows.calls);
    }
}

TEST(LeadBytes, OtherPagesTakeWhatGetCPInfoReports)
{
    FakeWindows windows;
    windows.ansiCodePage = 20932;  // EUC-JP, double-byte, not in the table
    EXPECT_EQ((RangeList{{0x8E, 0x8E}, {0xA1, 0xFE}}), Ranges(LeadBytesForAnsiCodePage(windows.Services())));

    // Five pairs fill LeadByte completely but for the two closing zeros.
    windows.codePages[50000] = {2, {'?', 0}, {0x81, 0x82, 0x84, 0x84, 0x90, 0x91, 0xA0, 0xA0, 0xF0, 0xF1, 0, 0}};
    EXPECT_EQ((RangeList{{0x81, 0x82}, {0x84, 0x84}, {0x90, 0x91}, {0xA0, 0xA0}, {0xF0, 0xF1}}),
              Ranges(LeadBytesForCodePage(windows.Services(), 50000)));
}

TEST(LeadBytes, SixPairsFillLeadByteWithoutTerminator)
{
    FakeWindows windows;
    windows.codePages[50001] = {2, {'?', 0}, {0x81, 0x81, 0x83, 0x83, 0x85, 0x85, 0x87, 0x87, 0x89, 0x89, 0x8B, 0x8B}};
    EXPECT_EQ((RangeList{{0x81, 0x81}, {0x83, 0x83}, {0x85, 0x85}, {0x87, 0x87}, {0x89, 0x89}, {0x8B, 0x8B}}),
              Ranges(LeadBytesForCodePage(windows.Services(), 50001)));
    // A pair starting with zero ends the list.
    windows.codePages[50002] = {2, {'?', 0}, {0x81, 0x82, 0x00, 0x05, 0x90, 0x91}};
    EXPECT_EQ((RangeList{{0x81, 0x82}}), Ranges(LeadBytesForCodePage(windows.Services(), 50002)));
}

TEST(LeadBytes, SingleByteOrUnknownPagesHaveNone)
{
    FakeWindows windows;
    EXPECT_TRUE(Ranges(LeadBytesForCodePage(windows.Services(), 1252)).empty());
    // Ranges reported with a MaxCharSize of 1 are not lead bytes.
    windows.codePages[60000] = {1, {'?', 0}, {0x81, 0xFE, 0, 0}};
    EXPECT_TRUE(Ranges(LeadBytesForCodePage(windows.Services(), 60000)).empty());
    // A page GetCPInfo does not know.
    EXPECT_TRUE(Ranges(LeadBytesForCodePage(windows.Services(), 61000)).empty());
}

TEST(LeadBytes, CharacterLengthNeverStepsOverTheTerminator)
{
    FakeWindows windows;
    const LeadByteSet set = LeadBytesForCodePage(windows.Services(), 932);
    EXPECT_EQ(2u, CharacterLength(set, "\x83\x5C"));
    EXPECT_EQ(1u, CharacterLength(set, "\x83"));
    EXPECT_EQ(1u, CharacterLength(set, "\\"));
    EXPECT_EQ(1u, CharacterLength(set, "\xA0x"));  // half-width katakana: one byte
}

}  // namespace
