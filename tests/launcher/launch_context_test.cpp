#include "launcher/launch_context.h"

#include "tests/support/expect_start.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

LaunchContext Build(FakeWindows& windows)
{
    const WindowsServices os = windows.Services();
    LaunchContext context = {};
    BuildLaunchContext(os, LeadBytesForAnsiCodePage(os), windows.Module(), context);
    return context;
}

TEST(LaunchContext, TakesDriveFolderAndCommandStringFromTheOwnPath)
{
    struct Case {
        std::string ownPath;
        std::string drive;
        std::string folder;
        std::string commandParameters;
    };
    const Case cases[] = {
        {"D:\\launch.exe", "D:", "\\", kCommandHead + "D:\\}"},
        {"E:\\Disk1\\Tools\\launch.exe", "E:", "\\Disk1\\Tools\\", kCommandHead + "E:\\}"},
        {"d:\\launch.exe", "d:", "\\", kCommandHead + "d:\\}"},
        {"\\\\server\\share\\dist\\launch.exe", "", "\\\\server\\share\\dist\\", kCommandHead + "\\}"},
        {"\\\\?\\D:\\launch.exe", "", "\\\\?\\D:\\", kCommandHead + "\\}"},
        {"D:launch.exe", "D:", "", kCommandHead + "D:\\}"},
        {"launch.exe", "", "", kCommandHead + "\\}"},
        {"l", "", "", kCommandHead + "\\}"},
        {"", "", "", ""},  // no own path: the format is not applied at all
    };
    for (const Case& c : cases) {
        FakeWindows windows;
        windows.modulePath = c.ownPath;
        const LaunchContext context = Build(windows);
        EXPECT_EQ(c.drive, context.drive) << c.ownPath;
        EXPECT_EQ(c.folder, context.folder) << c.ownPath;
        EXPECT_EQ(c.commandParameters, context.commandParameters) << c.ownPath;
        EXPECT_FALSE(context.ownPathCut) << c.ownPath;
    }
}

TEST(LaunchContext, CommandStringHas67Or69Bytes)
{
    PathBuffer target;
    std::memset(target, 'x', sizeof target);
    FormatCommandParameters(target, "");
    EXPECT_EQ(67u, std::strlen(target));
    FormatCommandParameters(target, "D:");
    EXPECT_EQ(69u, std::strlen(target));
    EXPECT_EQ(kCommandHead + "D:\\}", target);
}

TEST(LaunchContext, FailedPathQueryLeavesEverythingEmpty)
{
    FakeWindows windows;
    windows.failingService = "GetModuleFileNameA";
    const LaunchContext context = Build(windows);
    EXPECT_STREQ("", context.drive);
    EXPECT_STREQ("", context.folder);
    EXPECT_STREQ("", context.commandParameters);
}

TEST(LaunchContext, PathOfExactly259BytesIsWhole)
{
    FakeWindows windows;
    const std::string folder = "\\" + std::string(250, 'a') + "\\";
    windows.modulePath = "D:" + folder + "x.exe";
    ASSERT_EQ(259u, windows.modulePath.size());
    const LaunchContext context = Build(windows);
    EXPECT_FALSE(context.ownPathCut);
    EXPECT_EQ(folder, context.folder);
}

TEST(LaunchContext, CutPathKeepsDriveAndCommandStringButNoFolder)
{
    // Under code page 932 two folders of 70 double-byte characters make an ANSI
    // path of more than 259 bytes, although the path itself is legal.
    std::string deepFolder = "\\";
    for (int part = 0; part < 2; ++part) {
        for (int i = 0; i < 70; ++i) {
            deepFolder += "\x83\x5C";
        }
        deepFolder += "\\";
    }
    for (bool likeWindowsXp : {true, false}) {
        FakeWindows windows;
        windows.ansiCodePage = 932;
        windows.cutsPathLikeWindowsXp = likeWindowsXp;
        windows.modulePath = "D:" + deepFolder + "launch.exe";
        const LaunchContext context = Build(windows);
        EXPECT_TRUE(context.ownPathCut);
        EXPECT_STREQ("D:", context.drive);
        EXPECT_STREQ("", context.folder);
        EXPECT_EQ(kCommandHead + "D:\\}", context.commandParameters);
    }
}

