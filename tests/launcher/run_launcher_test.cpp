#include "launcher/run_launcher.h"

#include "tests/support/expect_start.h"
#include "tests/support/expect_tidy.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

int RunAgainst(FakeWindows& windows)
{
    return RunLauncher(windows.Services(), windows.Module());
}

TEST(RunLauncher, WithNothingInstalledStartsTheInstallerThroughTheShell)
{
    FakeWindows windows;
    windows.modulePath = "D:\\launcher.exe";
    EXPECT_EQ(0, RunAgainst(windows));
    ExpectShellStart(windows, "D:\\Pictavera\\Setup.exe", kCommandHead + "D:\\}", "D:\\Pictavera\\");
}

TEST(RunLauncher, BeforeWindows7RunsTheInstallerAsACommandLine)
{
    FakeWindows windows;
    windows.modulePath = "D:\\launcher.exe";
    windows.versionAnswers = {{156, {6, 0, 6002}}};
    EXPECT_EQ(0, RunAgainst(windows));
    ExpectCommandLineStart(windows, "D:\\Pictavera\\Setup.exe");
}

TEST(RunLauncher, ExitCodeIsZeroWhateverTheStartReturns)
{
    for (DWORD major : {5u, 6u}) {
        FakeWindows windows;
        windows.versionAnswers = {{156, {major, 1, 7601}}};
        windows.shellExecuteResult = 2;  // file not found
        windows.winExecResult = 0;       // out of resources
        EXPECT_EQ(0, RunAgainst(windows));
        EXPECT_EQ(1u, windows.starts.size());
    }
}

TEST(RunLauncher, JapanesePathsAreSplitAndComposedByCharacter)
{
    struct Case {
        std::string ownPath;
        std::string installerFolder;
    };
    // 0x83 0x5C is one character whose second byte is a backslash: it ends a
    // folder name, or begins the launcher's own name.
    const Case cases[] = {
        {"D:\\dir\\\x83\x5C\\launcher.exe", "D:\\dir\\\x83\x5C\\Pictavera\\"},
        {"D:\\dir\\\x83\x5Claunch.exe", "D:\\dir\\Pictavera\\"},
    };
    for (const Case& c : cases) {
        FakeWindows windows;
        windows.ansiCodePage = 932;
        windows.modulePath = c.ownPath;
        EXPECT_EQ(0, RunAgainst(windows));
        ExpectShellStart(windows, c.installerFolder + "Setup.exe", kCommandHead + "D:\\}", c.installerFolder.c_str());
    }
}

TEST(RunLauncher, NoOwnPathStartsTheInstallerFromARelativePath)
{
    FakeWindows windows;
    windows.modulePath = "";
    EXPECT_EQ(0, RunAgainst(windows));
    ExpectShellStart(windows, "Pictavera\\Setup.exe", "", "Pictavera\\");
}

constexpr char kApp[] = "C:\\Program Files\\Pictavera\\Pictavera.exe";

TEST(RunLauncher, StartsTheRegisteredCopyInsteadOfTheInstaller)
{
    for (DWORD major : {5u, 6u}) {  // whatever the Windows version
        FakeWindows windows;
        windows.modulePath = "D:\\launcher.exe";
        windows.versionAnswers = {{156, {major, 1, 7601}}};
        windows.AddInstallEntry("{8E1C}", kApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        EXPECT_EQ(0, RunAgainst(windows));
        ExpectShellStart(windows, kApp, kCommandHead + "D:\\}", nullptr);
        ExpectTidy(windows);
    }
}

TEST(RunLauncher, RegisteredCopyFromAFolderOnTheDiscStillGetsTheDriveRoot)
{
    FakeWindows windows;
    windows.modulePath = "E:\\Disk1\\Tools\\launch.exe";
    windows.AddInstallEntry("{8E1C}", kApp);
    windows.AddExecutable(kApp, PackVersion(1, 5, 24, 504));
    EXPECT_EQ(0, RunAgainst(windows));
    ExpectShellStart(windows, kApp, kCommandHead + "E:\\}", nullptr);
}

TEST(RunLauncher, RejectedCopyFallsBackToTheInstaller)
{
    FakeWindows windows;
    windows.modulePath = "D:\\launcher.exe";
    windows.AddInstallEntry("{8E1C}", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 25, 0), PackVersion(2, 0, 24, 0));
    EXPECT_EQ(0, RunAgainst(windows));
    ExpectShellStart(windows, "D:\\Pictavera\\Setup.exe", kCommandHead + "D:\\}", "D:\\Pictavera\\");
    ExpectTidy(windows);
}

