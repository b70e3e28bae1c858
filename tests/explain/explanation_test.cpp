#include "explain/text/explanation.h"
#include "explain/run/explain_run.h"
#include "explain/run/module_path.h"
#include "launcher/run_launcher.h"

#include "tests/support/expect_start.h"
#include "tests/support/explained.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kApp[] = "C:\\Program Files\\Pictavera\\Pictavera.exe";

using Setup = std::function<void(FakeWindows&)>;

void InstallEntryFor(FakeWindows& w, PackedVersion product)
{
    w.AddInstallEntry("{8E1C}", kApp);
    w.AddExecutable(kApp, product);
}

// Under code page 1252 č has only a look-alike, c.
const std::wstring kAppNotInCodePage = L"E:\\Účty\\Pictavera.exe";
const std::wstring kOwnPathNotInCodePage = L"D:\\Účty\\launcher.exe";

void ShortPathFor(FakeWindows& w, PackedVersion product)
{
    w.AddInstallEntryWide("{8E1C}", kAppNotInCodePage);
    w.shortPaths[kAppNotInCodePage] = L"E:\\UCTY~1\\PICTAV~1.EXE";
    w.AddExecutable("E:\\UCTY~1\\PICTAV~1.EXE", product);
}

// The verdict block of an explanation, checked against the start request the
// launcher itself makes on an identical machine.
struct Agreement {
    const char* what;
    Setup setup;
    std::vector<std::string> verdict;
    DiscContents disc = DiscContents::Whole;
};

std::vector<std::string> VerdictBlock(const std::string& text)
{
    std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Would start:", 0) == 0) {
            return {lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()};
        }
    }
    return {};
}

// What the launcher itself starts on the same machine: Windows starts nothing
// for a request whose program is not there, nor when there is no launcher.
std::vector<std::string> VerdictOfLauncher(const Setup& setup, DiscContents disc)
{
    FakeWindows windows;
    setup(windows);
    windows.LayOutDisc(disc);
    if (disc == DiscContents::NoLauncher) {
        return {"Would start:     nothing"};
    }
    RunLauncher(windows.Services(), windows.Module());
    if (windows.starts.empty()) {
        return {"Would start:     nothing"};
    }
    const StartRequest& start = windows.starts[0];
    const bool shell = start.service == StartRequest::Service::Shell;
    std::string program = start.file;
    if (!shell && program.size() >= 2 && program.front() == '"' && program.back() == '"') {
        program = program.substr(1, program.size() - 2);
    }
    // A wide start names its program as Windows holds it (UTF-8 in the log),
    // which the explanation shows as it is; an ANSI one is read in the code page.
    const auto shown = [&](const std::string& text) { return start.wide ? text : Utf8Of(windows.ReadAnsi(text)); };
    // What Windows would not start (no such file, or no program it runs) starts nothing.
    const FakeFile* file = start.wide ? windows.FindWide(WideOfUtf8(program)) : nullptr;
    if (!start.wide && windows.files.count(program) != 0) {
        file = &windows.files.at(program);
    }
    if (file == nullptr || !file->runs) {
        return {"Would start:     nothing"};
    }
    return {"Would start:     " + shown(program),
            std::string("How:             ") + (shell ? "through the shell" : "as a command line"),
            "Parameters:      " + (start.parameters.empty() ? std::string("(none)") : shown(start.parameters)),
            "Working folder:  " + (start.directory.empty() ? std::string("(not set)") : shown(start.directory))};
}

