/*
 * Tests the gate that chooses the shell start and the reader that fills OsVersion, against a fake
 * that answers only the record sizes it is given. ReadOsVersion asks with the 156-byte record
 * first and with the 148-byte one only if that is refused. It returns 1 on success and 0 when both
 * are refused.
 */
#include "launcher/os_version.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NeedsShellLaunch, Windows7AndLaterOnly)
{
    struct Case {
        OsVersion version;
        bool shell;
    };
    // Together the cases require major above 6, or major 6 with minor at least 1 and build at
    // least 7000. So 6.2.6999 is refused although 6.2 is newer than 6.1.
    const Case cases[] = {
        {{6, 1, 7000}, true},        {{6, 1, 6999}, false},
        {{6, 0, 7000}, false},       {{6, 0, 6002}, false},
        {{6, 1, 7600}, true},        {{6, 1, 7601}, true},
        {{6, 2, 9200}, true},        {{6, 2, 6999}, false},
        {{6, 3, 9600}, true},        {{7, 0, 0}, true},
        {{10, 0, 19045}, true},      {{5, 2, 7000}, false},
        {{5, 1, 2600}, false},       {{0, 0, 0}, false},
        {{0xFFFFFFFFu, 0, 0}, true}, {{6, 0xFFFFFFFFu, 0xFFFFFFFFu}, true},  // comparisons are unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shell, NeedsShellLaunch(c.version))
            << c.version.major << "." << c.version.minor << "." << c.version.build;
    }
}

TEST(ReadOsVersion, AsksWithTheExtendedRecordFirst)
{
    FakeWindows windows;
    windows.versionAnswers = {{156, {6, 2, 9200}}, {148, {5, 1, 2600}}};
    OsVersion version = {0, 0, 0};
    ASSERT_EQ(1, ReadOsVersion(windows.Services(), version));
    EXPECT_EQ(6u, version.major);
    EXPECT_EQ(2u, version.minor);
    EXPECT_EQ(9200u, version.build);
    // Only one request is made when the first succeeds, so the 148-byte answer is never read.
    EXPECT_EQ(std::vector<DWORD>{156}, windows.versionRequestSizes);
}

TEST(ReadOsVersion, FallsBackToTheBasicRecord)
{
    FakeWindows windows;
    windows.versionAnswers = {{148, {5, 0, 2195}}};  // refuses the extended record
    OsVersion version = {0, 0, 0};
    ASSERT_EQ(1, ReadOsVersion(windows.Services(), version));
    EXPECT_EQ(5u, version.major);
    EXPECT_EQ(0u, version.minor);
    EXPECT_EQ(2195u, version.build);
    EXPECT_EQ((std::vector<DWORD>{156, 148}), windows.versionRequestSizes);
}

TEST(ReadOsVersion, BothRefusedLeavesTheVersionUntouched)
{
    FakeWindows windows;
    windows.versionAnswers.clear();
    OsVersion version = {1, 2, 3};
    EXPECT_EQ(0, ReadOsVersion(windows.Services(), version));
    EXPECT_EQ(1u, version.major);
    EXPECT_EQ(2u, version.minor);
    EXPECT_EQ(3u, version.build);
    EXPECT_EQ((std::vector<DWORD>{156, 148}), windows.versionRequestSizes);
}

}  // namespace
