#include "explain/text/outcome_words.h"

namespace {

constexpr OutcomeWords kWords[] = {
    {Outcome::OwnPathNone, Subject::OwnPath,
     "none: Windows gave the launcher no path of its own, so drive, folder and command string stay empty: the "
     "installer is looked for at the relative path Pictavera\\Setup.exe, and a registered copy gets an empty "
     "command string"},
    {Outcome::OwnPathCut, Subject::OwnPath,
     "cut short: the path does not fit 259 bytes and Windows gave only its start; the folder that start names is "
     "not the launcher's, so no installer is started from it, while a registered copy still gets the drive root"},
    {Outcome::OwnPathWideUnknown, Subject::OwnPath,
     "nothing: Windows did not give the path as it holds it, so whether code page {page} writes it exactly is "
     "unknown; no installer is started from a look-alike of it, while a registered copy still gets the command "
     "string below"},
    {Outcome::OwnPathExact, Subject::OwnPath, "the path itself, which code page {page} writes exactly"},
    {Outcome::OwnPathShort, Subject::OwnPath,
     "its short path {path}, since code page {page} cannot write the full path exactly in 259 bytes"},
    {Outcome::OwnPathWide, Subject::OwnPath,
     "the path as Windows holds it, through Windows' wide services, since code page {page} cannot write it "
     "exactly in 259 bytes and Windows has no short path for it that it can; the installer beside it is started "
     "through those services too"},

    {Outcome::ApplicationKeyOpened, Subject::ApplicationKey, "opened"},
    {Outcome::ApplicationKeyUnopened, Subject::ApplicationKey,
     "cannot be opened ({answer}); no installed copy is looked for"},

    {Outcome::AppNameAsStored, Subject::AppNameForm, "as stored: it is not a string value, so it is not converted"},
    {Outcome::AppNameExact, Subject::AppNameForm, "the value itself, which code page {page} writes exactly"},
    {Outcome::AppNameShort, Subject::AppNameForm,
     "its short path {path}, since code page {page} cannot write AppName exactly"},
    {Outcome::AppNameWide, Subject::AppNameForm,
     "the value as Windows holds it, through Windows' wide services, since code page {page} cannot write it "
     "exactly and Windows has no short path for the file that it can; the file is checked and started through "
     "those services"},

    {Outcome::EntryNameEmpty, Subject::EntryVerdict, "passed over: the entry has no name"},
    {Outcome::EntryUnopened, Subject::EntryVerdict, "passed over: the entry cannot be opened ({answer})"},
    {Outcome::AppNameUnreadable, Subject::EntryVerdict, "passed over: AppName cannot be read ({answer})"},
    {Outcome::AppNameTooLong, Subject::EntryVerdict, "passed over: AppName is too long to be a path"},
    {Outcome::AppNameUnterminated, Subject::EntryVerdict,
     "passed over: AppName fills all 260 bytes with no terminating zero, so no path can be taken from it"},
    {Outcome::AppNameEmpty, Subject::EntryVerdict, "passed over: AppName is empty"},
    {Outcome::AppNameWideUnreadable, Subject::EntryVerdict,
     "passed over: AppName cannot be read as Windows holds it ({answer})"},
    {Outcome::AppNameWideTooLong, Subject::EntryVerdict,
     "passed over: AppName, as Windows holds it, does not fit 260 characters with a terminator"},
    {Outcome::FileMissing, Subject::EntryVerdict, "passed over: the file does not exist"},
    {Outcome::FileIsFolder, Subject::EntryVerdict, "passed over: it is a folder, not a file"},
    {Outcome::VersionNoPath, Subject::EntryVerdict, "passed over: there is no path to read a version from"},
    {Outcome::VersionNoResource, Subject::EntryVerdict,
     "passed over: no readable version resource (the file has none)"},
    {Outcome::VersionNoMemory, Subject::EntryVerdict,
     "passed over: no readable version resource (no memory to read it into)"},
    {Outcome::VersionUnreadable, Subject::EntryVerdict,
     "passed over: no readable version resource (it cannot be read)"},
    {Outcome::VersionNoRootRecord, Subject::EntryVerdict,
     "passed over: no readable version resource (it has no root record)"},
    {Outcome::VersionRootDamaged, Subject::EntryVerdict,
     "passed over: no readable version resource (its root record is damaged)"},
    {Outcome::VersionRejected, Subject::EntryVerdict,
     "passed over: product version {version} is not accepted; it would be {accepted}"},
    {Outcome::EntryStarted, Subject::EntryVerdict, "started: its product version {version} is accepted"},
    {Outcome::EnumerationEnded, Subject::ScanEnd, "ended at index {index} ({answer})"},

    {Outcome::WindowsVersionUnknown, Subject::WindowsVersion, "as a command line, since the version is unknown"},
    {Outcome::ShellGateAccepts, Subject::WindowsVersion,
     "through the shell: the launcher's Windows 7 gate accepts {version}"},
    {Outcome::ShellGateRejects, Subject::WindowsVersion,
     "as a command line: the launcher's Windows 7 gate does not accept {version}; it would {accepted}"},

    {Outcome::InstallerOwnPathCut, Subject::Installer,
     "the launcher's own path was cut short, so the folder of the installer beside it is unknown"},
    {Outcome::InstallerNoExactOwnPath, Subject::Installer,
     "Windows did not give the launcher's own path as it holds it, so the folder of the installer beside it is "
     "unknown"},
    {Outcome::InstallerPathTooLong, Subject::Installer, "the installer's path would not fit 259 bytes"},
    {Outcome::InstallerFolderTooLong, Subject::Installer, "the installer's folder would not fit 259 bytes"},
    {Outcome::InstallerCommandLineTooLong, Subject::Installer,
     "the installer's command line, quoted, would not fit 261 bytes"},
    {Outcome::InstallerStartedThroughShell, Subject::Installer, "started through the shell"},
    {Outcome::InstallerStartedAsCommandLine, Subject::Installer,
     "started as a command line; should Windows refuse it for want of elevation (code 740, as Vista does for an "
     "installer), the launcher asks the shell for it once more, which asks the user's consent"},
    {Outcome::InstallerCommandLineRefused, Subject::Installer,
     "refused by Windows as a command line ({answer}); only a refusal for elevation is met with a second start"},
    {Outcome::InstallerConsentAsked, Subject::Installer,
     "asked of the shell once more, which asks the user's consent: Windows refused the command line ({answer}), "
     "as Vista does for an installer"},
};

// One row per outcome, in the order of the outcomes: a new outcome without
// its sentence, or rows out of order, do not build.
constexpr bool EveryOutcomeInItsRow()
{
    if (sizeof kWords / sizeof kWords[0] != static_cast<std::size_t>(kOutcomeCount)) {
        return false;
    }
    for (int i = 0; i < kOutcomeCount; ++i) {
        if (static_cast<int>(kWords[i].outcome) != i) {
            return false;
        }
    }
    return true;
}
static_assert(EveryOutcomeInItsRow(), "every outcome needs its row, in the order of the outcomes");

}  // namespace

const OutcomeWords& WordsFor(Outcome outcome)
{
    return kWords[static_cast<int>(outcome)];
}