TEST(Explanation, EndsWithWhatTheLauncherItselfStarts)
{
    const std::string head = kCommandHead;
    const Agreement cases[] = {
        {"nothing installed, Windows 7",
         [](FakeWindows&) {},
         {"Would start:     D:\\Pictavera\\Setup.exe", "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  D:\\Pictavera\\"}},
        {"Vista, folder with a blank",
         [](FakeWindows& w) {
             w.modulePath = "E:\\my disc\\start.exe";
             w.versionAnswers = {{156, {6, 0, 6002}}};
         },
         {"Would start:     E:\\my disc\\Pictavera\\Setup.exe", "How:             as a command line",
          "Parameters:      (none)", "Working folder:  (not set)"}},
        {"registered copy",
         [](FakeWindows& w) { InstallEntryFor(w, PackVersion(1, 5, 24, 504)); },
         {std::string("Would start:     ") + kApp, "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  (not set)"}},
        {"rejected copy, then the installer",
         [](FakeWindows& w) { InstallEntryFor(w, PackVersion(2, 0, 25, 0)); },
         {"Would start:     D:\\Pictavera\\Setup.exe", "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  D:\\Pictavera\\"}},
        {"an installer built for another processor",
         [](FakeWindows& w) { w.files["D:\\Pictavera\\Setup.exe"].runs = false; },
         {"Would start:     nothing",
          "Reason:          D:\\Pictavera\\Setup.exe: refused by Windows through the shell (not a program for this "
          "Windows, code 193, answer 11)"},
         DiscContents::NoInstaller},
        {"no own path",
         [](FakeWindows& w) { w.modulePath = ""; },
         {"Would start:     Pictavera\\Setup.exe", "How:             through the shell", "Parameters:      (none)",
          "Working folder:  Pictavera\\"}},
        {"own path cut short",
         [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(300, 'a') + "\\l.exe"; },
         {"Would start:     nothing",
          "Reason:          the launcher's own path gave no folder to look for it in (see the launcher's path "
          "above)"}},
        {"own path the code page cannot write, with a short path",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.shortPaths[kOwnPathNotInCodePage] = L"D:\\UCTY~1\\LAUNCHER.EXE";
         },
         {"Would start:     D:\\UCTY~1\\Pictavera\\Setup.exe", "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  D:\\UCTY~1\\Pictavera\\"}},
        {"own path the code page cannot write, without a short path: through the shell, as Windows holds it",
         [](FakeWindows& w) { w.modulePathWide = kOwnPathNotInCodePage; },
         {"Would start:     D:\\\xC3\x9A\xC4\x8Dty\\Pictavera\\Setup.exe", "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  D:\\\xC3\x9A\xC4\x8Dty\\Pictavera\\"}},
        {"own path the code page cannot write, without a short path, Vista: a command line as Windows holds it",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.versionAnswers = {{156, {6, 0, 6002}}};
         },
         {"Would start:     D:\\\xC3\x9A\xC4\x8Dty\\Pictavera\\Setup.exe", "How:             as a command line",
          "Parameters:      (none)", "Working folder:  (not set)"}},
        {"own path in Cyrillic on a volume without short names",
         [](FakeWindows& w) { w.modulePathWide = L"D:\\\u0414\u0438\u0441\u043a\\launcher.exe"; },
         {"Would start:     D:\\\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\\Pictavera\\Setup.exe",
          "How:             through the shell", "Parameters:      " + head + "D:\\}",
          "Working folder:  D:\\\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\\Pictavera\\"}},
        {"own path without a short path, installer missing",
         [](FakeWindows& w) { w.modulePathWide = kOwnPathNotInCodePage; },
         {"Would start:     nothing",
          "Reason:          D:\\\xC3\x9A\xC4\x8Dty\\Pictavera\\Setup.exe: refused by Windows through the shell (the "
          "folder does not exist, code 3)"},
         DiscContents::NoInstaller},
        {"no launcher at an own path without a short path",
         [](FakeWindows& w) { w.modulePathWide = kOwnPathNotInCodePage; },
         {"Would start:     nothing", "Reason:          there is no launcher at D:\\\xC3\x9A\xC4\x8Dty\\launcher.exe"},
         DiscContents::NoLauncher},
        {"registered copy as Windows holds it",
         [](FakeWindows& w) {
             w.AddInstallEntryWide("{8E1C}", kAppNotInCodePage);
             FakeFile& file = w.wideFiles[kAppNotInCodePage];
             const PackedVersion version = PackVersion(1, 5, 24, 504);
             file.resource = VersionResource::Valid;
             file.productVersionMS = version.ms;
             file.productVersionLS = version.ls;
         },
         {"Would start:     E:\\\xC3\x9A\xC4\x8Dty\\Pictavera.exe", "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  (not set)"}},
        {"registered copy through its short path",
         [](FakeWindows& w) { ShortPathFor(w, PackVersion(1, 5, 24, 504)); },
         {"Would start:     E:\\UCTY~1\\PICTAV~1.EXE", "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  (not set)"}},
        {"installer path too long",
         [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(240, 'a') + "\\l.exe"; },
         {"Would start:     nothing", "Reason:          the installer's path would not fit 259 bytes"}},
        {"installer missing, through the shell",
         [](FakeWindows&) {},
         {"Would start:     nothing",
          "Reason:          D:\\Pictavera\\Setup.exe: refused by Windows through the shell (the folder does not "
          "exist, code 3)"},
         DiscContents::NoInstaller},
        {"installer missing, as a command line from a folder with a blank",
         [](FakeWindows& w) {
             w.modulePath = "E:\\my disc\\start.exe";
             w.versionAnswers = {{156, {5, 1, 2600}}};
         },
         {"Would start:     nothing",
          "Reason:          E:\\my disc\\Pictavera\\Setup.exe: refused by Windows as a command line (the folder "
          "does not exist, code 3); only a refusal for elevation is met with a second start"},
         DiscContents::NoInstaller},
        {"installer missing, a registered copy is started all the same",
         [](FakeWindows& w) { InstallEntryFor(w, PackVersion(1, 5, 24, 504)); },
         {std::string("Would start:     ") + kApp, "How:             through the shell",
          "Parameters:      " + head + "D:\\}", "Working folder:  (not set)"},
         DiscContents::NoInstaller},
        {"no launcher at its path",
         [](FakeWindows& w) { InstallEntryFor(w, PackVersion(2, 0, 24, 0)); },
         {"Would start:     nothing", "Reason:          there is no launcher at D:\\launcher.exe"},
         DiscContents::NoLauncher},
        {"a folder at the launcher's path",
         [](FakeWindows& w) { w.files["D:\\launcher.exe"].attributes = FILE_ATTRIBUTE_DIRECTORY; },
         {"Would start:     nothing", "Reason:          there is a folder, not the launcher, at D:\\launcher.exe"},
         DiscContents::NoLauncher},
    };
    for (const Agreement& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> launcher = VerdictOfLauncher(c.setup, c.disc);
        FakeWindows windows;
        c.setup(windows);
        const std::vector<std::string> block = VerdictBlock(Explain(windows, c.disc));
        EXPECT_EQ(c.verdict, block);
        ASSERT_LE(launcher.size(), block.size());
        EXPECT_EQ(launcher, std::vector<std::string>(block.begin(),
                                                     block.begin() + static_cast<std::ptrdiff_t>(launcher.size())));
    }
}

