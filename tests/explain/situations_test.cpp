// The summary a support person reads aloud, for every situation that matters:
// what the launcher does on the machine and why, and what to do. Each row is a
// machine set up in the in-memory Windows and explained as launcher-explain.exe
// explains it, or, for what only Windows can answer at the start itself (a
// refusal, a consent declined), the run's outcomes as the launcher tells them.
#include "explain/text/situations.h"

#include "launcher/run_launcher.h"

#include "tests/support/explained.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The path most cases install at; the summaries quote it in full, and AnsweredRun writes it back
// as each visited entry's shown value.
constexpr char kApp[] = "C:\\Program Files\\Pictavera\\Pictavera.exe";
// A second install path, with a space and a digit in it. Only the several-entries case uses it,
// for the copy that is accepted there.
constexpr char kOther[] = "C:\\Pictavera 2\\Pictavera.exe";

// Sets up an installed copy in two steps: an uninstall entry under `entry` naming `path`, then an
// executable at `path` carrying `version`. The file is returned so a case can spoil it afterwards,
// as the unreadable-version and refused-start cases do.
FakeFile& Copy(FakeWindows& w, const char* entry, const char* path, PackedVersion version)
{
    w.AddInstallEntry(entry, path);
    return w.AddExecutable(path, version);
}

// One machine to explain, with the two summary lines its explanation must give.
struct SituationCase {
    // The label SCOPED_TRACE shows, so a failing row can be found by name.
    const char* what;
    // Runs on a fresh FakeWindows before the explanation, to build the registry and files the case
    // needs.
    std::function<void(FakeWindows&)> setup;
    // What lies beside the launcher; this is how the installer-missing and launcher-missing rows
    // are chosen.
    DiscContents disc;
    // The exact text expected after "In short:".
    std::string inShort;
    // The exact text expected after "What to do:".
    std::string whatToDo;
};

// Advice shared by several rows. Any change to the launcher's wording must match every row that
// uses it.
const std::string kInstallIt = "Let the installer run: it installs Pictavera.";
const std::string kInstallAgain = "Let the installer run: it installs Pictavera again.";
const std::string kWriteRecord = "Let the installer run: it installs Pictavera and writes the record again.";

