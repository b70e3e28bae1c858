#include "launcher/run_launcher.h"

#include "tests/support/expect_start.h"
#include "tests/support/expect_tidy.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void KeepFinding(void* findings, const Finding& finding)
{
    static_cast<std::vector<Finding>*>(findings)->push_back(finding);
}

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

// Where Windows will not run the registered copy, the installer beside the
// launcher starts instead; where the user declined the consent prompt for the
// copy, nothing more starts.
TEST(RunLauncher, RegisteredCopyTheShellRefusesGivesWayToTheInstaller)
{
    for (const bool declined : {false, true}) {
        FakeWindows windows;
        windows.AddInstallEntry("{8E1C}", kApp);
        FakeFile& copy = windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        if (declined) {
            windows.shellExecuteResult = 5;
            windows.shellRefusal = ERROR_CANCELLED;
        } else {
            copy.runs = false;
        }
        EXPECT_EQ(0, RunAgainst(windows));
        ASSERT_EQ(declined ? 1u : 2u, windows.starts.size());
        EXPECT_EQ(kApp, windows.starts[0].file);
        if (!declined) {
            EXPECT_EQ("D:\\Pictavera\\Setup.exe", windows.starts[1].file);
        }
        ExpectTidy(windows);
    }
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

// Short names switched off on the launcher's volume (any volume but the system
// one on recent Windows, every exFAT stick), or a short path that is not exact
// either: the installer beside the launcher is started through the wide
// services, never its look-alike; a registered copy still gets the command
// string with the exact drive.
TEST(RunLauncher, LauncherWithNoAnsiFormStartsTheInstallerAsWindowsHoldsIt)
{
    struct Case {
        std::wstring ownPath;
        std::wstring shortPath;  // empty: none
        std::string installerFolder;
        std::string parameters;
    };
    const Case cases[] = {
        {kOwnPath, L"", "D:\\Účty\\Pictavera\\", kCommandHead + "D:\\}"},
        {kOwnPath, L"D:\\ÚČTY~1\\LAUNCHER.EXE", "D:\\Účty\\Pictavera\\", kCommandHead + "D:\\}"},
        {L"\\\\server\\Účty\\launcher.exe", L"", "\\\\server\\Účty\\Pictavera\\", kCommandHead + "\\}"},
    };
    for (const Case& c : cases) {
        for (const bool beforeWindows7 : {false, true}) {
            SCOPED_TRACE(Utf8Of(c.ownPath) + " " + Utf8Of(c.shortPath) + (beforeWindows7 ? ", Windows XP" : ""));
            FakeWindows windows;
            windows.modulePathWide = c.ownPath;
            if (!c.shortPath.empty()) {
                windows.shortPaths[c.ownPath] = c.shortPath;
            }
            if (beforeWindows7) {
                windows.versionAnswers = {{156, {5, 1, 2600}}};
            }
            PlantLookAlikes(windows);
            windows.AddExecutable(windows.BestFitAnsi(L"\\\\server\\Účty\\Pictavera\\Setup.exe"),
                                  PackVersion(2, 0, 24, 0));
            EXPECT_EQ(0, RunAgainst(windows));
            if (beforeWindows7) {
                ExpectProcessStart(windows, "\"" + c.installerFolder + "Setup.exe\"");
            } else {
                ExpectWideShellStart(windows, c.installerFolder + "Setup.exe", c.parameters, c.installerFolder.c_str());
            }
            ExpectTidy(windows);
        }
        FakeWindows windows;
        windows.modulePathWide = c.ownPath;
        windows.AddInstallEntry("{8E1C}", kApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        EXPECT_EQ(0, RunAgainst(windows));
        ExpectShellStart(windows, kApp, c.parameters, nullptr);
    }
}

// A path longer in ANSI than in Windows: 100 Chinese characters take 300 bytes
// with UTF-8 as the ANSI code page, 70 katakana per folder 140 in code page
// 932. The installer beside such a launcher starts by the short path where
// Windows has one, else through the wide services.
TEST(RunLauncher, LauncherPathCutInAnsiButWholeInWindowsStartsTheInstallerBesideIt)
{
    const std::wstring chinese(100, L'\u4E2D');
    const std::wstring katakana(70, L'\u30BD');
    const std::wstring deep932 = L"D:\\" + katakana + L"\\" + katakana + L"\\";
    {
        FakeWindows windows;
        windows.ansiCodePage = 932;
        windows.modulePathWide = deep932 + L"launch.exe";
        windows.shortPaths[windows.modulePathWide] = L"D:\\30BD~1\\30BD~2\\LAUNCH.EXE";
        EXPECT_EQ(0, RunAgainst(windows));
        ExpectShellStart(windows, "D:\\30BD~1\\30BD~2\\Pictavera\\Setup.exe", kCommandHead + "D:\\}",
                         "D:\\30BD~1\\30BD~2\\Pictavera\\");
    }
    for (const bool beforeWindows7 : {false, true}) {
        FakeWindows windows;
        windows.ansiCodePage = CP_UTF8;
        windows.modulePathWide = L"D:\\" + chinese + L"\\launch.exe";
        if (beforeWindows7) {
            windows.versionAnswers = {{156, {6, 0, 6002}}};
        }
        const std::string folder = "D:\\" + Utf8Of(chinese) + "\\Pictavera\\";
        EXPECT_EQ(0, RunAgainst(windows));
        if (beforeWindows7) {
            ExpectProcessStart(windows, "\"" + folder + "Setup.exe\"");
        } else {
            ExpectWideShellStart(windows, folder + "Setup.exe", kCommandHead + "D:\\}", folder.c_str());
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

// With no ANSI form (no short names, or a short path not exact either), the
// copy is checked and started as Windows holds its path: the same gate, the
// same verdicts, and its look-alike is never even looked at.
TEST(RunLauncher, AppNameWithNoAnsiFormIsCheckedAndStartedAsWindowsHoldsIt)
{
    struct Case {
        const char* what;
        std::wstring shortPath;  // empty: none
        bool present;
        PackedVersion version;
        bool started;  // else the next entry is
    };
    const Case cases[] = {
        {"no short names, accepted", L"", true, PackVersion(2, 0, 24, 0), true},
        {"short path not exact, accepted", L"E:\\ČTY~1\\PICTAV~1.EXE", true, PackVersion(1, 5, 24, 504), true},
        {"no short names, rejected", L"", true, PackVersion(1, 5, 24, 503), false},
        {"no short names, missing", L"", false, PackVersion(2, 0, 24, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.AddInstallEntryWide("1-real", kAppPath);
        if (!c.shortPath.empty()) {
            windows.shortPaths[kAppPath] = c.shortPath;
        }
        if (c.present) {
            FakeFile& real = windows.wideFiles[kAppPath];
            real.resource = VersionResource::Valid;
            real.productVersionMS = c.version.ms;
            real.productVersionLS = c.version.ls;
        }
        windows.AddInstallEntry("2-next", kApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        PlantLookAlikes(windows);
        EXPECT_EQ(0, RunAgainst(windows));
        if (c.started) {
            ExpectWideShellStart(windows, Utf8Of(kAppPath), kCommandHead + "D:\\}", nullptr);
        } else {
            ExpectShellStart(windows, kApp, kCommandHead + "D:\\}", nullptr);
        }
        ExpectTidy(windows);
        const std::string lookAlike = windows.BestFitAnsi(kAppPath);
        EXPECT_EQ(0, std::count(windows.callSubjects.begin(), windows.callSubjects.end(), lookAlike));
    }
}

// Vista refuses every start but the shell's to a program that needs elevation,
// which an installer named Setup.exe is taken to need: the command-line start
// fails with ERROR_ELEVATION_REQUIRED and only then is the installer asked of
// the shell, once, with its path alone, as the command line had it. Any other
// refusal stands.
TEST(RunLauncher, CommandLineStartRefusedForElevationIsAskedOfTheShellOnce)
{
    struct Case {
        const char* what;
        std::wstring ownPath;
        UINT winExecResult;
        bool createProcessFails;
        DWORD refusal;
        Outcome outcome;
        // The shell's answer to the retry, and the reason it leaves.
        std::uintptr_t shellResult = 42;
        DWORD shellRefusal = 0;
    };
    const std::wstring exact = L"D:\\launcher.exe";
    const Outcome consent = Outcome::InstallerConsentAsked;
    const Outcome refused = Outcome::InstallerCommandLineRefused;
    const Outcome started = Outcome::InstallerStartedAsCommandLine;
    const Case cases[] = {
        {"WinExec refused for elevation", exact, 11, false, ERROR_ELEVATION_REQUIRED, consent},
        {"WinExec answering 0, for elevation", exact, 0, false, ERROR_ELEVATION_REQUIRED, consent},
        {"WinExec answering 31, for elevation", exact, 31, false, ERROR_ELEVATION_REQUIRED, consent},
        {"WinExec answering 32 (started), an earlier error left behind", exact, 32, false, ERROR_ELEVATION_REQUIRED,
         started},
        {"WinExec refused: file not found", exact, 2, false, ERROR_FILE_NOT_FOUND, refused},
        {"WinExec refused: access denied", exact, 5, false, ERROR_ACCESS_DENIED, refused},
        {"WinExec started it, an earlier error left behind", exact, 33, false, ERROR_ELEVATION_REQUIRED, started},
        {"CreateProcessW refused for elevation", kOwnPath, 33, true, ERROR_ELEVATION_REQUIRED, consent},
        {"CreateProcessW refused: file not found", kOwnPath, 33, true, ERROR_FILE_NOT_FOUND, refused},
        // The retry through the shell: the user says no, or the shell refuses.
        {"consent declined", exact, 11, false, ERROR_ELEVATION_REQUIRED, Outcome::InstallerDeclined, 5,
         ERROR_CANCELLED},
        {"consent declined through the wide services", kOwnPath, 33, true, ERROR_ELEVATION_REQUIRED,
         Outcome::InstallerDeclined, 5, ERROR_CANCELLED},
        {"the shell refusing the retry", exact, 11, false, ERROR_ELEVATION_REQUIRED, Outcome::InstallerShellRefused, 2,
         ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.modulePathWide = c.ownPath;
        windows.versionAnswers = {{156, {6, 0, 6002}}};
        windows.winExecResult = c.winExecResult;
        windows.createProcessFails = c.createProcessFails;
        windows.startRefusal = c.refusal;
        windows.shellExecuteResult = c.shellResult;
        windows.shellRefusal = c.shellRefusal;
        windows.lastError = c.refusal;  // what an earlier call may have left
        windows.LayOutDisc(DiscContents::Whole);
        std::vector<Finding> findings;
        const RunReport report = {&KeepFinding, &findings};
        EXPECT_EQ(0, RunLauncher(windows.Services(), windows.Module(), &report));
        // The installer's outcome is told last, with Windows' answer where it
        // is a refusal: the command line's for the consent asked, else the shell's.
        const bool wide = c.ownPath != exact;
        const bool retried = c.outcome != refused && c.outcome != started;
        const bool shellRefused = retried && c.outcome != consent;
        ASSERT_FALSE(findings.empty());
        const Finding& told = findings.back();
        EXPECT_EQ(c.outcome, told.outcome);
        const DWORD commandLineCode = wide ? 0 : c.winExecResult;
        EXPECT_EQ(c.outcome == started ? 0
                  : shellRefused       ? static_cast<DWORD>(c.shellResult)
                                       : commandLineCode,
                  told.code);
        EXPECT_EQ(c.outcome == started ? 0 : shellRefused ? c.shellRefusal : c.refusal, told.lastError);
        const std::string installer = wide ? "D:\\Účty\\Pictavera\\Setup.exe" : "D:\\Pictavera\\Setup.exe";
        ASSERT_EQ(retried ? 2u : 1u, windows.starts.size());
        if (wide) {
            ExpectProcessRequest(windows.starts[0], "\"" + installer + "\"");
        } else {
            EXPECT_EQ(StartRequest::Service::CommandLine, windows.starts[0].service);
            EXPECT_EQ(installer, windows.starts[0].file);
        }
        if (retried) {
            const StartRequest& retry = windows.starts[1];
            if (wide) {
                ExpectWideShellRequest(retry, installer, nullptr, nullptr);
            } else {
                EXPECT_EQ(StartRequest::Service::Shell, retry.service);
                EXPECT_FALSE(retry.wide);
                EXPECT_FALSE(retry.verbGiven);
                EXPECT_EQ(installer, retry.file);
                EXPECT_FALSE(retry.parametersGiven);
                EXPECT_FALSE(retry.directoryGiven);
                EXPECT_EQ(SW_SHOWNORMAL, retry.showCommand);
            }
        }
        // Windows' reason is asked for only after a refusal.
        const int refusals = (c.outcome == started ? 0 : 1) + (shellRefused ? 1 : 0);
        EXPECT_EQ(refusals, std::count(windows.calls.begin(), windows.calls.end(), "GetLastError"));
        ExpectTidy(windows);
    }
}

// On Windows 7 and later the installer goes through the shell: its refusal is
// told with the shell's answer, the user declining its consent prompt apart.
TEST(RunLauncher, InstallerTheShellRefusesIsToldWithWindowsAnswer)
{
    struct Case {
        std::uintptr_t shellResult;
        DWORD shellRefusal;
        Outcome outcome;
    };
    const Case cases[] = {
        {42, 0, Outcome::InstallerStartedThroughShell},
        {33, 0, Outcome::InstallerStartedThroughShell},
        {32, ERROR_FILE_NOT_FOUND, Outcome::InstallerShellRefused},
        {2, ERROR_FILE_NOT_FOUND, Outcome::InstallerShellRefused},
        {5, ERROR_CANCELLED, Outcome::InstallerDeclined},
        {5, ERROR_ACCESS_DENIED, Outcome::InstallerShellRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellResult);
        FakeWindows windows;
        windows.shellExecuteResult = c.shellResult;
        windows.shellRefusal = c.shellRefusal;
        windows.LayOutDisc(DiscContents::Whole);
        std::vector<Finding> findings;
        const RunReport report = {&KeepFinding, &findings};
        EXPECT_EQ(0, RunLauncher(windows.Services(), windows.Module(), &report));
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(c.outcome, findings.back().outcome);
        const bool started = c.outcome == Outcome::InstallerStartedThroughShell;
        EXPECT_EQ(started ? 0 : c.shellResult, findings.back().code);
        EXPECT_EQ(c.shellRefusal, findings.back().lastError);
        EXPECT_EQ(1u, windows.starts.size());
        ExpectTidy(windows);
    }
}

}  // namespace