struct LineCase {
    const char* what;
    Setup setup;
    const char* label;
    std::string value;
    DiscContents disc = DiscContents::Whole;
};

TEST(Explanation, ExplainsTheMachine)
{
    const LineCase cases[] = {
        {"Windows 7", [](FakeWindows&) {}, "Windows version:", "6.1 build 7601"},
        {"Windows 7 gate", [](FakeWindows&) {},
         "Installer start:", "through the shell, since 6.1 build 7601 is Windows 7 or later"},
        {"Vista gate",
         [](FakeWindows& w) {
             w.versionAnswers = {{156, {6, 0, 6002}}};
         },
         "Installer start:",
         "as a command line, since 6.0 build 6002 is older than Windows 7 (the shell would be used with major "
         "version 7 or more, or as e.g. 6.1 build 7000)"},
        {"pre-release Windows 7",
         [](FakeWindows& w) {
             w.versionAnswers = {{148, {6, 1, 6999}}};
         },
         "Installer start:",
         "as a command line, since 6.1 build 6999 is older than Windows 7 (the shell would be used with major "
         "version 7 or more, or with build 7000 or more)"},
        {"version refused", [](FakeWindows& w) { w.versionAnswers.clear(); },
         "Windows version:", "not reported: Windows refused both version requests"},
        {"version refused, way", [](FakeWindows& w) { w.versionAnswers.clear(); },
         "Installer start:", "as a command line, since the version is unknown"},
        {"version not needed by the run", [](FakeWindows& w) { InstallEntryFor(w, PackVersion(2, 0, 24, 0)); },
         "Windows version:", "not asked: the run did not come to the installer"},
        {"single-byte code page", [](FakeWindows&) {}, "ANSI code page:", "1252, single-byte"},
        {"Japanese code page", [](FakeWindows& w) { w.ansiCodePage = 932; },
         "ANSI code page:", "932, double-byte: lead bytes 0x81-0x9F, 0xE0-0xFC"},
        {"lead bytes up to the last byte value",
         [](FakeWindows& w) {
             w.ansiCodePage = 57999;
             CPINFO info = {};
             info.MaxCharSize = 2;
             info.LeadByte[0] = 0x81;
             info.LeadByte[1] = 0xFF;
             w.codePages[57999] = info;
         },
         "ANSI code page:", "57999, double-byte: lead bytes 0x81-0xFF"},
        {"code page from GetCPInfo", [](FakeWindows& w) { w.ansiCodePage = 20932; },
         "ANSI code page:", "20932, double-byte: lead bytes 0x8E, 0xA1-0xFE"},
        {"folder on a disc", [](FakeWindows& w) { w.modulePath = "E:\\Disk1\\Tools\\launch.exe"; },
         "Folder:", "\\Disk1\\Tools\\"},
        {"drive", [](FakeWindows& w) { w.modulePath = "E:\\Disk1\\Tools\\launch.exe"; }, "Drive:", "E:"},
        {"command string", [](FakeWindows& w) { w.modulePath = "E:\\Disk1\\Tools\\launch.exe"; },
         "Command string:", "-runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {E:\\}"},
        {"network share", [](FakeWindows& w) { w.modulePath = "\\\\server\\share\\launch.exe"; }, "Drive:", "(none)"},
        {"no own path", [](FakeWindows& w) { w.modulePath = ""; }, "Launcher path:",
         "none: Windows gave the launcher no path of its own, so drive, folder and command string stay empty: the "
         "installer is looked for at the relative path Pictavera\\Setup.exe, and a registered copy gets an empty "
         "command string"},
        {"cut path, folder", [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(300, 'a') + "\\l.exe"; },
         "Folder:", "(unknown: the path was cut short)"},
        {"cut path like Windows XP",
         [](FakeWindows& w) {
             w.modulePath = "D:\\" + std::string(300, 'a') + "\\l.exe";
             w.cutsPathLikeWindowsXp = true;
         },
         "Written as:",
         "cut short: the path does not fit 259 bytes and Windows gave only its start; the folder that start names is "
         "not the launcher's, so no installer is started from it, while a registered copy still gets the drive root"},
        {"no entries without an application key", [](FakeWindows&) {}, "Enumeration:", "(missing)"},
        {"a launcher without a folder", [](FakeWindows& w) { w.modulePath = "launch.exe"; }, "Folder:", "(none)"},
        {"the launcher's path cut as Windows XP cuts it",
         [](FakeWindows& w) {
             w.modulePath = "D:\\" + std::string(300, 'a') + "\\l.exe";
             w.cutsPathLikeWindowsXp = true;
         },
         "Launcher path:", "D:\\" + std::string(257, 'a')},
        {"the launcher's path not given as Windows holds it",
         [](FakeWindows& w) {
             w.failingService = "GetModuleFileNameW";
             w.failingOccurrence = -1;
         },
         "Launcher path:", "D:\\launcher.exe"},
        {"no application key", [](FakeWindows&) {}, "Application key:",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera (32-bit view; regedit on 64-bit Windows shows it as "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmora\\Pictavera): cannot be opened (not found, code 2); no "
         "installed copy is looked for"},
        {"application key", [](FakeWindows& w) { w.Key(kApplicationKeyPath); }, "Application key:",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera (32-bit view; regedit on 64-bit Windows shows it as "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmora\\Pictavera): opened"},
        {"entry only in the 64-bit view", [](FakeWindows& w) { w.Key(std::string(kApplicationKeyPath), false); },
         "Application key:",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera (32-bit view; regedit on 64-bit Windows shows it as "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmora\\Pictavera): cannot be opened (not found, code 2); no "
         "installed copy is looked for"},
        {"no entries", [](FakeWindows& w) { w.Key(kApplicationKeyPath); },
         "Enumeration:", "ended at index 0 (no more entries, code 259)"},
        {"enumeration error",
         [](FakeWindows& w) {
             w.AddInstallEntry("1", kApp);
             w.AddInstallEntry("2", kApp);
             w.Key(kApplicationKeyPath).enumerationFailsAt = 1;
         },
         "Enumeration:", "ended at index 1 (access denied, code 5)"},
        {"stopped by a start",
         [](FakeWindows& w) {
             InstallEntryFor(w, PackVersion(2, 0, 24, 0));
             w.AddInstallEntry("later", kApp);
         },
         "Enumeration:", "stopped after the entry above; later entries are not visited"},
        {"installer not needed", [](FakeWindows& w) { InstallEntryFor(w, PackVersion(2, 0, 24, 0)); },
         "Installer:", "not looked for: a registered copy ended the run"},
        {"command line quoted",
         [](FakeWindows& w) {
             w.modulePath = "E:\\my disc\\start.exe";
             w.versionAnswers = {{156, {5, 1, 2600}}};
         },
         "Command line:", "\"E:\\my disc\\Pictavera\\Setup.exe\""},
        {"AppName with a control byte, not a plain string",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_EXPAND_SZ, std::string("C:\\a\x01.exe\0", 10)};
         },
         "  AppName:", "\"C:\\a\\x01.exe\" (REG_EXPAND_SZ: the launcher does not expand its %...% references)"},
        {"entry name", [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", kApp); }, "Entry 0:", "\"{8E1C}\""},
        // The real name, not the look-alike the ANSI interface gives (D:\\\xDActy\\launcher.exe).
        {"own path the code page cannot write", [](FakeWindows& w) { w.modulePathWide = kOwnPathNotInCodePage; },
         "Launcher path:", "D:\\\xC3\x9A\xC4\x8Dty\\launcher.exe"},
        {"own path through its short path",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.shortPaths[kOwnPathNotInCodePage] = L"D:\\UCTY~1\\LAUNCHER.EXE";
         },
         "Written as:",
         "its short path D:\\UCTY~1\\LAUNCHER.EXE, since code page 1252 cannot write the full path exactly in 259 "
         "bytes"},
        {"own path on a share without short names, its folder",
         [](FakeWindows& w) { w.modulePathWide = L"\\\\server\\Účty\\launcher.exe"; },
         "Folder:", "\\\\server\\\xC3\x9A\xC4\x8Dty\\"},
        {"own path on a share without short names, its drive",
         [](FakeWindows& w) { w.modulePathWide = L"\\\\server\\Účty\\launcher.exe"; }, "Drive:", "(none)"},
        {"own path not given as Windows holds it",
         [](FakeWindows& w) {
             w.failingService = "GetModuleFileNameW";
             w.failingOccurrence = -1;
         },
         "Written as:",
         "nothing: Windows did not give the path as it holds it, so whether code page 1252 writes it exactly is "
         "unknown; no installer is started from a look-alike of it, while a registered copy still gets the command "
         "string below"},
        {"folder of an own path not given as Windows holds it",
         [](FakeWindows& w) {
             w.failingService = "GetModuleFileNameW";
             w.failingOccurrence = -1;
         },
         "Folder:", "(unknown: no form of the path can be used)"},
        {"exact own path: its route named", [](FakeWindows&) {},
         "Written as:", "the path itself, which code page 1252 writes exactly"},
        {"AppName the code page cannot write", [](FakeWindows& w) { ShortPathFor(w, PackVersion(2, 0, 24, 0)); },
         "  AppName:", "\"E:\\\xC3\x9A\xC4\x8Dty\\Pictavera.exe\""},
        {"AppName through its short path", [](FakeWindows& w) { ShortPathFor(w, PackVersion(2, 0, 24, 0)); },
         "  Written as:", "its short path E:\\UCTY~1\\PICTAV~1.EXE, since code page 1252 cannot write AppName exactly"},
        {"AppName shown with every character the code page lacks",
         [](FakeWindows& w) { w.AddInstallEntryWide("{8E1C}", L"E:\\Диск\\x.exe"); },
         "  AppName:", "\"E:\\\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA\\x.exe\""},
        {"installer not started", [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(300, 'a') + "\\l.exe"; },
         "Installer:",
         "not started: the launcher's own path gave no folder to look for it in (see the launcher's path above)"},
        {"installer there", [](FakeWindows&) {}, "Installer:", "D:\\Pictavera\\Setup.exe, started through the shell"},
        {"installer not there", [](FakeWindows&) {}, "Installer:",
         "D:\\Pictavera\\Setup.exe (not found), refused by Windows through the shell (the folder does not exist, "
         "code 3)",
         DiscContents::NoInstaller},
        {"installer not there, command line",
         [](FakeWindows& w) {
             w.versionAnswers = {{156, {5, 1, 2600}}};
         },
         "Installer:",
         "D:\\Pictavera\\Setup.exe (not found), refused by Windows as a command line (the folder does not exist, "
         "code 3); only a refusal for elevation is met with a second start",
         DiscContents::NoInstaller},
        {"launcher there", [](FakeWindows&) {}, "Launcher file:", "(missing)"},
        {"launcher not there", [](FakeWindows&) {}, "Launcher file:",
         "not found: no launcher is there, so nothing starts; below is what a launcher there would do",
         DiscContents::NoLauncher},
        {"a folder where the launcher should be",
         [](FakeWindows& w) { w.files["D:\\launcher.exe"].attributes = FILE_ATTRIBUTE_DIRECTORY; },
         "Launcher file:", "a folder, not the launcher, so nothing starts; below is what a launcher there would do",
         DiscContents::NoLauncher},
        // Named as Windows holds it, not by the look-alike the ANSI interface gives.
        {"a folder where the launcher should be, in a folder the code page cannot write",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.shortPaths[kOwnPathNotInCodePage] = L"D:\\UCTY~1\\LAUNCHER.EXE";
             w.files["D:\\UCTY~1\\LAUNCHER.EXE"].attributes = FILE_ATTRIBUTE_DIRECTORY;
         },
         "Reason:", "there is a folder, not the launcher, at D:\\\xC3\x9A\xC4\x8Dty\\launcher.exe",
         DiscContents::NoLauncher},
        // A cut path names another file: whether that one is there says nothing.
        {"cut path is not checked", [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(300, 'a') + "\\l.exe"; },
         "Launcher file:", "(missing)", DiscContents::NoLauncher},
        {"AppName too long", [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", std::string(299, 'a')); },
         "  AppName:", "too long: 300 bytes, more than the 260 that a path may take"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        const std::string text = Explain(windows, c.disc);
        EXPECT_EQ(c.value, ValueOf(text, c.label)) << text;
    }
}

TEST(Explanation, ShowsTheOrderOfASupportPersonsQuestions)
{
    FakeWindows windows;
    InstallEntryFor(windows, PackVersion(2, 0, 25, 0));
    const std::string text = Explain(windows);
    const char* order[] = {"Windows version:", "Installer start:", "ANSI code page:",  "Launcher path:", "Drive:",
                           "Folder:",          "Command string:",  "Application key:", "Entry 0:",       "  AppName:",
                           "  Verdict:",       "Enumeration:",     "Installer:",       "Would start:",   "How:",
                           "Parameters:",      "Working folder:"};
    std::size_t at = 0;
    for (const char* label : order) {
        const std::size_t found = text.find(std::string("\n") + label, at);
        ASSERT_NE(std::string::npos, found) << label << " missing or out of order in\n" << text;
        at = found + 1;
    }
    const std::string last = "Working folder:  D:\\Pictavera\\\n";
    EXPECT_EQ(last, text.substr(text.size() - last.size()));
}

TEST(Explanation, KeepsTheFirstEntriesAndTheOneStartedOnAMachineWithMany)
{
    FakeWindows windows;
    for (int i = 0; i < 99; ++i) {
        windows.AddInstallEntry("missing " + std::to_string(i), "C:\\missing.exe");
    }
    InstallEntryFor(windows, PackVersion(2, 0, 24, 0));
    const std::string text = Explain(windows);
    EXPECT_NE(std::string::npos, text.find("Entry 62:        \"missing 62\"\n"));
    EXPECT_EQ(std::string::npos, text.find("\"missing 63\""));
    EXPECT_NE(std::string::npos, text.find("...              36 more entries visited and passed over, not shown\n"
                                           "Entry 99:        \"{8E1C}\"\n"
                                           "  AppName:       \"C:\\Program Files\\Pictavera\\Pictavera.exe\"\n"
                                           "  Written as:    the value itself, which code page 1252 writes exactly\n"
                                           "  Verdict:       started: its product version 2.0.24.0 is accepted\n"))
        << text;
    EXPECT_EQ(kApp, ValueOf(text, "Would start:"));
    // Nothing of an entry is kept or shown past the last slot: the start's
    // strings, kept beside the entries, are whole.
    EXPECT_EQ(kCommandHead + "D:\\}", ValueOf(text, "Parameters:"));
    EXPECT_EQ("(not set)", ValueOf(text, "Working folder:"));
}

}  // namespace

namespace {

// The lines of the first entry's block, from "Entry 0:" to its verdict.
std::vector<std::string> FirstEntry(const std::string& text)
{
    std::vector<std::string> block;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("Entry 0:", 0) == 0 || (!block.empty() && line.rfind("  ", 0) == 0)) {
            block.push_back(line);
        } else if (!block.empty()) {
            break;
        }
    }
    return block;
}

