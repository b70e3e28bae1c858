#include "launcher/compose_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

LeadByteSet LeadBytesOf(UINT codePage)
{
    FakeWindows windows;
    return LeadBytesForCodePage(windows.Services(), codePage);
}

struct ComposeCase {
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
    std::string expected;
};

TEST(ComposePath, JoinsThePartsAddingWhatIsMissing)
{
    const ComposeCase cases[] = {
        {"D:", "\\Pictavera", "Setup", ".exe", "D:\\Pictavera\\Setup.exe"},
        {"D:", "\\Pictavera", nullptr, nullptr, "D:\\Pictavera\\"},
        {"E:", "\\disc\\Pictavera", "Setup", ".exe", "E:\\disc\\Pictavera\\Setup.exe"},
        {"", "\\\\server\\share\\Pictavera", "Setup", ".exe", "\\\\server\\share\\Pictavera\\Setup.exe"},
        {"", "Pictavera", "Setup", ".exe", "Pictavera\\Setup.exe"},
        {"D:", "/dist/", "Setup", ".exe", "D:/dist/Setup.exe"},      // a slash ends a folder too
        {"D:", "\\dist\\", "Setup", ".exe", "D:\\dist\\Setup.exe"},  // no second separator
        {"D:", nullptr, "Setup", "exe", "D:Setup.exe"},              // the dot is added
        {"D:", "\\a", "Setup", nullptr, "D:\\a\\Setup"},             // no extension, no dot
        {"D:", "\\a", "Setup", "", "D:\\a\\Setup"},
        {"Dxyz", "\\a", nullptr, nullptr, "D:\\a\\"},  // only the drive's first byte
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"", "", "", "", ""},
        {nullptr, nullptr, "Setup", ".exe", "Setup.exe"},
    };
    const LeadByteSet singleByte = LeadBytesOf(1252);
    for (const ComposeCase& c : cases) {
        PathBuffer target;
        std::memset(target, 'x', sizeof target);
        EXPECT_TRUE(ComposePath(singleByte, target, c.drive, c.folder, c.name, c.extension));
        EXPECT_EQ(c.expected, target);
    }
}

TEST(ComposePath, DoubleByteCharacterEndingIn5CIsNotASeparator)
{
    PathBuffer target;
    ASSERT_TRUE(ComposePath(LeadBytesOf(932), target, "D:", "\\dir\\\x83\x5C", "Setup", ".exe"));
    EXPECT_EQ(std::string("D:\\dir\\\x83\x5C\\Setup.exe"), target);
    // Under a single-byte page the same final byte is a separator.
    ASSERT_TRUE(ComposePath(LeadBytesOf(1252), target, "D:", "\\dir\\\x83\x5C", "Setup", ".exe"));
    EXPECT_EQ(std::string("D:\\dir\\\x83\x5CSetup.exe"), target);
    // A trail byte that follows a whole double-byte character is a separator again.
    ASSERT_TRUE(ComposePath(LeadBytesOf(932), target, "D:", "\\\x83\x5C\\", "Setup", ".exe"));
    EXPECT_EQ(std::string("D:\\\x83\x5C\\Setup.exe"), target);
}

TEST(ComposePath, PathThatDoesNotFitIsRefusedAndLeftEmpty)
{
    const LeadByteSet singleByte = LeadBytesOf(1252);
    PathBuffer target;
    // 2 + 250 + 1 + 5 + 1 + 3 = 262 bytes with the terminator.
    const std::string folder = "\\" + std::string(249, 'f');
    EXPECT_FALSE(ComposePath(singleByte, target, "D:", folder.c_str(), "Setup", ".exe"));
    EXPECT_STREQ("", target);

    // Exactly 259 bytes and the terminator fit.
    const std::string fitting = "\\" + std::string(246, 'f');  // 2 + 247 + 1 + 5 + 4 = 259
    ASSERT_TRUE(ComposePath(singleByte, target, "D:", fitting.c_str(), "Setup", ".exe"));
    EXPECT_EQ(259u, std::strlen(target));
    EXPECT_FALSE(ComposePath(singleByte, target, "D:", (fitting + "f").c_str(), "Setup", ".exe"));

    // Every part can be the one that no longer fits: the folder's separator,
    // the name, the extension's dot, the extension.
    const std::string folder257 = "\\" + std::string(256, 'f');  // "D:" + 257 = 259 bytes
    EXPECT_FALSE(ComposePath(singleByte, target, "D:", folder257.c_str(), nullptr, nullptr));
    const std::string name = std::string(255, 'n');  // "D:\\" + 255 = 258 bytes
    EXPECT_TRUE(ComposePath(singleByte, target, "D:", "\\", name.c_str(), nullptr));
    EXPECT_FALSE(ComposePath(singleByte, target, "D:", "\\", (name + "nn").c_str(), nullptr));
    EXPECT_FALSE(ComposePath(singleByte, target, "D:", "\\", (name + "n").c_str(), "e"));
    EXPECT_FALSE(ComposePath(singleByte, target, "D:", "\\", name.c_str(), ".e"));
    EXPECT_STREQ("", target);
}

}  // namespace