// Built once, on the first call, and shared by the summary test and the coverage test. Each setup
// therefore stays a pure function of the FakeWindows it is given.
const std::vector<SituationCase>& Cases()
{
    // Each row is an independent machine; the order of rows matters only for reading.
    static const std::vector<SituationCase> cases = {
        {"no copy: no application key", [](FakeWindows&) {}, DiscContents::Whole,
         "Pictavera is not installed on this machine; the launcher starts the disc's installer.", kInstallIt},
        {"no copy: a key without entries", [](FakeWindows& w) { w.Key(kApplicationKeyPath); }, DiscContents::Whole,
         "Pictavera is not installed on this machine; the launcher starts the disc's installer.", kInstallIt},
        {"a copy accepted", [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0)); },
         DiscContents::Whole,
         "Pictavera 2.0.24.0 is installed in C:\\Program Files\\Pictavera\\Pictavera.exe; the launcher starts it.",
         "Nothing needs to change: double-clicking the launcher starts the installed Pictavera."},
        {"a copy too old", [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(1, 5, 24, 503)); },
         DiscContents::Whole,
         "Pictavera 1.5.24.503 is installed in C:\\Program Files\\Pictavera\\Pictavera.exe, but it is older than this "
         "disc starts (1.5.24.504 and later); the launcher starts the disc's installer instead.",
         "Let the installer run: it brings Pictavera up to date."},
        // Another build, newer or not: never an older version to go back to.
        {"a copy of another build", [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 25, 0)); },
         DiscContents::Whole,
         "Pictavera 2.0.25.0 is installed in C:\\Program Files\\Pictavera\\Pictavera.exe, but it is not a version this "
         "disc starts (it starts one with build 24); the launcher starts the disc's installer instead.",
         "To keep the version that is installed, close the installer and start Pictavera from the Start menu; to use "
         "this disc's version, let the installer run."},
        {"its file gone", [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", kApp); }, DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\Program Files\\Pictavera\\Pictavera.exe, but the program "
         "is not there (deleted or moved); the launcher starts the disc's installer instead.",
         kInstallAgain},
        {"a folder at its path",
         [](FakeWindows& w) {
             // The entry alone, with no executable behind it.
             w.AddInstallEntry("{8E1C}", kApp);
             // Marks the entry's path as a folder, so the launcher finds something there that is
             // not a file.
             w.files[kApp].attributes = FILE_ATTRIBUTE_DIRECTORY;
         },
         DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\Program Files\\Pictavera\\Pictavera.exe, but that is a "
         "folder, not the program; the launcher starts the disc's installer instead.",
         kInstallAgain},
        {"no version Windows can read",
         [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0)).resource = VersionResource::None; },
         DiscContents::Whole,
         "The program at C:\\Program Files\\Pictavera\\Pictavera.exe carries no version Windows can read (it is "
         "damaged, or not Pictavera); the launcher starts the disc's installer instead.",
         kInstallAgain},
        {"a damaged entry: a number for AppName",
         [](FakeWindows& w) {
             // AppName holds a four-byte number instead of a string. The explanation treats this
             // the same as a missing AppName: the record names no program.
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_DWORD, std::string("\x01\0\0\0", 4)};
         },
         DiscContents::Whole,
         "Windows' record of the installed Pictavera is damaged: it names no program; the launcher starts the disc's "
         "installer instead.",
         kWriteRecord},
        {"a damaged entry: no AppName", [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", "").values.clear(); },
         DiscContents::Whole,
         "Windows' record of the installed Pictavera is damaged: it names no program; the launcher starts the disc's "
         "installer instead.",
         kWriteRecord},
        {"an environment reference the launcher does not expand",
         [](FakeWindows& w) {
             // The zero is appended explicitly, because a std::string built from a literal stops
             // short of the terminator that REG_EXPAND_SZ data carries.
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {
                 REG_EXPAND_SZ, std::string("%ProgramFiles(x86)%\\Pictavera\\Pictavera.exe") + '\0'};
         },
         DiscContents::Whole,
         "Windows' record names the installed Pictavera as %ProgramFiles(x86)%\\Pictavera\\Pictavera.exe, with a "
         "%...% part the launcher does not fill in; the launcher starts the disc's installer instead.",
         kWriteRecord},
        {"an entry that cannot be opened", [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", kApp).openFails = true; },
         DiscContents::Whole,
         "Windows' record of the installed Pictavera cannot be read (access denied, code 5); the launcher starts the "
         "disc's installer instead.",
         "Let the installer run. Should this happen again, ask the computer's administrator: the record's "
         "permissions may be damaged."},
        // The summary speaks of the copy that tells the most: the one too old,
        // not the stale entry before it.
        {"a stale entry, then a copy too old",
         [](FakeWindows& w) {
             // Comes first, yet the summary skips it in favour of the later copy, which says more
             // about the machine.
             w.AddInstallEntry("a", "C:\\Old\\Pictavera.exe");
             Copy(w, "b", kApp, PackVersion(1, 5, 24, 503));
         },
         DiscContents::Whole,
         "Pictavera 1.5.24.503 is installed in C:\\Program Files\\Pictavera\\Pictavera.exe, but it is older than this "
         "disc starts (1.5.24.504 and later); the launcher starts the disc's installer instead.",
         "Let the installer run: it brings Pictavera up to date."},
        // Nor the stale entry after it; of two that tell as much, the first.
        {"a copy too old, then a stale entry",
         [](FakeWindows& w) {
             // Comes first and tells the most, so it is reported even though another entry follows
             // it.
             Copy(w, "a", kApp, PackVersion(1, 5, 24, 503));
             // This stale entry after the too-old copy must not replace it in the summary.
             w.AddInstallEntry("b", "C:\\Old\\Pictavera.exe");
         },
         DiscContents::Whole,
         "Pictavera 1.5.24.503 is installed in C:\\Program Files\\Pictavera\\Pictavera.exe, but it is older than this "
         "disc starts (1.5.24.504 and later); the launcher starts the disc's installer instead.",
         "Let the installer run: it brings Pictavera up to date."},
        {"two stale entries",
         [](FakeWindows& w) {
             // Both entries are stale. Of two findings that tell as much, the first is named, so
             // the summary quotes C:\Old rather than kApp.
             w.AddInstallEntry("a", "C:\\Old\\Pictavera.exe");
             // No file exists at kApp either, so this entry is just as stale as the first.
             w.AddInstallEntry("b", kApp);
         },
         DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\Old\\Pictavera.exe, but the program is not there "
         "(deleted or moved); the launcher starts the disc's installer instead.",
         kInstallAgain},
        // One % sign alone is part of a name, not a reference.
        {"its file gone from a folder with a % sign",
         [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", "C:\\100% Pictavera\\Pictavera.exe"); }, DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\100% Pictavera\\Pictavera.exe, but the program is not "
         "there (deleted or moved); the launcher starts the disc's installer instead.",
         kInstallAgain},
        // "%%" names no variable: no reference either.
        {"its file gone from a folder with %% in its name",
         [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", "C:\\100%% Pictavera\\Pictavera.exe"); }, DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\100%% Pictavera\\Pictavera.exe, but the program is "
         "not there (deleted or moved); the launcher starts the disc's installer instead.",
         kInstallAgain},
        {"its file gone from a folder with %%% in its name",
         [](FakeWindows& w) { w.AddInstallEntry("{8E1C}", "C:\\50%%% Pictavera\\Pictavera.exe"); }, DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\50%%% Pictavera\\Pictavera.exe, but the program is "
         "not there (deleted or moved); the launcher starts the disc's installer instead.",
         kInstallAgain},
        {"a one-letter reference",
         [](FakeWindows& w) {
             // A single-letter name between two % signs still counts as a reference.
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_EXPAND_SZ,
                                                                  std::string("%D%\\Pictavera.exe") + '\0'};
         },
         DiscContents::Whole,
         "Windows' record names the installed Pictavera as %D%\\Pictavera.exe, with a %...% part the launcher does "
         "not fill in; the launcher starts the disc's installer instead.",
         kWriteRecord},
        {"a reference after %%",
         [](FakeWindows& w) {
             // The escaped "%%" pair is passed over, and the scan still finds the %ProgramFiles%
             // reference after it.
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {
                 REG_EXPAND_SZ, std::string("C:\\100%%\\%ProgramFiles%\\Pictavera.exe") + '\0'};
         },
         DiscContents::Whole,
         "Windows' record names the installed Pictavera as C:\\100%%\\%ProgramFiles%\\Pictavera.exe, with a %...% "
         "part the launcher does not fill in; the launcher starts the disc's installer instead.",
         kWriteRecord},
        // Several copies: the first accepted one wins, the one after it is never visited.
        {"several entries, the first accepted one winning",
         [](FakeWindows& w) {
             // Too old, so the launcher moves on to the next entry.
             Copy(w, "a", "C:\\Old\\Pictavera.exe", PackVersion(1, 5, 24, 503));
             Copy(w, "b", kOther, PackVersion(1, 5, 24, 504));
             // Never visited: the summary speaks of kOther, not of this newer copy.
             Copy(w, "c", kApp, PackVersion(2, 0, 24, 0));
         },
         DiscContents::Whole,
         "Pictavera 1.5.24.504 is installed in C:\\Pictavera 2\\Pictavera.exe; the launcher starts it.",
         "Nothing needs to change: double-clicking the launcher starts the installed Pictavera."},
        {"the installer missing", [](FakeWindows&) {}, DiscContents::NoInstaller,
         "The installer is missing: there is no Setup.exe in a Pictavera folder beside the launcher, so nothing "
         "starts.",
         "Get a complete copy: the Pictavera folder with Setup.exe must be beside launcher.exe. If the download is "
         "a .zip file, unpack the whole archive first and start launcher.exe from the unpacked folder."},
        {"the installer missing, before Windows 7",
         [](FakeWindows& w) {
             // The fake answers its version query with an older Windows, as the row's name says.
             // The expected lines match the plain installer-missing row, so the summary must not
             // change with the Windows version.
             w.versionAnswers = {{156, {5, 1, 2600}}};
         },
         DiscContents::NoInstaller,
         "The installer is missing: there is no Setup.exe in a Pictavera folder beside the launcher, so nothing "
         "starts.",
         "Get a complete copy: the Pictavera folder with Setup.exe must be beside launcher.exe. If the download is "
         "a .zip file, unpack the whole archive first and start launcher.exe from the unpacked folder."},
        {"the installer missing, a copy accepted all the same",
         [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0)); }, DiscContents::NoInstaller,
         "Pictavera 2.0.24.0 is installed in C:\\Program Files\\Pictavera\\Pictavera.exe; the launcher starts it.",
         "Nothing needs to change: double-clicking the launcher starts the installed Pictavera."},
        {"no launcher at the path", [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0)); },
         DiscContents::NoLauncher,
         "There is no launcher.exe at D:\\launcher.exe, so nothing starts from there; the rest of this text says what "
         "a launcher there would do.",
         "Run launcher-explain.exe from the disc or folder that holds launcher.exe, or give it the path of "
         "launcher.exe."},
        {"a path Windows gave cut short",
         [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(300, 'a') + "\\launcher.exe"; }, DiscContents::Whole,
         "The launcher is in a folder whose path is too long for it to find the installer beside it, so nothing "
         "starts.",
         "Copy the whole disc or download to a folder with a short path, such as C:\\Pictavera, and start "
         "launcher.exe there."},
        {"an installer path too long",
         [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(240, 'a') + "\\l.exe"; }, DiscContents::Whole,
         "The launcher is in a folder whose path is too long for it to find the installer beside it, so nothing "
         "starts.",
         "Copy the whole disc or download to a folder with a short path, such as C:\\Pictavera, and start "
         "launcher.exe there."},
        // Windows will not run a program for another processor: the explanation's
        // held-back start is refused as Windows refuses it.
        {"Windows refusing to start the copy",
         [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0)).runs = false; }, DiscContents::Whole,
         "Windows would not start the installed Pictavera 2.0.24.0 at C:\\Program Files\\Pictavera\\Pictavera.exe "
         "(not a program for this Windows, code 193, answer 11); the launcher starts the disc's installer instead.",
         "Let the installer run: it installs Pictavera again. If Windows blocks programs on this computer, ask its "
         "administrator."},
        // A name the code page cannot write, shown as it is.
        {"a Greek folder under code page 1252",
         [](FakeWindows& w) {
             // The folder name is given in wide characters, so it does not pass through code page
             // 1252. The expected text spells those characters as they are, rather than as that
             // code page could write them.
             w.AddInstallEntryWide("{8E1C}", L"C:\\\u0394\u03af\u03c3\u03ba\u03bf\u03c2\\Pictavera.exe");
         },
         DiscContents::Whole,
         "Windows' record says Pictavera is installed in C:\\\xCE\x94\xCE\xAF\xCF\x83\xCE\xBA\xCE\xBF\xCF\x82"
         "\\Pictavera.exe, but the program is not there (deleted or moved); the launcher starts the disc's installer "
         "instead.",
         kInstallAgain},
    };
    // A reference to the function-local static, which stays valid for the whole test run.
    return cases;
}