struct FormCase {
    const char* what;
    std::wstring ownPath;
    std::wstring shortPath;  // empty: none
    bool wideQueryFails;
    PathForm form;
    const char* drive;
    const char* folder;
};

// A path the code page cannot write is used in its short form or not at all;
// without one, only its drive is kept, for the command string.
TEST(LaunchContext, OwnPathTheCodePageCannotWriteIsUsedInAnExactFormOrNotAtAll)
{
    const FormCase cases[] = {
        {"exact", L"E:\\Disk1\\launch.exe", L"E:\\DISK1\\LAUNCH.EXE", false, PathForm::Exact, "E:", "\\Disk1\\"},
        {"short path", L"E:\\Účty\\launch.exe", L"E:\\UCTY~1\\LAUNCH.EXE", false, PathForm::ShortPath,
         "E:", "\\UCTY~1\\"},
        {"no short path", L"E:\\Účty\\launch.exe", L"", false, PathForm::None, "E:", ""},
        {"no short path, no drive", L"\\\\server\\Účty\\launch.exe", L"", false, PathForm::None, "", ""},
        {"wide query refused", L"E:\\Disk1\\launch.exe", L"", true, PathForm::None, "E:", ""},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.modulePathWide = c.ownPath;
        if (!c.shortPath.empty()) {
            windows.shortPaths[c.ownPath] = c.shortPath;
        }
        if (c.wideQueryFails) {
            windows.failingService = "GetModuleFileNameW";
        }
        const LaunchContext context = Build(windows);
        EXPECT_EQ(c.form, context.ownPathForm);
        EXPECT_FALSE(context.ownPathCut);
        EXPECT_STREQ(c.drive, context.drive);
        EXPECT_STREQ(c.folder, context.folder);
        EXPECT_EQ(kCommandHead + c.drive + "\\}", std::string(context.commandParameters));
    }
}

// A path Windows cut takes the route it took before: the folder is dropped,
// the drive kept, and no other form of it is asked for.
TEST(LaunchContext, CutPathIsNotAskedForInAnyOtherForm)
{
    FakeWindows windows;
    windows.modulePath = "D:\\" + std::string(300, 'a') + "\\launch.exe";
    const LaunchContext context = Build(windows);
    EXPECT_TRUE(context.ownPathCut);
    EXPECT_EQ(PathForm::Exact, context.ownPathForm);
    EXPECT_STREQ("D:", context.drive);
    EXPECT_EQ(0, std::count(windows.calls.begin(), windows.calls.end(), "GetModuleFileNameW"));
}

// A character beyond one UTF-16 unit (an emoji) takes two units in Windows'
// wide form but one '?' in the ANSI form: the wide path can be cut while the
// ANSI one fits. Then whether the ANSI path is exact cannot be told.
TEST(LaunchContext, OwnPathCutOnlyInItsWideFormIsNotUsed)
{
    std::wstring folder;
    for (int i = 0; i < 130; ++i) {
        folder += wchar_t(0xD83D);
        folder += wchar_t(0xDE00);
    }
    for (const bool likeWindowsXp : {false, true}) {
        FakeWindows windows;
        windows.modulePathWide = L"D:\\" + folder + L"\\launch.exe";
        windows.cutsPathLikeWindowsXp = likeWindowsXp;
        ASSERT_LT(windows.ModulePathAnsi().size(), 260u);
        const LaunchContext context = Build(windows);
        EXPECT_FALSE(context.ownPathCut);
        EXPECT_EQ(PathForm::None, context.ownPathForm);
        EXPECT_STREQ("D:", context.drive);
        EXPECT_STREQ("", context.folder);
    }
}

}  // namespace