// Each entry shows what was read of it and nothing it did not come to.
TEST(Explanation, ShowsOfEachEntryWhatWasReadOfIt)
{
    struct Case {
        const char* what;
        std::function<void(FakeWindows&)> setup;
        std::vector<std::string> block;
    };
    const Case cases[] = {
        {"an entry that cannot be opened",
         [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", kApp).openFails = true; },
         {"Entry 0:         \"{8E1C}\"",
          "  Verdict:       passed over: the entry cannot be opened (access denied, code 5)"}},
        {"a value stored without its terminator shows its bytes, no more",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_SZ, "C:\\a.exe"};
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       \"C:\\a.exe\"",
          "  Written as:    the value itself, which code page 1252 writes exactly",
          "  Verdict:       passed over: no file is at that path"}},
        {"a query refused after writing shows nothing of the value",
         [](FakeWindows& w) {
             FakeKey& entry = w.AddInstallEntry("{8E1C}", kApp);
             entry.queryFailsAfterWriting = true;
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       not read",
          "  Verdict:       passed over: AppName cannot be read (access denied, code 5)"}},
        {"a number",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_DWORD, std::string("\x41\0\0\0", 4)};
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       a number, 65 (REG_DWORD), not a path",
          "  Written as:    as stored: it is not a string value, so it is not converted",
          "  Verdict:       passed over: no file is at that path"}},
        {"a number of four bytes, lowest first",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_DWORD, std::string("\x01\x02\x03\x84", 4)};
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       a number, 2214789633 (REG_DWORD), not a path",
          "  Written as:    as stored: it is not a string value, so it is not converted",
          "  Verdict:       passed over: no file is at that path"}},
        {"a number stored with more bytes than a DWORD takes",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_DWORD, std::string("\x41\0\0\0\x07\x09", 6)};
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       a number, 65 (REG_DWORD), not a path",
          "  Written as:    as stored: it is not a string value, so it is not converted",
          "  Verdict:       passed over: no file is at that path"}},
        {"strings of a multi-string value",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_MULTI_SZ, std::string("C:\\a.exe\0b\0\0", 12)};
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       \"C:\\a.exe\" (REG_MULTI_SZ)",
          "  Written as:    the value itself, which code page 1252 writes exactly",
          "  Verdict:       passed over: no file is at that path"}},
        {"one byte of another type",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_BINARY, "A"};
         },
         {"Entry 0:         \"{8E1C}\"", "  AppName:       \"A\" (REG_BINARY, not a string: used as stored)",
          "  Written as:    as stored: it is not a string value, so it is not converted",
          "  Verdict:       passed over: no file is at that path"}},
        {"the first type with no name of its own",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {8, std::string(kApp) + '\0'};
         },
         {"Entry 0:         \"{8E1C}\"",
          std::string("  AppName:       \"") + kApp + "\" (type 8, not a string: used as stored)",
          "  Written as:    as stored: it is not a string value, so it is not converted",
          "  Verdict:       passed over: no file is at that path"}},
        {"a value of an unknown type",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {42, std::string(kApp) + '\0'};
         },
         {"Entry 0:         \"{8E1C}\"",
          std::string("  AppName:       \"") + kApp + "\" (type 42, not a string: used as stored)",
          "  Written as:    as stored: it is not a string value, so it is not converted",
          "  Verdict:       passed over: no file is at that path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        const std::string text = Explain(windows);
        EXPECT_EQ(c.block, FirstEntry(text)) << text;
    }
}