// Checks only the two summary lines; the rest of the explanation is printed on failure, so a
// mismatch can be read in context.
TEST(Situations, EachMachineIsSummedUpInPlainWords)
{
    // The trace and a fresh FakeWindows per row keep one case's registry and files from leaking
    // into the next.
    for (const SituationCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        // Explain lays out `c.disc` and returns the whole text. ValueOf then picks out the text
        // after each label.
        const std::string text = Explain(windows, c.disc);
        EXPECT_EQ(c.inShort, ValueOf(text, "In short:")) << text;
        EXPECT_EQ(c.whatToDo, ValueOf(text, "What to do:")) << text;
    }
}

// What only Windows answers at the start itself (a consent declined, a start
// a policy refuses): the explanation's held-back starts cannot see it, so
// these rows read the launcher's own outcomes, told by a run against the
// in-memory Windows that refuses.
struct AnsweredCase {
    // The trace label for the row.
    const char* what;
    // Prepares a machine whose start request Windows refuses or the user declines.
    std::function<void(FakeWindows&)> setup;
    // The expected text after "In short:".
    std::string inShort;
    // The expected text after "What to do:".
    std::string whatToDo;
};

// The RunReport callback: it folds each of the launcher's findings into the RunAccount passed as
// `account`. It relies on Outcome's order: per-entry verdicts lie from EntryNameEmpty to
// EntryDeclined, and installer outcomes from InstallerFolderUnknown on. Outcomes outside both
// ranges change nothing.
void KeepFinding(void* account, const Finding& finding)
{
    RunAccount& run = *static_cast<RunAccount*>(account);
    // The slot comes from KeptEntrySlot rather than from the raw index. It is looked up even when
    // the finding concerns the installer, but is written only in the entry branch.
    EntryAccount& entry = run.entries[KeptEntrySlot(finding.entryIndex)];
    if (finding.outcome >= Outcome::EntryNameEmpty && finding.outcome <= Outcome::EntryDeclined) {
        entry.verdict = finding.outcome;
        entry.code = finding.code;
        entry.lastError = finding.lastError;
        // Copies the whole version array into the entry, so the summary can quote it, such as
        // 2.0.24.0.
        std::copy(std::begin(finding.version), std::end(finding.version), entry.version);
        // Counting up to the last reported index means a finding for entry 2 makes entriesVisited
        // 3.
        run.entriesVisited = finding.entryIndex + 1;
    } else if (finding.outcome >= Outcome::InstallerFolderUnknown) {
        // A later installer finding overwrites an earlier one, so the account keeps the last one
        // reported.
        run.installer = finding.outcome;
        run.installerCode = finding.code;
        run.installerLastError = finding.lastError;
    }
}

