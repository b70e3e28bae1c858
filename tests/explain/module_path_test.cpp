#include "explain/module_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BesideCase {
    UINT codePage;
    std::string ownPath;
    std::string launcher;
};

TEST(LauncherBeside, TakesTheFolderOfThisProgramByCharacter)
{
    const BesideCase cases[] = {
        {1252, "D:\\launcher-explain.exe", "D:\\launcher.exe"},
        {1252, "C:\\Support Tools\\x\\launcher-explain.exe", "C:\\Support Tools\\x\\launcher.exe"},
        {1252, "E:/disc/sub\\explain.exe", "E:/disc/sub\\launcher.exe"},
        {1252, "explain.exe", "launcher.exe"},
        // 0x5C after a lead byte is no separator under code page 932, a separator under 1252.
        {932, "D:\\dir\\\x83\x5Cx.exe", "D:\\dir\\launcher.exe"},
        {1252, "D:\\dir\\\x83\x5Cx.exe", "D:\\dir\\\x83\\launcher.exe"},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.ownPath);
        FakeWindows windows;
        const LeadByteSet leadBytes = LeadBytesForCodePage(windows.Services(), c.codePage);
        char target[300] = "x";
        ASSERT_TRUE(LauncherBeside(leadBytes, c.ownPath.c_str(), target, sizeof target));
        EXPECT_EQ(c.launcher, target);
    }
}

TEST(LauncherBeside, RefusesWhatDoesNotFit)
{
    const LeadByteSet singleByte = {};
    char target[18] = "x";
    EXPECT_TRUE(LauncherBeside(singleByte, "C:\\a\\e.exe", target, sizeof target));  // 17 bytes and the terminator
    EXPECT_STREQ("C:\\a\\launcher.exe", target);
    EXPECT_FALSE(LauncherBeside(singleByte, "C:\\ab\\e.exe", target, sizeof target));
    EXPECT_STREQ("", target);
}

TEST(AnswerModulePathWith, AnswersAsWindows7AndLaterDo)
{
    const std::string longest(259, 'p');
    const std::string tooLong(300, 'p');
    WindowsServices os = {};
    for (const std::string& path : {std::string("D:\\launcher.exe"), longest, tooLong}) {
        AnswerModulePathWith(os, path.c_str());
        char buffer[260];
        const DWORD count = os.GetModuleFileNameA(nullptr, buffer, sizeof buffer);
        const std::size_t kept = path.size() < 260 ? path.size() : 259;
        EXPECT_EQ(path.size() < 260 ? path.size() : 260u, count);
        EXPECT_EQ(path.substr(0, kept), std::string(buffer));
    }
}

}  // namespace
