#include "launcher/installer_launch.h"

#include "tests/support/expect_start.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Builds the context from `ownPath` and runs the installer stage alone.
void LaunchFrom(FakeWindows& windows, const std::string& ownPath)
{
    windows.modulePath = ownPath;
    const WindowsServices os = windows.Services();
    const LeadByteSet leadBytes = LeadBytesForAnsiCodePage(os);
    LaunchContext context = {};
    BuildLaunchContext(os, leadBytes, windows.Module(), context);
    LaunchInstaller(os, leadBytes, context);
}

struct PathCase {
    std::string ownPath;
    std::string installerPath;
    std::string installerFolder;
    std::string parameters;
};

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
        windows.versionAnswers = {{156, {6, 1, 7601}}};
        LaunchFrom(windows, c.ownPath);
        ExpectShellStart(windows, c.installerPath, c.parameters, c.installerFolder.c_str());
    }
}

TEST(LaunchInstaller, CommandLineStartBeforeWindows7IsThePathAlone)
{
    for (const PathCase& c : kPathCases) {
        FakeWindows windows;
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
        LaunchFrom(windows, "E:\\my" + blank + "disc\\start.exe");
        ExpectCommandLineStart(windows, "\"E:\\my" + blank + "disc\\Pictavera\\Setup.exe\"");
    }
}

TEST(LaunchInstaller, ShellStartWithABlankIsNotQuoted)
{
    // The shell takes the file as one argument; quotes would become part of it.
    FakeWindows windows;
    LaunchFrom(windows, "E:\\my disc\\start.exe");
    ExpectShellStart(windows, "E:\\my disc\\Pictavera\\Setup.exe", kCommandHead + "E:\\}", "E:\\my disc\\Pictavera\\");
}

TEST(LaunchInstaller, InstallerPathThatWouldNotFitStartsNothing)
{
    // drive 2 + folder + "Pictavera" 9 + "\Setup.exe" 10 + terminator 1 must be <= 260.
    struct Case {
        std::size_t folderLength;
        bool starts;
    };
    // From 251 bytes on, the folder cannot even take "Pictavera".
    for (const Case& c : {Case{238, true}, Case{239, false}, Case{250, false}, Case{252, false}, Case{255, false}}) {
        for (DWORD major : {5u, 6u}) {
            FakeWindows windows;
            windows.versionAnswers = {{156, {major, 1, 7601}}};
            const std::string folder = "\\" + std::string(c.folderLength - 2, 'f') + "\\";
            LaunchFrom(windows, "D:" + folder + "x");
            EXPECT_EQ(c.starts ? 1u : 0u, windows.starts.size()) << "folder of " << c.folderLength;
            if (c.starts) {
                EXPECT_EQ(259u, windows.starts[0].file.size());
            }
        }
    }
}

TEST(LaunchInstaller, CutOwnPathStartsNoInstaller)
{
    FakeWindows windows;
    windows.modulePath = "D:\\" + std::string(300, 'a') + "\\launch.exe";
    LaunchFrom(windows, windows.modulePath);
    EXPECT_TRUE(windows.starts.empty());
}

TEST(QuoteCommandLine, QuotesOnlyWhenThereIsABlankAndNeverOverflows)
{
    char target[16];
    QuoteCommandLine(target, sizeof target, "C:\\a\\Setup.exe");
    EXPECT_STREQ("C:\\a\\Setup.exe", target);
    QuoteCommandLine(target, sizeof target, "C:\\a b\\S.exe");
    EXPECT_STREQ("\"C:\\a b\\S.exe\"", target);
    QuoteCommandLine(target, sizeof target, "C:\\a b\\Setup.exe");  // 18 bytes quoted: too long
    EXPECT_STREQ("", target);
}

}  // namespace