// The account of a run against `windows` as the launcher itself tells it,
// its starts answered by the in-memory Windows.
std::unique_ptr<RunAccount> AnsweredRun(FakeWindows& windows)
{
    // Filled in only through KeepFinding. `installer` starts at None, so a run that never reaches
    // the installer reads as such.
    auto run = std::make_unique<RunAccount>();
    run->installer = Outcome::None;
    // The whole disc is laid out, so every failure these rows provoke comes from the start itself.
    windows.LayOutDisc(DiscContents::Whole);
    // Pairs the callback with the account that KeepFinding casts back from void*.
    const RunReport report = {&KeepFinding, run.get()};
    // Runs the real launcher against the fake. Its starts are answered by the fake's shell
    // settings that each setup sets.
    RunLauncher(windows.Services(), windows.Module(), &report);
    // The launcher's findings carry no shown path, yet the summaries quote one. Every visited
    // entry gets kApp, which is the only path the answered setups install at.
    for (DWORD i = 0; i < run->entriesVisited; ++i) {
        // With "%s", snprintf truncates to the buffer and always ends the string with a zero.
        std::snprintf(run->entries[i].valueShown, sizeof run->entries[i].valueShown, "%s", kApp);
    }
    // Returned on the heap rather than built on the stack of each caller.
    return run;
}