TEST(RunLauncher, RegisteredCopyThatFailsToStartDoesNotStartTheInstaller)
{
    FakeWindows windows;
    windows.AddInstallEntry("{8E1C}", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    windows.shellExecuteResult = 2;
    EXPECT_EQ(0, RunAgainst(windows));
    ASSERT_EQ(1u, windows.starts.size());
    EXPECT_EQ(kApp, windows.starts[0].file);
}

TEST(RunLauncher, CutOwnPathStillStartsARegisteredCopyButNoInstaller)
{
    const std::string deep = "D:\\" + std::string(300, 'a') + "\\launch.exe";
    {
        FakeWindows windows;
        windows.modulePath = deep;
        windows.AddInstallEntry("{8E1C}", kApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        EXPECT_EQ(0, RunAgainst(windows));
        ExpectShellStart(windows, kApp, kCommandHead + "D:\\}", nullptr);
    }
    {
        FakeWindows windows;
        windows.modulePath = deep;
        EXPECT_EQ(0, RunAgainst(windows));
        EXPECT_TRUE(windows.starts.empty());
    }
}

// Windows' ANSI interfaces give a path that the code page cannot write in a
// best-fit form: under 1252, D:\Účty comes back as D:\Úcty. A program planted
// at that look-alike path must never be the one started.
const std::wstring kOwnPath = L"D:\\Účty\\launcher.exe";
const std::wstring kAppPath = L"E:\\Účty\\Pictavera.exe";

// Programs at the look-alike paths of the installer beside the launcher and of
// the installed copy, which the launcher would start if it took them.
void PlantLookAlikes(FakeWindows& windows)
{
    windows.AddExecutable(windows.BestFitAnsi(L"D:\\Účty\\Pictavera\\Setup.exe"), PackVersion(2, 0, 24, 0));
    windows.AddExecutable(windows.BestFitAnsi(kAppPath), PackVersion(2, 0, 24, 0));
}

TEST(RunLauncher, LauncherAtAPathTheCodePageCannotWriteStartsTheInstallerThroughItsShortPath)
{
    for (const bool beforeWindows7 : {false, true}) {
        FakeWindows windows;
        windows.modulePathWide = kOwnPath;
        windows.shortPaths[kOwnPath] = L"D:\\UCTY~1\\LAUNCHER.EXE";
        PlantLookAlikes(windows);
        if (beforeWindows7) {
            windows.versionAnswers = {{156, {5, 1, 2600}}};
        }
        ASSERT_EQ(
            "D:\\\xDA"
            "cty\\launcher.exe",
            windows.ModulePathAnsi());  // what the ANSI interface gives
        EXPECT_EQ(0, RunAgainst(windows));
        if (beforeWindows7) {
            ExpectCommandLineStart(windows, "D:\\UCTY~1\\Pictavera\\Setup.exe");
        } else {
            ExpectShellStart(windows, "D:\\UCTY~1\\Pictavera\\Setup.exe", kCommandHead + "D:\\}",
                             "D:\\UCTY~1\\Pictavera\\");
        }
    }
}

TEST(RunLauncher, LauncherAtAPathWithNoExactFormStartsNoInstallerButStillARegisteredCopy)
{
    struct Case {
        std::wstring ownPath;
        std::string parameters;
    };
    // Short names switched off on the launcher's volume; on a share there is no drive.
    const Case cases[] = {
        {kOwnPath, kCommandHead + "D:\\}"},
        {L"\\\\server\\Účty\\launcher.exe", kCommandHead + "\\}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8Of(c.ownPath));
        {
            FakeWindows windows;
            windows.modulePathWide = c.ownPath;
            PlantLookAlikes(windows);
            windows.AddExecutable(windows.BestFitAnsi(L"\\\\server\\Účty\\Pictavera\\Setup.exe"),
                                  PackVersion(2, 0, 24, 0));
            EXPECT_EQ(0, RunAgainst(windows));
            EXPECT_TRUE(windows.starts.empty());
        }
        {
            FakeWindows windows;
            windows.modulePathWide = c.ownPath;
            windows.AddInstallEntry("{8E1C}", kApp);
            windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
            EXPECT_EQ(0, RunAgainst(windows));
            ExpectShellStart(windows, kApp, c.parameters, nullptr);
        }
    }
}

TEST(RunLauncher, AppNameTheCodePageCannotWriteStartsTheRealCopyNeverItsLookAlike)
{
    FakeWindows windows;
    windows.AddInstallEntryWide("{8E1C}", kAppPath);
    windows.shortPaths[kAppPath] = L"E:\\UCTY~1\\PICTAV~1.EXE";
    windows.AddExecutable("E:\\UCTY~1\\PICTAV~1.EXE", PackVersion(1, 5, 24, 504));
    PlantLookAlikes(windows);
    EXPECT_EQ(0, RunAgainst(windows));
    ExpectShellStart(windows, "E:\\UCTY~1\\PICTAV~1.EXE", kCommandHead + "D:\\}", nullptr);
    ExpectTidy(windows);
}

TEST(RunLauncher, AppNameWithNoExactFormIsPassedOverAndTheScanGoesOn)
{
    for (const bool shortPathNotExact : {false, true}) {
        FakeWindows windows;
        windows.AddInstallEntryWide("1-real", kAppPath);
        if (shortPathNotExact) {
            windows.shortPaths[kAppPath] = L"E:\\ČTY~1\\PICTAV~1.EXE";
        }
        windows.AddInstallEntry("2-next", kApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        PlantLookAlikes(windows);
        EXPECT_EQ(0, RunAgainst(windows));
        ExpectShellStart(windows, kApp, kCommandHead + "D:\\}", nullptr);
        ExpectTidy(windows);
        // The first entry's look-alike was never even looked at.
        const std::string lookAlike = windows.BestFitAnsi(kAppPath);
        EXPECT_EQ(0, std::count(windows.callSubjects.begin(), windows.callSubjects.end(), lookAlike));
    }
}

}  // namespace
