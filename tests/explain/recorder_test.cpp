// The explanation's run starts nothing, and a held-back start answers as
// Windows would, so that what follows it is the launcher's own outcome.
#include "explain/run/explain_run.h"

#include "launcher/lead_bytes.h"
#include "tests/support/explained.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HeldCase {
    const char* what;
    std::function<void(FakeWindows&)> setup;
    DiscContents disc;
    Outcome installer;
    DWORD code;
    DWORD lastError;
};

TEST(Recorder, AnswersAHeldBackStartAsWindowsWould)
{
    const auto xp = [](FakeWindows& w) { w.versionAnswers = {{156, {5, 1, 2600}}}; };
    const auto wide = [](FakeWindows& w) { w.modulePathWide = L"D:\\\u010Dty\\launcher.exe"; };
    const auto wideXp = [&](FakeWindows& w) {
        wide(w);
        xp(w);
    };
    const auto folderAtInstaller = [](FakeWindows& w) {
        w.files["D:\\Pictavera\\Setup.exe"].attributes = FILE_ATTRIBUTE_DIRECTORY;
    };
    const auto pictaveraThere = [](FakeWindows& w) { w.files["D:\\Pictavera"].attributes = FILE_ATTRIBUTE_DIRECTORY; };
    const auto widePictaveraThere = [](FakeWindows& w) {
        w.wideFiles[L"D:\\\u010Dty\\Pictavera"].attributes = FILE_ATTRIBUTE_DIRECTORY;
    };
    const Outcome shell = Outcome::InstallerStartedThroughShell;
    const Outcome shellRefused = Outcome::InstallerShellRefused;
    const Outcome lineRefused = Outcome::InstallerCommandLineRefused;
    const HeldCase cases[] = {
        {"there, through the shell", [](FakeWindows&) {}, DiscContents::Whole, shell, 0, 0},
        {"there, as a command line", xp, DiscContents::Whole, Outcome::InstallerStartedAsCommandLine, 0, 0},
        // Its folder is not there either: the path is not found.
        {"not there, through the shell", [](FakeWindows&) {}, DiscContents::NoInstaller, shellRefused, 3, 3},
        {"not there, as a command line", xp, DiscContents::NoInstaller, lineRefused, 3, 3},
        {"not there, its folder there", pictaveraThere, DiscContents::NoInstaller, shellRefused, 2, 2},
        {"not there, its folder there, as a command line",
         [&](FakeWindows& w) {
             pictaveraThere(w);
             xp(w);
         },
         DiscContents::NoInstaller, lineRefused, 2, 2},
        {"not there, its folder there on a share",
         [&](FakeWindows& w) {
             w.modulePath = "\\\\server\\share\\launcher.exe";
             w.files["\\\\server\\share\\Pictavera"].attributes = FILE_ATTRIBUTE_DIRECTORY;
         },
         DiscContents::NoInstaller, shellRefused, 2, 2},
        {"not there, through the wide shell", wide, DiscContents::NoInstaller, shellRefused, 3, 3},
        {"not there, its folder there, through the wide shell",
         [&](FakeWindows& w) {
             wide(w);
             widePictaveraThere(w);
         },
         DiscContents::NoInstaller, shellRefused, 2, 2},
        {"not there, its folder there, as a wide command line",
         [&](FakeWindows& w) {
             wideXp(w);
             widePictaveraThere(w);
         },
         DiscContents::NoInstaller, lineRefused, 0, 2},
        {"not there, as a wide command line", wideXp, DiscContents::NoInstaller, lineRefused, 0, 3},
        {"a program for another processor", [](FakeWindows& w) { w.files["D:\\Pictavera\\Setup.exe"].runs = false; },
         DiscContents::NoInstaller, shellRefused, 11, 193},
        {"a program for another processor, as a wide command line",
         [&](FakeWindows& w) {
             wideXp(w);
             w.wideFiles[L"D:\\\u010Dty\\Pictavera\\Setup.exe"].runs = false;
         },
         DiscContents::NoInstaller, lineRefused, 0, 193},
        // The shell opens a folder; as a command line it is no program.
        {"a folder, through the shell", folderAtInstaller, DiscContents::NoInstaller, shell, 0, 0},
        {"a folder, as a command line",
         [&](FakeWindows& w) {
             folderAtInstaller(w);
             xp(w);
         },
         DiscContents::NoInstaller, lineRefused, 5, 5},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        std::unique_ptr<RunAccount> run;
        Explain(windows, c.disc, [&](const RunAccount& account) { run = std::make_unique<RunAccount>(account); });
        ASSERT_NE(nullptr, run);
        EXPECT_EQ(c.installer, run->installer);
        EXPECT_EQ(c.code, run->installerCode);
        EXPECT_EQ(c.lastError, run->installerLastError);
        // Asked once: a refusal for another reason than elevation is not tried again.
        EXPECT_EQ(1, run->startRequests);
    }
}