// A function-local static like Cases(), read by both the summary test and the coverage test.
const std::vector<AnsweredCase>& AnsweredCases()
{
    // Each case pairs a shell result with a refusal code, and the summary reports them as "answer"
    // and "code".
    static const std::vector<AnsweredCase> cases = {
        {"Windows refusing to start the copy",
         [](FakeWindows& w) { Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0)).runs = false; },
         "Windows would not start the installed Pictavera 2.0.24.0 at C:\\Program Files\\Pictavera\\Pictavera.exe "
         "(not a program for this Windows, code 193, answer 11); the launcher starts the disc's installer instead.",
         "Let the installer run: it installs Pictavera again. If Windows blocks programs on this computer, ask its "
         "administrator."},
        {"the user declining the copy",
         [](FakeWindows& w) {
             // An accepted copy, so it is the copy's start that the user is asked about.
             Copy(w, "{8E1C}", kApp, PackVersion(2, 0, 24, 0));
             // The fake shell refuses the start, and the refusal code on the next line gives the
             // reason.
             w.shellExecuteResult = 5;
             // A cancelled request reads as consent declined, not as a refusal, so the advice is
             // to answer Yes.
             w.shellRefusal = ERROR_CANCELLED;
         },
         "Windows asked for permission to start Pictavera 2.0.24.0 (C:\\Program Files\\Pictavera\\Pictavera.exe) and "
         "the answer was No, so nothing starts.",
         "Start the launcher again and answer Yes when Windows asks for permission."},
        {"Windows refusing to start the installer",
         [](FakeWindows& w) {
             // No copy is installed, so the refused start is the installer's.
             w.shellExecuteResult = 5;
             // An access-denied refusal leads to advice about the administrator. The expected text
             // names only code 5.
             w.shellRefusal = ERROR_ACCESS_DENIED;
         },
         "Windows refused to start the disc's installer (access denied, code 5), so nothing starts.",
         "Ask the computer's administrator whether programs from discs or downloads are blocked on it."},
        {"Windows refusing the installer for a reason other than its answer",
         [](FakeWindows& w) {
             // The answer and the refusal differ here, so the expected text names both: code 193
             // and answer 31.
             w.shellExecuteResult = 31;
             // The same refusal that the first row reports as not a program for this Windows.
             w.shellRefusal = ERROR_BAD_EXE_FORMAT;
         },
         "Windows refused to start the disc's installer (not a program for this Windows, code 193, answer 31), so "
         "nothing starts.",
         "Ask the computer's administrator whether programs from discs or downloads are blocked on it."},
        {"the user declining the installer",
         [](FakeWindows& w) {
             // Set up like the refused-copy case, but with no copy installed, so the declined
             // start is the installer's.
             w.shellExecuteResult = 5;
             // Declined, not refused: the same cancelled code as the copy case, with the installer
             // named instead.
             w.shellRefusal = ERROR_CANCELLED;
         },
         "Windows asked for permission to start the disc's installer and the answer was No, so nothing starts.",
         "Start the launcher again and answer Yes when Windows asks for permission."},
    };
    // A reference to the function-local static.
    return cases;
}

