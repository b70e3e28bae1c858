/*
 * Tests the installer stage end to end against a fake Windows. Each case sets the launcher's own
 * path and the version the fake reports, builds the launch context and runs LaunchInstaller. It
 * then inspects the start requests the fake recorded. On the versions the shell gate accepts, the
 * installer is started through the shell with the command string and its own folder as working
 * folder. Otherwise it is started as a command line carrying only the path, quoted when it holds a
 * blank. An installer path that would not fit 260 bytes or characters, or an own path that was
 * cut, starts nothing.
 */
#include "launcher/installer_launch.h"

#include "tests/support/expect_start.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Builds the context from `ownPath` and runs the installer stage alone.
void LaunchFrom(FakeWindows& windows, const std::string& ownPath)
{
    windows.modulePath = ownPath;
    const WindowsServices os = windows.Services();
    // The same lead-byte set goes to both stages, so both read multibyte characters by the same
    // code page.
    const LeadByteSet leadBytes = LeadBytesForAnsiCodePage(os);
    LaunchContext context = {};
    BuildLaunchContext(os, leadBytes, windows.Module(), context);
    LaunchInstaller(os, leadBytes, context);
}

// One own path with what the start must carry: the installer's full path, the folder handed over
// as working folder on the shell route, and the shell parameters.
struct PathCase {
    std::string ownPath;
    std::string installerPath;
    std::string installerFolder;
    std::string parameters;
};

// The installer path is the own path's folder plus the installer subfolder and Setup.exe. The
// command string takes only a drive, or a bare backslash when there is none, as for the UNC share,
// and drive-relative D:start.exe still yields D:\. An empty own path gives a relative installer
// path and no parameters at all.
const PathCase kPathCases[] = {
    {"D:\\autorun.exe", "D:\\Pictavera\\Setup.exe", "D:\\Pictavera\\", kCommandHead + "D:\\}"},
    {"E:\\disc\\start.exe", "E:\\disc\\Pictavera\\Setup.exe", "E:\\disc\\Pictavera\\", kCommandHead + "E:\\}"},
    {"\\\\server\\share\\start.exe", "\\\\server\\share\\Pictavera\\Setup.exe", "\\\\server\\share\\Pictavera\\",
     kCommandHead + "\\}"},
    {"", "Pictavera\\Setup.exe", "Pictavera\\", ""},
    {"D:start.exe", "D:Pictavera\\Setup.exe", "D:Pictavera\\", kCommandHead + "D:\\}"},
};

TEST(LaunchInstaller, ShellStartOnWindows7PassesCommandStringAndFolder)
{
    for (const PathCase& c : kPathCases) {
        FakeWindows windows;
        // The fake answers the 156-byte record with 6.1.7601, which takes the shell route for
        // every path case.
        windows.versionAnswers = {{156, {6, 1, 7601}}};
        LaunchFrom(windows, c.ownPath);
        ExpectShellStart(windows, c.installerPath, c.parameters, c.installerFolder.c_str());
    }
}

TEST(LaunchInstaller, CommandLineStartBeforeWindows7IsThePathAlone)
{
    for (const PathCase& c : kPathCases) {
        FakeWindows windows;
        // 5.1.2600 on the 156-byte record selects the command-line route, where only the installer
        // path is passed.
        windows.versionAnswers = {{156, {5, 1, 2600}}};
        LaunchFrom(windows, c.ownPath);
        ExpectCommandLineStart(windows, c.installerPath);
    }
}

TEST(LaunchInstaller, WindowsVersionChoosesTheWayOfStarting)
{
    struct Case {
        std::map<DWORD, VersionAnswer> answers;
        bool shell;
    };
    // Keys are the record sizes the fake answers. An entry for 148 alone means the 156-byte
    // request is refused and the reader falls back to 148. With no entry both are refused and the
    // command line is chosen. 6.1 build 7000 is the first shell case, while 6.1.6999 and 6.0.7000
    // are not shell cases.
    const Case cases[] = {
        {{{156, {6, 1, 7000}}}, true},
        {{{156, {6, 1, 6999}}}, false},
        {{{156, {6, 0, 7000}}}, false},
        {{{156, {6, 2, 9200}}}, true},
        {{{156, {7, 0, 0}}}, true},
        {{{156, {5, 2, 7000}}}, false},
        {{{148, {6, 1, 7601}}}, true},  // extended record refused
        {{{148, {5, 0, 2195}}}, false},
        {{}, false},                                          // both refused
        {{{156, {6, 0, 6002}}, {148, {6, 1, 7601}}}, false},  // the first answer decides
    };
    for (const Case& c : cases) {
        FakeWindows windows;
        windows.versionAnswers = c.answers;
        LaunchFrom(windows, "D:\\autorun.exe");
        // Whichever route is chosen, exactly one start is requested.
        ASSERT_EQ(1u, windows.starts.size());
        EXPECT_EQ(c.shell ? StartRequest::Service::Shell : StartRequest::Service::CommandLine,
                  windows.starts[0].service);
    }
}

TEST(LaunchInstaller, CommandLineWithABlankIsQuoted)
{
    // Unquoted, Windows would try "E:\my.exe" with the argument "disc\Pictavera\Setup.exe".
    for (const std::string blank : {" ", "\t"}) {
        FakeWindows windows;
        windows.versionAnswers = {{156, {5, 1, 2600}}};
        // The blank sits inside the folder, so both a space and a tab must bring the quotes.
        LaunchFrom(windows, "E:\\my" + blank + "disc\\start.exe");
        ExpectCommandLineStart(windows, "\"E:\\my" + blank + "disc\\Pictavera\\Setup.exe\"");
    }
}

