/*
 * Holds the words for every outcome a run can tell, in one table indexed by the outcome's own
 * value, and hands out a row through WordsFor. Each row gives the outcome, the subject it speaks
 * of, the way a program would be started, two flags, a sentence and an optional second text. A
 * compile-time check ties the table to the Outcome list, so WordsFor can index without searching.
 * The sentences keep their brace placeholders, such as {page}, {path}, {answer}, {version},
 * {accepted} and {index}. WordsFor returns them as written, so whoever prints a row must fill
 * them; the OwnPathShort row, for one, leaves both {path} and {page}.
 */
#include "explain/text/outcome_words.h"

namespace {

// Rows of one subject sit together: the launcher's path, the application key, the form of AppName,
// each entry's verdict, the end of the scan, the Windows version and the installer. The first flag
// is true only on the four rows where something is started, and the second only on the three
// AppName forms that convert a string value. A start way other than None is set only on entry rows
// that reach a start and on installer rows past the path checks. The second text is set on five
// rows: two for the launcher's path and all three for the Windows version.
constexpr OutcomeWords kWords[] = {
    {Outcome::OwnPathNone, Subject::OwnPath, StartWay::None, false, false,
     "none: Windows gave the launcher no path of its own, so drive, folder and command string stay empty: the "
     "installer is looked for at the relative path Pictavera\\Setup.exe, and a registered copy gets an empty command "
     "string",
     nullptr},
    {Outcome::OwnPathCut, Subject::OwnPath, StartWay::None, false, false,
     "cut short: the path does not fit 259 bytes and Windows gave only its start; the folder that start names is not "
     "the launcher's, so no installer is started from it, while a registered copy still gets the drive root",
     "(unknown: the path was cut short)"},
    {Outcome::OwnPathWideUnknown, Subject::OwnPath, StartWay::None, false, false,
     "nothing: Windows did not give the path as it holds it, so whether code page {page} writes it exactly is unknown; "
     "no installer is started from a look-alike of it, while a registered copy still gets the command string below",
     "(unknown: no form of the path can be used)"},
    {Outcome::OwnPathExact, Subject::OwnPath, StartWay::None, false, false,
     "the path itself, which code page {page} writes exactly", nullptr},
    {Outcome::OwnPathShort, Subject::OwnPath, StartWay::None, false, false,
     "its short path {path}, since code page {page} cannot write the full path exactly in 259 bytes", nullptr},
    {Outcome::OwnPathWide, Subject::OwnPath, StartWay::None, false, false,
     "the path as Windows holds it, through Windows' wide services, since code page {page} cannot write it exactly in "
     "259 bytes and Windows has no short path for it that it can; the installer beside it is started through those "
     "services too",
     nullptr},
    {Outcome::ApplicationKeyOpened, Subject::ApplicationKey, StartWay::None, false, false, "opened", nullptr},
    {Outcome::ApplicationKeyUnopened, Subject::ApplicationKey, StartWay::None, false, false,
     "cannot be opened ({answer}); no installed copy is looked for", nullptr},
    {Outcome::AppNameAsStored, Subject::AppNameForm, StartWay::None, false, false,
     "as stored: it is not a string value, so it is not converted", nullptr},
    {Outcome::AppNameExact, Subject::AppNameForm, StartWay::None, false, true,
     "the value itself, which code page {page} writes exactly", nullptr},
    {Outcome::AppNameShort, Subject::AppNameForm, StartWay::None, false, true,
     "its short path {path}, since code page {page} cannot write AppName exactly", nullptr},
    {Outcome::AppNameWide, Subject::AppNameForm, StartWay::None, false, true,
     "the value as Windows holds it, through Windows' wide services, since code page {page} cannot write it exactly "
     "and Windows has no short path for the file that it can; the file is checked and started through those services",
     nullptr},
    {Outcome::EntryNameEmpty, Subject::EntryVerdict, StartWay::None, false, false, "passed over: the entry has no name",
     nullptr},
    {Outcome::EntryUnopened, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: the entry cannot be opened ({answer})", nullptr},
    {Outcome::AppNameUnreadable, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: AppName cannot be read ({answer})", nullptr},
    {Outcome::AppNameTooLong, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: AppName is too long to be a path", nullptr},
    {Outcome::AppNameUnterminated, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: AppName fills all 260 bytes with no terminating zero, so no path can be taken from it", nullptr},
    {Outcome::AppNameEmpty, Subject::EntryVerdict, StartWay::None, false, false, "passed over: AppName is empty",
     nullptr},
    {Outcome::AppNameWideUnreadable, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: AppName cannot be read as Windows holds it ({answer})", nullptr},
    {Outcome::AppNameWideTooLong, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: AppName, as Windows holds it, does not fit 260 characters with a terminator", nullptr},
    {Outcome::FileMissing, Subject::EntryVerdict, StartWay::None, false, false, "passed over: no file is at that path",
     nullptr},
    {Outcome::FileIsFolder, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: it is a folder, not a file", nullptr},
    {Outcome::VersionNoResource, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: no readable version resource (the file has none)", nullptr},
    {Outcome::VersionNoMemory, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: no readable version resource (no memory to read it into)", nullptr},
    {Outcome::VersionUnreadable, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: no readable version resource (it cannot be read)", nullptr},
    {Outcome::VersionNoRootRecord, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: no readable version resource (it has no root record)", nullptr},
    {Outcome::VersionRootDamaged, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: no readable version resource (its root record is damaged)", nullptr},
    {Outcome::VersionRejected, Subject::EntryVerdict, StartWay::None, false, false,
     "passed over: product version {version} is not accepted; it would be {accepted}", nullptr},
    {Outcome::EntryStarted, Subject::EntryVerdict, StartWay::Shell, true, false,
     "started: its product version {version} is accepted", nullptr},
    {Outcome::EntryRefused, Subject::EntryVerdict, StartWay::Shell, false, false,
     "passed over: its product version {version} is accepted, but Windows refused to start it ({answer}); the scan "
     "goes on",
     nullptr},
    {Outcome::EntryDeclined, Subject::EntryVerdict, StartWay::Shell, false, false,
     "not started: its product version {version} is accepted, but the user declined Windows' request for consent to "
     "start it ({answer}); nothing more is started",
     nullptr},
    {Outcome::EnumerationEnded, Subject::ScanEnd, StartWay::None, false, false, "ended at index {index} ({answer})",
     nullptr},
    {Outcome::WindowsVersionUnknown, Subject::WindowsVersion, StartWay::None, false, false,
     "as a command line, since the version is unknown", "not reported: Windows refused both version requests"},
    {Outcome::ShellGateAccepts, Subject::WindowsVersion, StartWay::None, false, false,
     "through the shell, since {version} is Windows 7 or later", "{version}"},
    {Outcome::ShellGateRejects, Subject::WindowsVersion, StartWay::None, false, false,
     "as a command line, since {version} is older than Windows 7 (the shell would be used {accepted})", "{version}"},
    {Outcome::InstallerFolderUnknown, Subject::Installer, StartWay::None, false, false,
     "the launcher's own path gave no folder to look for it in (see the launcher's path above)", nullptr},
    {Outcome::InstallerPathTooLong, Subject::Installer, StartWay::None, false, false,
     "the installer's path would not fit 259 bytes", nullptr},
    {Outcome::InstallerStartedThroughShell, Subject::Installer, StartWay::Shell, true, false,
     "started through the shell", nullptr},
    {Outcome::InstallerStartedAsCommandLine, Subject::Installer, StartWay::CommandLine, true, false,
     "started as a command line; should Windows refuse it for want of elevation (code 740, as Vista does for an "
     "installer), the launcher asks the shell for it once more, which asks the user's consent",
     nullptr},
    {Outcome::InstallerConsentAsked, Subject::Installer, StartWay::Shell, true, false,
     "asked of the shell once more, which asks the user's consent: Windows refused the command line ({answer}), as "
     "Vista does for an installer",
     nullptr},
    {Outcome::InstallerShellRefused, Subject::Installer, StartWay::Shell, false, false,
     "refused by Windows through the shell ({answer})", nullptr},
    {Outcome::InstallerDeclined, Subject::Installer, StartWay::Shell, false, false,
     "not started: the user declined Windows' request for consent to start it ({answer})", nullptr},
    {Outcome::InstallerCommandLineRefused, Subject::Installer, StartWay::CommandLine, false, false,
     "refused by Windows as a command line ({answer}); only a refusal for elevation is met with a second start",
     nullptr},
};

// One row per outcome, in the order of the outcomes: a new outcome without
// its sentence, or rows out of order, do not build.
constexpr bool EveryOutcomeInItsRow()
{
    // The count is checked first. A new Outcome with no row, or a row with no Outcome, makes the
    // sizes differ and the build fail. The loop below then requires each row to sit at its
    // outcome's value.
    if (sizeof kWords / sizeof kWords[0] != static_cast<std::size_t>(kOutcomeCount)) {
        return false;
    }
    for (int i = 0; i < kOutcomeCount; ++i) {
        // Row i must hold the outcome whose value is i, the index WordsFor uses. If, say, the
        // EntryStarted and EntryRefused rows were swapped, each outcome would print the other's
        // sentence; this check stops the build instead.
        if (static_cast<int>(kWords[i].outcome) != i) {
            return false;
        }
    }
    // Reached only when the count matches and every row sits at its outcome's value.
    return true;
}
// The table and the check are both constexpr, so this runs while compiling: a table out of step
// with the outcomes never builds, and nothing has to be checked at run time.
static_assert(EveryOutcomeInItsRow(), "every outcome needs its row, in the order of the outcomes");

}  // namespace

// Valid only for the declared outcomes, since the value is used as an index with no bound check.
// For example, Outcome::OwnPathNone, held by row 0, gives kWords[0], as the static_assert
// guarantees.
const OutcomeWords& WordsFor(Outcome outcome)
{
    // The reference is to a row of a table with static storage, so it stays valid for the whole
    // program and may be kept.
    return kWords[static_cast<int>(outcome)];
}