// These rows bypass Explain and write the summary straight from the launcher's own account.
TEST(Situations, RefusalsAndDeclinedConsentAreSummedUpFromTheLaunchersOutcomes)
{
    for (const AnsweredCase& c : AnsweredCases()) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        const auto run = AnsweredRun(windows);
        std::string text;
        // The sink's lambda captures nothing, so it can be passed as a plain function. It appends
        // each chunk to the string that `&text` points to.
        WriteSummary(*run, TextSink{[](void* to, const char* bytes, std::size_t length) {
                                        static_cast<std::string*>(to)->append(bytes, length);
                                    },
                                    &text});
        EXPECT_EQ(c.inShort, ValueOf(text, "In short:")) << text;
        EXPECT_EQ(c.whatToDo, ValueOf(text, "What to do:")) << text;
    }
}

// Every row of the table is some machine's: the cases above meet them all.
TEST(Situations, EveryRowIsMet)
{
    // Situations are compared by address, so each element stands for one row of kSituationTable.
    std::set<const Situation*> met;
    for (const SituationCase& c : Cases()) {
        FakeWindows windows;
        c.setup(windows);
        // The third argument is called with the explanation's account of the run; SituationOf maps
        // that account to its row.
        Explain(windows, c.disc, [&](const RunAccount& run) { met.insert(&SituationOf(run)); });
    }
    for (const AnsweredCase& c : AnsweredCases()) {
        FakeWindows windows;
        c.setup(windows);
        // Adds the rows that only an answered run can reach.
        met.insert(&SituationOf(*AnsweredRun(windows)));
    }
    // A set holds each address at most once, so a count of 1 means some case met the row. A row
    // left unmet is reported by its summary text.
    for (std::size_t row = 0; row < kSituationCount; ++row) {
        EXPECT_EQ(1u, met.count(&kSituationTable[row])) << "no case meets: " << kSituationTable[row].inShort;
    }
}

}  // namespace
