#include "launcher/split_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

LeadByteSet LeadBytesOf(UINT codePage)
{
    FakeWindows windows;
    return LeadBytesForCodePage(windows.Services(), codePage);
}

struct SplitCase {
    std::string path;
    std::string drive;
    std::string folder;
};

// The path lies in a heap block of exactly its size, so that the sanitizers
// see any read past its terminator.
void ExpectSplit(const LeadByteSet& leadBytes, const SplitCase& c)
{
    const std::unique_ptr<char[]> path(new char[c.path.size() + 1]);
    std::memcpy(path.get(), c.path.c_str(), c.path.size() + 1);
    PathBuffer drive;
    PathBuffer folder;
    std::memset(drive, 'x', sizeof drive);
    std::memset(folder, 'x', sizeof folder);
    SplitPath(leadBytes, path.get(), drive, folder);
    EXPECT_EQ(c.drive, drive) << "path " << c.path;
    EXPECT_EQ(c.folder, folder) << "path " << c.path;
}

TEST(SplitPath, SplitsDriveAndFolderOfTypicalPaths)
{
    const SplitCase cases[] = {
        {"D:\\launch.exe", "D:", "\\"},
        {"E:\\Disk1\\Tools\\launch.exe", "E:", "\\Disk1\\Tools\\"},
        {"d:\\launch.exe", "d:", "\\"},
        {"D:/dist\\sub/launch.exe", "D:", "/dist\\sub/"},
        {"\\\\server\\share\\dist\\launch.exe", "", "\\\\server\\share\\dist\\"},
        {"\\\\?\\D:\\launch.exe", "", "\\\\?\\D:\\"},
        {"D:launch.exe", "D:", ""},
        {"launch.exe", "", ""},
        {"", "", ""},
        {"D:", "D:", ""},
        {"D", "", ""},
        {"7:\\x", "7:", "\\"},           // any byte before the colon makes a drive
        {"D:\\dir\\", "D:", "\\dir\\"},  // a trailing separator is the folder's last
    };
    const LeadByteSet singleByte = LeadBytesOf(1252);
    for (const SplitCase& c : cases) {
        ExpectSplit(singleByte, c);
    }
}

TEST(SplitPath, BackslashInsideDoubleByteCharacterIsNotASeparator)
{
    // 0x83 0x5C is one Shift JIS character whose second byte is a backslash.
    const std::string path = "D:\\dir\\\x83\x5Cx.exe";
    ExpectSplit(LeadBytesOf(932), {path, "D:", "\\dir\\"});
    // Under a single-byte page the same bytes are three characters.
    ExpectSplit(LeadBytesOf(1252), {path, "D:", "\\dir\\\x83\\"});
}

TEST(SplitPath, EveryDoubleBytePageStepsOverItsTrailBackslash)
{
    for (UINT page : {932u, 936u, 949u, 950u, 1361u}) {
        ExpectSplit(LeadBytesOf(page), {"C:\\a\\\x90\x5C\\b\x90\x5C.exe", "C:", "\\a\\\x90\x5C\\"});
    }
}

TEST(SplitPath, LeadByteBeforeTerminatorEndsTheWalk)
{
    // The walk must stop at the terminator, not step over it with the lead byte.
    const std::string path = std::string("D:\\dir\\\x83", 8);
    ExpectSplit(LeadBytesOf(932), {path, "D:", "\\dir\\"});
}

TEST(SplitPath, FolderLongerThan255BytesIsCutByCharacter)
{
    const std::string longFolder = "\\" + std::string(299, 'a') + "\\";
    ExpectSplit(LeadBytesOf(1252), {"D:" + longFolder + "x.exe", "D:", longFolder.substr(0, 255)});

    // A folder of exactly 255 bytes is kept whole, separator included.
    const std::string exact = "\\" + std::string(253, 'a') + "\\";
    ExpectSplit(LeadBytesOf(1252), {"D:" + exact + "x.exe", "D:", exact});

    // Under code page 932, a double-byte character that begins at the 255th
    // byte would end at the 256th: it is dropped whole.
    const std::string dbcsAt255 = "\\" + std::string(253, 'a') + "\x88\xA0" + "\\";
    ExpectSplit(LeadBytesOf(932), {"D:" + dbcsAt255 + "x.exe", "D:", dbcsAt255.substr(0, 254)});
    // The same bytes under a single-byte page are cut at 255.
    ExpectSplit(LeadBytesOf(1252), {"D:" + dbcsAt255 + "x.exe", "D:", dbcsAt255.substr(0, 255)});
}

}  // namespace
