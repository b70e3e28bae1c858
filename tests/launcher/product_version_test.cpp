/*
 * Tests the acceptance rule for an installed application's product version, and the reader that
 * takes that version from an executable's version resource through a fake Windows.
 * ReadProductVersion returns 0 and fills all four fields on success. On any failure it returns -1
 * and leaves the record as it was. ExpectTidy runs after the reads to check the fake's state once
 * the version block has been used.
 */
#include "launcher/product_version.h"

#include "tests/support/expect_tidy.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kApp[] = "C:\\Program Files\\Pictavera\\Pictavera.exe";

TEST(IsAcceptedProductVersion, Gate)
{
    struct Case {
        ProductVersion version;
        bool accepted;
    };
    // Together the cases require build exactly 24. Beyond that, either major is 2 or above with
    // any minor and revision, or the version is exactly 1.5 with revision 504 or above. Major 0 is
    // never accepted.
    const Case cases[] = {
        {{1, 5, 24, 504}, true},       {{1, 5, 24, 503}, false}, {{1, 5, 24, 65535}, true}, {{1, 4, 24, 504}, false},
        {{1, 6, 24, 504}, false},      {{1, 5, 23, 504}, false}, {{1, 5, 25, 504}, false},  {{2, 0, 24, 0}, true},
        {{2, 65535, 24, 65535}, true}, {{2, 0, 23, 0}, false},   {{2, 0, 25, 0}, false},    {{65535, 0, 24, 0}, true},
        {{0, 5, 24, 504}, false},      {{0, 0, 24, 0}, false},   {{3, 7, 24, 1}, true},     {{1, 5, 24, 0}, false},
        {{2, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const ProductVersion& v = c.version;
        EXPECT_EQ(c.accepted, IsAcceptedProductVersion(v))
            << v.major << "." << v.minor << "." << v.build << "." << v.revision;
    }
}

TEST(ReadProductVersion, ReadsTheProductVersionNotTheFileVersion)
{
    FakeWindows windows;
    windows.AddExecutable(kApp, PackVersion(2, 0, 25, 0), PackVersion(2, 0, 24, 5));
    ProductVersion version = {0, 0, 0, 0};
    ASSERT_EQ(0, ReadProductVersion(windows.Services(), AnsiPath(kApp), version));
    EXPECT_EQ(2, version.major);
    EXPECT_EQ(0, version.minor);
    EXPECT_EQ(25, version.build);
    EXPECT_EQ(0, version.revision);
    EXPECT_FALSE(IsAcceptedProductVersion(version));

    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 5), PackVersion(2, 0, 25, 0));
    ASSERT_EQ(0, ReadProductVersion(windows.Services(), AnsiPath(kApp), version));
    EXPECT_TRUE(IsAcceptedProductVersion(version));
    ExpectTidy(windows);
}

TEST(ReadProductVersion, HighAndLowWordsGoToTheRightFields)
{
    FakeWindows windows;
    windows.AddExecutable(kApp, PackVersion(65535, 1, 65534, 3));  // odd low words keep their lowest bit
    ProductVersion version = {0, 0, 0, 0};
    ASSERT_EQ(0, ReadProductVersion(windows.Services(), AnsiPath(kApp), version));
    // The four 16-bit parts land in major, minor, build and revision in that order. Values near
    // 65535 show that none is cut short or swapped.
    EXPECT_EQ(65535, version.major);
    EXPECT_EQ(1, version.minor);
    EXPECT_EQ(65534, version.build);
    EXPECT_EQ(3, version.revision);
}

TEST(ReadProductVersion, RootRecordMayTouchEitherEdgeOfItsBlock)
{
    // A root record starting at the block's first byte, and one ending at its last byte, must both
    // be accepted.
    for (VersionResource resource : {VersionResource::RootAtBlockStart, VersionResource::RootAtBlockEnd}) {
        FakeWindows windows;
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 7)).resource = resource;
        ProductVersion version = {0, 0, 0, 0};
        ASSERT_EQ(0, ReadProductVersion(windows.Services(), AnsiPath(kApp), version));
        EXPECT_TRUE(version.major == 2 && version.minor == 0 && version.build == 24 && version.revision == 7);
        ExpectTidy(windows);
    }
}

TEST(ReadProductVersion, NoVersionResourceAcquiresNoBlockAndReadsNothing)
{
    FakeWindows windows;
    // A default FakeFile has no version resource, so the reader stops after the size query and
    // allocates no block.
    windows.files[kApp] = FakeFile{};  // the size query answers 0
    ProductVersion version = {0, 0, 0, 0};
    EXPECT_EQ(-1, ReadProductVersion(windows.Services(), AnsiPath(kApp), version));
    EXPECT_EQ(std::vector<std::string>{"GetFileVersionInfoSizeA"}, windows.calls);
}

TEST(ReadProductVersion, FailsLeavingTheRecordUntouchedAndTheBlockReleased)
{
    struct Case {
        const char* what;
        VersionResource resource;
        const char* failingService;  // nullptr: none
        const char* path;
    };
    // First come malformed resources whose root record is missing, too short, or partly or wholly
    // outside the block. Then each Windows service fails in turn, and last comes an empty path.
    const Case cases[] = {
        {"no version resource", VersionResource::None, nullptr, kApp},
        {"unreadable block", VersionResource::Unreadable, nullptr, kApp},
        {"no root record", VersionResource::NoRootRecord, nullptr, kApp},
        {"root record running past the block", VersionResource::RootRunsPastBlockEnd, nullptr, kApp},
        {"root record reported shorter than the fixed information", VersionResource::ShortRootLength, nullptr, kApp},
        {"root record outside the block", VersionResource::RootOutsideBlock, nullptr, kApp},
        {"root record past the end of the block", VersionResource::RootPastBlock, nullptr, kApp},
        {"root record before the start of the block", VersionResource::RootBeforeBlock, nullptr, kApp},
        {"block refused by the heap", VersionResource::Valid, "HeapAlloc", kApp},
        {"no process heap", VersionResource::Valid, "GetProcessHeap", kApp},
        {"size query fails", VersionResource::Valid, "GetFileVersionInfoSizeA", kApp},
        {"read fails", VersionResource::Valid, "GetFileVersionInfoA", kApp},
        {"root query fails", VersionResource::Valid, "VerQueryValueA", kApp},
        {"empty path", VersionResource::Valid, nullptr, ""},
    };
    for (const Case& c : cases) {
        FakeWindows windows;
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0)).resource = c.resource;
        if (c.failingService != nullptr) {
            windows.failingService = c.failingService;
        }
        // Sevens mark the record so that any partial write shows.
        ProductVersion version = {7, 7, 7, 7};
        EXPECT_EQ(-1, ReadProductVersion(windows.Services(), AnsiPath(c.path), version)) << c.what;
        EXPECT_TRUE(version.major == 7 && version.minor == 7 && version.build == 7 && version.revision == 7)
            << c.what << ": record was written";
        ExpectTidy(windows);
    }
}

}  // namespace