TEST(LaunchInstaller, ShellStartWithABlankIsNotQuoted)
{
    // The shell takes the file as one argument; quotes would become part of it.
    FakeWindows windows;
    // No version answers are set, and the fake's defaults lead to the shell route, as the
    // expectation shows.
    LaunchFrom(windows, "E:\\my disc\\start.exe");
    ExpectShellStart(windows, "E:\\my disc\\Pictavera\\Setup.exe", kCommandHead + "E:\\}", "E:\\my disc\\Pictavera\\");
}

TEST(LaunchInstaller, InstallerPathThatWouldNotFitStartsNothing)
{
    // drive 2 + folder + "Pictavera" 9 + "\Setup.exe" 10 + terminator 1 must be <= 260.
    struct Case {
        // Length of the folder including both of its backslashes.
        std::size_t folderLength;
        bool blank;
        bool starts;
    };
    // From 251 bytes on, the folder cannot even take "Pictavera". The longest
    // path with a blank is 261 bytes on the command line, with its quotes.
    const Case cases[] = {
        {238, false, true},  {238, true, true},   {239, false, false}, {239, true, false},
        {250, false, false}, {252, false, false}, {255, false, false},
    };
    for (const Case& c : cases) {
        // 6.1.7601 takes the shell route and 5.1.7601 the command line, so the limit is checked on
        // both.
        for (DWORD major : {5u, 6u}) {
            FakeWindows windows;
            windows.versionAnswers = {{156, {major, 1, 7601}}};
            // Backslash, folderLength - 2 letters, backslash: exactly folderLength bytes. At 238
            // the installer path is 2 + 238 + 19 = 259 bytes, and with the terminator it is 260,
            // which fits. At 239 it would need 261.
            std::string folder = "\\" + std::string(c.folderLength - 2, 'f') + "\\";
            if (c.blank) {
                // Swapping one letter for a blank keeps the length unchanged.
                folder[1] = ' ';
            }
            LaunchFrom(windows, "D:" + folder + "x");
            ASSERT_EQ(c.starts ? 1u : 0u, windows.starts.size()) << "folder of " << c.folderLength;
            if (c.starts) {
                const std::string path = "D:" + folder + "Pictavera\\Setup.exe";
                ASSERT_EQ(259u, path.size());
                // Only the command-line route quotes. Its 261-byte quoted form is still started,
                // so the limit applies to the path before quoting.
                const bool quoted = major == 5 && c.blank;
                EXPECT_EQ(quoted ? '"' + path + '"' : path, windows.starts[0].file);
            }
        }
    }
}

// On the wide route the limit is in characters: the folder as Windows holds
// it, "Pictavera\Setup.exe" and the terminator must fit 260. A launcher in a
// folder of 240 characters (the most: 240 + 19 + 1) gets its installer; in one
// of 241 nothing starts rather than a path Windows would cut.
TEST(LaunchInstaller, WideInstallerPathThatWouldNotFitStartsNothing)
{
    for (const std::size_t folderLength : {240u, 241u}) {
        for (const bool beforeWindows7 : {false, true}) {
            FakeWindows windows;
            if (beforeWindows7) {
                windows.versionAnswers = {{156, {6, 0, 6002}}};
            }
            // "D:\", a name the code page cannot write, "\": no short names on this volume.
            const std::wstring folder = L"D:\\" + std::wstring(folderLength - 4, L'\u010D') + L"\\";
            windows.modulePathWide = folder + L"x";
            windows.LayOutDisc(DiscContents::Whole);
            const WindowsServices os = windows.Services();
            const LeadByteSet leadBytes = LeadBytesForAnsiCodePage(os);
            LaunchContext context = {};
            BuildLaunchContext(os, leadBytes, windows.Module(), context);
            // The rest of the test only means something if the context took the wide route.
            ASSERT_EQ(Outcome::OwnPathWide, context.ownPath);
            Outcome told = Outcome::None;
            // The callback writes each finding's outcome into told, so told holds the last outcome
            // reported.
            const RunReport report = {
                [](void* listener, const Finding& finding) { *static_cast<Outcome*>(listener) = finding.outcome; },
                &told};
            LaunchInstaller(os, leadBytes, context, &report);
            const bool fits = folderLength == 240;
            EXPECT_EQ(!fits            ? Outcome::InstallerPathTooLong
                      : beforeWindows7 ? Outcome::InstallerStartedAsCommandLine
                                       : Outcome::InstallerStartedThroughShell,
                      told);
            ASSERT_EQ(fits ? 1u : 0u, windows.starts.size()) << "folder of " << folderLength;
            if (fits) {
                // The started file is compared in UTF-8. On the command-line route it arrives
                // quoted even though the folder holds no blank.
                const std::string path = Utf8Of(folder) + "Pictavera\\Setup.exe";
                EXPECT_EQ(beforeWindows7 ? '"' + path + '"' : path, windows.starts[0].file);
                // No process handle may be left open after the start.
                EXPECT_EQ(0, windows.openProcessHandles);
            }
        }
    }
}

TEST(LaunchInstaller, CutOwnPathStartsNoInstaller)
{
    FakeWindows windows;
    // The 300-letter folder makes the path far longer than 259 bytes, so the own path is cut.
    windows.modulePath = "D:\\" + std::string(300, 'a') + "\\launch.exe";
    LaunchFrom(windows, windows.modulePath);
    EXPECT_TRUE(windows.starts.empty());
}

}  // namespace