// A copy Windows will not run gives way to the installer: the account keeps
// the installer's start alone, none of the copy's before it.
TEST(Recorder, KeepsTheLastStartOnly)
{
    const std::wstring copy = L"E:\\\u010Dty\\Pictavera.exe";  // the wide route: 1252 lacks the c with caron
    FakeWindows windows;
    windows.AddInstallEntryWide("{8E1C}", copy);
    FakeFile& file = windows.wideFiles[copy];
    const PackedVersion version = PackVersion(2, 0, 24, 0);
    file.resource = VersionResource::Valid;
    file.productVersionMS = version.ms;
    file.productVersionLS = version.ls;
    file.runs = false;
    std::unique_ptr<RunAccount> run;
    Explain(windows, DiscContents::Whole,
            [&](const RunAccount& account) { run = std::make_unique<RunAccount>(account); });
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(2, run->startRequests);
    EXPECT_EQ(Outcome::InstallerStartedThroughShell, run->installer);
    EXPECT_FALSE(run->start.wide);
    EXPECT_STREQ("D:\\Pictavera\\Setup.exe", run->start.programShown);
}

// The launcher's installer is always in a folder of its own, but a start may
// name a program anywhere: where it is not there, its folder is looked up by
// the name Windows gives it to tell a missing file (2) from a missing folder (3).
struct FolderCase {
    const char* what;
    const char* path;
    std::vector<std::string> folders;  // on the machine
    DWORD answer;                      // the shell's, and GetLastError after it
};

TEST(Recorder, TellsAMissingFileFromAMissingFolderAnywhere)
{
    const FolderCase cases[] = {
        // A drive's root is the folder "D:\", not "D:".
        {"at a drive's root, the drive there", "D:\\Setup.exe", {"D:\\"}, 2},
        {"at a drive's root, no such drive", "Q:\\Setup.exe", {}, 3},
        {"in a folder of one letter that is there", "a\\Setup.exe", {"a"}, 2},
        {"in a folder of one letter that is not there", "a\\Setup.exe", {}, 3},
        // A name without a folder is in the current folder, which is there.
        {"without a folder", "Setup.exe", {}, 2},
    };
    for (const FolderCase& c : cases) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (wide ? ", wide" : ", ANSI"));
            FakeWindows windows;
            for (const std::string& folder : c.folders) {
                windows.files[folder].attributes = FILE_ATTRIBUTE_DIRECTORY;
            }
            auto account = std::make_unique<RunAccount>();
            const WindowsServices os = StartRecording(windows.Services(), FakePrograms(), *account);
            const std::wstring widePath(c.path, c.path + std::strlen(c.path));
            const HINSTANCE answer =
                wide ? os.ShellExecuteW(nullptr, nullptr, widePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL)
                     : os.ShellExecuteA(nullptr, nullptr, c.path, nullptr, nullptr, SW_SHOWNORMAL);
            EXPECT_EQ(c.answer, reinterpret_cast<std::uintptr_t>(answer));
            EXPECT_EQ(c.answer, os.GetLastError());
            EndRecording();
            EXPECT_TRUE(windows.starts.empty());
        }
    }
}

// Under code page 932 the second byte of a character may be 0x5C, the
// backslash: a name that starts with such a character has no folder.
TEST(Recorder, WalksAnAnsiPathByCharacter)
{
    FakeWindows windows;
    windows.ansiCodePage = 932;
    auto account = std::make_unique<RunAccount>();
    const WindowsServices os = StartRecording(windows.Services(), FakePrograms(), *account);
    account->leadBytes = LeadBytesForCodePage(os, 932);  // as the run tells it
    const char* const program = "\x95\x5C.exe";          // a character whose second byte is 0x5C, then ".exe"
    const HINSTANCE answer = os.ShellExecuteA(nullptr, nullptr, program, nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(2U, reinterpret_cast<std::uintptr_t>(answer));
    EndRecording();
}

}  // namespace
