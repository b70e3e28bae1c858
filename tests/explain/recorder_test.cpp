// The explanation's run starts nothing, and a held-back start answers as
// Windows would, so that what follows it is the launcher's own outcome.
#include "explain/run/explain_run.h"

#include "tests/support/explained.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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
    const Outcome shell = Outcome::InstallerStartedThroughShell;
    const Outcome shellRefused = Outcome::InstallerShellRefused;
    const Outcome lineRefused = Outcome::InstallerCommandLineRefused;
    const HeldCase cases[] = {
        {"there, through the shell", [](FakeWindows&) {}, DiscContents::Whole, shell, 0, 0},
        {"there, as a command line", xp, DiscContents::Whole, Outcome::InstallerStartedAsCommandLine, 0, 0},
        // Its folder is not there either: the path is not found.
        {"not there, through the shell", [](FakeWindows&) {}, DiscContents::NoInstaller, shellRefused, 3, 3},
        {"not there, as a command line", xp, DiscContents::NoInstaller, lineRefused, 3, 3},
        {"not there, its folder there",
         [](FakeWindows& w) { w.files["D:\\Pictavera"].attributes = FILE_ATTRIBUTE_DIRECTORY; },
         DiscContents::NoInstaller, shellRefused, 2, 2},
        {"not there, through the wide shell", wide, DiscContents::NoInstaller, shellRefused, 3, 3},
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

}  // namespace