// Past the kept entries, each entry visited takes the last place afresh:
// nothing of the one before it shows.
TEST(Explanation, AnEntryInTheLastPlaceShowsNothingOfTheOneBefore)
{
    FakeWindows windows;
    for (int i = 0; i < 80; ++i) {
        windows.AddInstallEntry("e" + std::to_string(i), "").values["AppName"] = {REG_BINARY, "C:\\x"};
    }
    windows.AddInstallEntry("last", kApp).openFails = true;
    const std::string text = Explain(windows);
    const std::string last =
        "Entry 80:        \"last\"\n"
        "  Verdict:       passed over: the entry cannot be opened (access denied, code 5)\n"
        "Enumeration:     ended at index 81 (no more entries, code 259)\n";
    EXPECT_NE(std::string::npos, text.find(last)) << text;
}

}  // namespace

namespace {

// With exactly as many entries as are kept, every one is shown and none counted.
TEST(Explanation, ShowsEveryEntryWhenAllAreKept)
{
    FakeWindows windows;
    for (int i = 0; i < 64; ++i) {
        windows.AddInstallEntry("e" + std::to_string(i), "C:\\missing.exe");
    }
    const std::string text = Explain(windows);
    EXPECT_NE(std::string::npos, text.find("Entry 63:        \"e63\"\n")) << text;
    EXPECT_EQ("(missing)", ValueOf(text, "...")) << text;
}

// Whole explanations, line by line, as support reads them.
TEST(Explanation, ReadsAsAWhole)
{
    struct Case {
        const char* what;
        std::function<void(FakeWindows&)> setup;
        std::string text;
    };
    const std::string cut = "D:\\" + std::string(300, 'a') + "\\l.exe";
    // clang-format off
    const Case cases[] = {
        {"Vista, the launcher on a volume without short names",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.versionAnswers = {{156, {6, 0, 6002}}};
         },
         R"(Pictavera launcher: what it does on this machine, and why
In short:        Pictavera is not installed on this machine; the launcher starts the disc's installer.
What to do:      Let the installer run: it installs Pictavera.

Date:            2026-12-13 14:05 (this machine's clock)
Windows:         Windows 7 Service Pack 1, 32-bit
Language:        English (United States) (Windows' display language)
This program:    release 2.0.24.5
Launcher:        release 2.0.24.5

For the publisher and developers: the launcher's own run, its starts held back
Windows version: 6.0 build 6002
Installer start: as a command line, since 6.0 build 6002 is older than Windows 7 (the shell would be used with major version 7 or more, or as e.g. 6.1 build 7000)
ANSI code page:  1252, single-byte
Launcher path:   D:\Účty\launcher.exe
Written as:      the path as Windows holds it, through Windows' wide services, since code page 1252 cannot write it exactly in 259 bytes and Windows has no short path for it that it can; the installer beside it is started through those services too
Drive:           D:
Folder:          \Účty\
Command string:  -runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {D:\}
Application key: HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Velmora\Pictavera): cannot be opened (not found, code 2); no installed copy is looked for
Installer:       D:\Účty\Pictavera\Setup.exe, started as a command line; should Windows refuse it for want of elevation (code 740, as Vista does for an installer), the launcher asks the shell for it once more, which asks the user's consent
Command line:    "D:\Účty\Pictavera\Setup.exe"

Would start:     D:\Účty\Pictavera\Setup.exe
How:             as a command line
Parameters:      (none)
Working folder:  (not set)
)"},
        {"Windows 7, a registered copy on a volume without short names",
         [](FakeWindows& w) {
             w.AddInstallEntryWide("{8E1C}", kAppNotInCodePage);
             FakeFile& file = w.wideFiles[kAppNotInCodePage];
             const PackedVersion version = PackVersion(2, 0, 24, 0);
             file.resource = VersionResource::Valid;
             file.productVersionMS = version.ms;
             file.productVersionLS = version.ls;
         },
         R"(Pictavera launcher: what it does on this machine, and why
In short:        Pictavera 2.0.24.0 is installed in E:\Účty\Pictavera.exe; the launcher starts it.
What to do:      Nothing needs to change: double-clicking the launcher starts the installed Pictavera.

Date:            2026-12-13 14:05 (this machine's clock)
Windows:         Windows 7 Service Pack 1, 32-bit
Language:        English (United States) (Windows' display language)
This program:    release 2.0.24.5
Launcher:        release 2.0.24.5

For the publisher and developers: the launcher's own run, its starts held back
Windows version: not asked: the run did not come to the installer
ANSI code page:  1252, single-byte
Launcher path:   D:\launcher.exe
Written as:      the path itself, which code page 1252 writes exactly
Drive:           D:
Folder:          \
Command string:  -runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {D:\}
Application key: HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Velmora\Pictavera): opened
Entry 0:         "{8E1C}"
  AppName:       "E:\Účty\Pictavera.exe"
  Written as:    the value as Windows holds it, through Windows' wide services, since code page 1252 cannot write it exactly and Windows has no short path for the file that it can; the file is checked and started through those services
  Verdict:       started: its product version 2.0.24.0 is accepted
Enumeration:     stopped after the entry above; later entries are not visited
Installer:       not looked for: a registered copy ended the run

Would start:     E:\Účty\Pictavera.exe
How:             through the shell
Parameters:      -runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {D:\}
Working folder:  (not set)
)"},
        {"Windows XP, a folder with a blank",
         [](FakeWindows& w) {
             w.modulePath = "E:\\my disc\\start.exe";
             w.versionAnswers = {{156, {5, 1, 2600}}};
         },
         R"(Pictavera launcher: what it does on this machine, and why
In short:        Pictavera is not installed on this machine; the launcher starts the disc's installer.
What to do:      Let the installer run: it installs Pictavera.

Date:            2026-12-13 14:05 (this machine's clock)
Windows:         Windows 7 Service Pack 1, 32-bit
Language:        English (United States) (Windows' display language)
This program:    release 2.0.24.5
Launcher:        release 2.0.24.5

For the publisher and developers: the launcher's own run, its starts held back
Windows version: 5.1 build 2600
Installer start: as a command line, since 5.1 build 2600 is older than Windows 7 (the shell would be used with major version 7 or more, or as e.g. 6.1 build 7000)
ANSI code page:  1252, single-byte
Launcher path:   E:\my disc\start.exe
Written as:      the path itself, which code page 1252 writes exactly
Drive:           E:
Folder:          \my disc\
Command string:  -runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {E:\}
Application key: HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Velmora\Pictavera): cannot be opened (not found, code 2); no installed copy is looked for
Installer:       E:\my disc\Pictavera\Setup.exe, started as a command line; should Windows refuse it for want of elevation (code 740, as Vista does for an installer), the launcher asks the shell for it once more, which asks the user's consent
Command line:    "E:\my disc\Pictavera\Setup.exe"

Would start:     E:\my disc\Pictavera\Setup.exe
How:             as a command line
Parameters:      (none)
Working folder:  (not set)
)"},
        {"the launcher's path cut short", [cut](FakeWindows& w) { w.modulePath = cut; },
         std::string(R"(Pictavera launcher: what it does on this machine, and why
In short:        The launcher is in a folder whose path is too long for it to find the installer beside it, so nothing starts.
What to do:      Copy the whole disc or download to a folder with a short path, such as C:\Pictavera, and start launcher.exe there.

Date:            2026-12-13 14:05 (this machine's clock)
Windows:         Windows 7 Service Pack 1, 32-bit
Language:        English (United States) (Windows' display language)
This program:    release 2.0.24.5
Launcher:        release 2.0.24.5

For the publisher and developers: the launcher's own run, its starts held back
Windows version: not asked: the run did not come to the installer
ANSI code page:  1252, single-byte
Launcher path:   )" + cut.substr(0, 259) + R"(
Written as:      cut short: the path does not fit 259 bytes and Windows gave only its start; the folder that start names is not the launcher's, so no installer is started from it, while a registered copy still gets the drive root
Drive:           D:
Folder:          (unknown: the path was cut short)
Command string:  -runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {D:\}
Application key: HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Velmora\Pictavera): cannot be opened (not found, code 2); no installed copy is looked for
Installer:       not started: the launcher's own path gave no folder to look for it in (see the launcher's path above)

Would start:     nothing
Reason:          the launcher's own path gave no folder to look for it in (see the launcher's path above)
)")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        EXPECT_EQ(c.text, Explain(windows));
    }
}

// An installer path of 259 bytes with a blank is quoted into 261 and still named whole.
TEST(Explanation, NamesTheLongestQuotedCommandLineWhole)
{
    FakeWindows windows;
    const std::string folder = "E:\\my disc\\" + std::string(228, 'a') + "\\";
    windows.modulePath = folder + "l.exe";
    windows.versionAnswers = {{156, {5, 1, 2600}}};
    const std::string installer = folder + "Pictavera\\Setup.exe";
    ASSERT_EQ(259u, installer.size());
    const std::string text = Explain(windows);
    EXPECT_EQ(installer, ValueOf(text, "Would start:")) << text;
    EXPECT_EQ("\"" + installer + "\"", ValueOf(text, "Command line:"));
}

}  // namespace

namespace {

// Windows never refuses a held-back start, so a run explained never tells
// that the shell was asked for consent; the report of a run that did is put
// into words all the same.
TEST(Explanation, SaysTheShellWasAskedForConsentWhenARunTellsIt)
{
    FakeWindows windows;
    windows.versionAnswers = {{156, {6, 0, 6002}}};
    windows.LayOutDisc(DiscContents::Whole);
    auto run = std::make_unique<RunAccount>();
    ExplainRun(windows.Services(), FakePrograms(), windows.Module(), *run);
    ASSERT_EQ(Outcome::InstallerStartedAsCommandLine, run->installer);
    run->installer = Outcome::InstallerConsentAsked;
    run->installerCode = ERROR_ELEVATION_REQUIRED;
    std::string text;
    WriteExplanation(*run, ExampleMachine(),
                     TextSink{[](void* target, const char* bytes, std::size_t length) {
                                  static_cast<std::string*>(target)->append(bytes, length);
                              },
                              &text});
    EXPECT_EQ(
        "D:\\Pictavera\\Setup.exe, asked of the shell once more, which asks the user's consent: Windows refused the "
        "command line (elevation required, code 740), as Vista does for an installer",
        ValueOf(text, "Installer:"));
}

// The same for a registered copy whose start the user declined: the closing
// block says why nothing starts, with the copy's version and Windows' answer.
TEST(Explanation, SaysTheUserDeclinedARegisteredCopyWhenARunTellsIt)
{
    FakeWindows windows;
    InstallEntryFor(windows, PackVersion(2, 0, 24, 0));
    windows.LayOutDisc(DiscContents::Whole);
    auto run = std::make_unique<RunAccount>();
    ExplainRun(windows.Services(), FakePrograms(), windows.Module(), *run);
    EntryAccount& entry = run->entries[KeptEntrySlot(run->entriesVisited - 1)];
    ASSERT_EQ(Outcome::EntryStarted, entry.verdict);
    entry.verdict = Outcome::EntryDeclined;
    entry.code = 5;  // the shell's answer: access denied
    entry.lastError = ERROR_CANCELLED;
    std::string text;
    WriteExplanation(*run, ExampleMachine(),
                     TextSink{[](void* target, const char* bytes, std::size_t length) {
                                  static_cast<std::string*>(target)->append(bytes, length);
                              },
                              &text});
    EXPECT_EQ("nothing", ValueOf(text, "Would start:"));
    EXPECT_EQ(std::string(kApp) +
                  ": not started: its product version 2.0.24.0 is accepted, but the user declined Windows' request "
                  "for consent to start it (declined by the user, code 1223, answer 5); nothing more is started",
              ValueOf(text, "Reason:"));
}

// A PATH of 200 katakana takes 416 bytes in code page 932: the ANSI answer is
// cut, the wide one whole, and the run explained uses it as the launcher does.
TEST(Explanation, TakesAGivenPathLongerInAnsiThanInWindows)
{
    FakeWindows windows;
    windows.ansiCodePage = 932;
    const std::wstring path = L"D:\\" + std::wstring(200, L'\u30BD') + L"\\launcher.exe";
    windows.wideFiles[path] = FakeFile{};
    WindowsServices os = windows.Services();
    AnswerModulePathWith(os, path.c_str());
    auto run = std::make_unique<RunAccount>();
    ExplainRun(os, FakePrograms(), windows.Module(), *run);
    EXPECT_EQ(Outcome::OwnPathWide, run->ownPath);
    EXPECT_TRUE(run->launcherChecked);
    EXPECT_FALSE(IsMissing(run->launcherAttributes));
    EXPECT_EQ(Utf8Of(path.substr(0, path.rfind(L'\\') + 1)), Utf8Of(run->wideFolder));
}

}  // namespace
