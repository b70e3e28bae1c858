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
        EXPECT_EQ(c.ownPath.empty() ? Outcome::OwnPathNone : Outcome::OwnPathExact, context.ownPath) << c.ownPath;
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
    // Only a drive's two bytes go in, whatever follows them.
    FormatCommandParameters(target, "D:\\dist");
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
    EXPECT_EQ(Outcome::OwnPathExact, context.ownPath);
    EXPECT_EQ(folder, context.folder);
}

// Under code page 932 two folders of 70 katakana make an ANSI path of more
// than 259 bytes, and with UTF-8 as the ANSI code page 100 Chinese characters
// take 300; Windows holds either path in far fewer characters. The path cut in
// ANSI is then had whole through the wide interface and used in its short form
// where that is exact and fits, else as Windows holds it.
TEST(LaunchContext, PathCutInAnsiButWholeInWindowsIsUsed)
{
    const std::wstring katakana(70, L'\u30BD');  // its second byte in 932 is 0x5C
    const std::wstring chinese(100, L'\u4E2D');
    const std::wstring deep932 = L"D:\\" + katakana + L"\\" + katakana + L"\\launch.exe";
    const std::wstring deepUtf8 = L"D:\\" + chinese + L"\\launch.exe";
    struct Case {
        const char* what;
        UINT codePage;
        std::wstring ownPath;
        std::wstring shortPath;  // empty: none, as on a volume without short names
        Outcome outcome;
        const char* folder;
        std::wstring wideFolder;
    };
    const Case cases[] = {
        {"932, short path", 932, deep932, L"D:\\7D3F~1\\A1B2~1\\LAUNCH.EXE", Outcome::OwnPathShort,
         "\\7D3F~1\\A1B2~1\\", L""},
        {"932, no short names", 932, deep932, L"", Outcome::OwnPathWide, "",
         L"D:\\" + katakana + L"\\" + katakana + L"\\"},
        {"65001, short path", CP_UTF8, deepUtf8, L"D:\\4E2D~1\\LAUNCH.EXE", Outcome::OwnPathShort, "\\4E2D~1\\", L""},
        {"65001, no short names", CP_UTF8, deepUtf8, L"", Outcome::OwnPathWide, "", L"D:\\" + chinese + L"\\"},
    };
    for (const Case& c : cases) {
        for (const bool likeWindowsXp : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (likeWindowsXp ? ", cut as Windows XP cuts it" : ""));
            FakeWindows windows;
            windows.ansiCodePage = c.codePage;
            windows.cutsPathLikeWindowsXp = likeWindowsXp;
            windows.modulePathWide = c.ownPath;
            if (!c.shortPath.empty()) {
                windows.shortPaths[c.ownPath] = c.shortPath;
            }
            ASSERT_GT(windows.ModulePathAnsi().size(), 259u);
            const LaunchContext context = Build(windows);
            EXPECT_EQ(c.outcome, context.ownPath);
            EXPECT_STREQ("D:", context.drive);
            EXPECT_STREQ(c.folder, context.folder);
            EXPECT_EQ(c.wideFolder, std::wstring(context.wideFolder));
            EXPECT_EQ(kCommandHead + "D:\\}", context.commandParameters);
        }
    }
}

// A path that does not fit even as Windows holds it takes the route it took
// before: the folder is dropped, the drive kept, and no short path is asked for.
TEST(LaunchContext, PathWindowsCannotGiveWholeKeepsDriveAndCommandStringButNoFolder)
{
    for (const bool likeWindowsXp : {true, false}) {
        FakeWindows windows;
        windows.cutsPathLikeWindowsXp = likeWindowsXp;
        windows.modulePath = "D:\\" + std::string(300, 'a') + "\\launch.exe";
        const LaunchContext context = Build(windows);
        EXPECT_EQ(Outcome::OwnPathCut, context.ownPath);
        EXPECT_STREQ("D:", context.drive);
        EXPECT_STREQ("", context.folder);
        EXPECT_EQ(std::wstring(), std::wstring(context.wideFolder));
        EXPECT_EQ(kCommandHead + "D:\\}", context.commandParameters);
        EXPECT_EQ(0, std::count(windows.calls.begin(), windows.calls.end(), "GetShortPathNameW"));
    }
}

struct FormCase {
    const char* what;
    std::wstring ownPath;
    std::wstring shortPath;  // empty: none
    bool wideQueryFails;
    Outcome outcome;
    const char* drive;
    const char* folder;
    std::wstring wideFolder;
};

// A path the code page cannot write is used in its short form, or else as
// Windows holds it; only its exact drive goes into the command string.
TEST(LaunchContext, OwnPathTheCodePageCannotWriteIsUsedInAnExactFormOrAsWindowsHoldsIt)
{
    const std::wstring tooLongShort = L"E:\\" + std::wstring(250, L'A') + L"\\LAUNCH.EXE";
    const FormCase cases[] = {
        {"exact", L"E:\\Disk1\\launch.exe", L"E:\\DISK1\\LAUNCH.EXE", false, Outcome::OwnPathExact, "E:", "\\Disk1\\",
         L""},
        {"short path", L"E:\\Účty\\launch.exe", L"E:\\UCTY~1\\LAUNCH.EXE", false, Outcome::OwnPathShort,
         "E:", "\\UCTY~1\\", L""},
        {"no short names", L"E:\\Účty\\launch.exe", L"", false, Outcome::OwnPathWide, "E:", "", L"E:\\Účty\\"},
        {"short path not exact either", L"E:\\Účty\\launch.exe", L"E:\\ÚČTY~1\\LAUNCH.EXE", false, Outcome::OwnPathWide,
         "E:", "", L"E:\\Účty\\"},
        {"short path too long for the buffer", L"E:\\Účty\\launch.exe", tooLongShort, false, Outcome::OwnPathWide,
         "E:", "", L"E:\\Účty\\"},
        {"no short names, no drive", L"\\\\server\\Účty\\launch.exe", L"", false, Outcome::OwnPathWide, "", "",
         L"\\\\server\\Účty\\"},
        {"wide query refused", L"E:\\Disk1\\launch.exe", L"", true, Outcome::OwnPathWideUnknown, "E:", "", L""},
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
        EXPECT_EQ(c.outcome, context.ownPath);
        EXPECT_STREQ(c.drive, context.drive);
        EXPECT_STREQ(c.folder, context.folder);
        EXPECT_EQ(c.wideFolder, std::wstring(context.wideFolder));
        EXPECT_EQ(kCommandHead + c.drive + "\\}", std::string(context.commandParameters));
    }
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
        EXPECT_EQ(Outcome::OwnPathWideUnknown, context.ownPath);
        EXPECT_STREQ("D:", context.drive);
        EXPECT_STREQ("", context.folder);
    }
}

}  // namespace
