// Why the run did what it did. Every place where the launcher decides tells
// its outcome, one value per exit, to a report when it is given one: the
// launcher itself runs without (win_main.cpp), and launcher-explain.exe puts
// the outcomes into words instead of working the decisions out a second time.
// Adding an exit means adding its outcome here, and the explanation's table
// of sentences will not build without a sentence for it.
#pragma once

#include "launcher/file_path.h"
#include "launcher/version_rule.h"
#include "platform/windows_types.h"

struct LaunchContext;
struct LeadByteSet;

enum class Outcome : unsigned char {
    // The launcher's own path, told once the launch context is built, with the
    // context and the path in the form used.
    OwnPathNone,         // Windows gave no path: drive, folder and command string stay empty
    OwnPathCut,          // the path did not fit the buffer in any form; its drive is used, not its folder
    OwnPathWideUnknown,  // Windows did not give the path as it holds it: only its drive is used
    OwnPathExact,        // the path, which the ANSI code page writes exactly
    OwnPathShort,        // its short path, since the code page cannot write the path exactly in a path buffer
    OwnPathWide,         // no ANSI form of it names it: it is used as Windows holds it

    // The application key; code: Windows' answer.
    ApplicationKeyOpened,
    ApplicationKeyUnopened,

    // One install entry, with its index: how its AppName was written, with the
    // path in the form used (at most one of these) ...
    AppNameAsStored,  // not a string value: used as stored, not converted
    AppNameExact,     // the value, which the code page writes exactly
    AppNameShort,     // its short path, since the code page cannot write the value exactly
    AppNameWide,      // no ANSI form of it names the file: it is used as Windows holds it
    // ... and its verdict (exactly one of these).
    EntryNameEmpty,         // passed over without being opened
    EntryUnopened,          // code
    AppNameUnreadable,      // code: the query failed
    AppNameTooLong,         // more data than the 260-byte buffer holds
    AppNameUnterminated,    // fills the whole buffer with no terminating zero
    AppNameEmpty,           // read, and empty
    AppNameWideUnreadable,  // code: the string cannot be had as Windows holds it
    AppNameWideTooLong,     // as Windows holds it, the string does not fit 260 characters with a terminator
    FileMissing,            // nothing at the path
    FileIsFolder,
    VersionNoResource,    // the file has no version resource
    VersionNoMemory,      // no heap block for it
    VersionUnreadable,    // the resource cannot be read
    VersionNoRootRecord,  // it has no root record
    VersionRootDamaged,   // the root record does not lie inside the resource
    VersionRejected,      // version: the gate does not accept it
    EntryStarted,         // version: accepted, and the shell started it
    EntryRefused,         // version: accepted, but the shell refused it (code, lastError); the scan goes on
    EntryDeclined,        // version: accepted, but the user declined the shell's consent prompt: nothing more starts
    // The scan's end: entryIndex is where it ended, code Windows' answer.
    EnumerationEnded,

    // The installer: the Windows version decides the way of starting it ...
    WindowsVersionUnknown,  // both version requests refused: the command-line start
    ShellGateAccepts,       // version: Windows', the shell start
    ShellGateRejects,       // version: Windows', the command-line start
    // ... then how it was started, or why not.
    InstallerFolderUnknown,         // not started: the launcher's own path gave no folder to look in
    InstallerPathTooLong,           // not started: the installer's path would not fit a path buffer
    InstallerStartedThroughShell,   // the shell started it
    InstallerStartedAsCommandLine,  // Windows started it as a command line
    // The command line was refused for want of elevation (code, lastError 740),
    // and the shell, asked once more, started it with the user's consent.
    InstallerConsentAsked,
    InstallerShellRefused,        // code, lastError: the shell refused it
    InstallerDeclined,            // code, lastError: the user declined the shell's consent prompt
    InstallerCommandLineRefused,  // code, lastError: refused as a command line, for another reason than elevation

    // No outcome: a step that went on without deciding, or a decision the run
    // never came to.
    None
};

constexpr int kOutcomeCount = static_cast<int>(Outcome::None);

// From a form of a path to the outcome that tells it: `exact` is the subject's
// first form outcome (OwnPathExact or AppNameExact), which the other two follow.
inline Outcome WrittenAs(Outcome exact, PathForm form)
{
    return static_cast<Outcome>(static_cast<int>(exact) + static_cast<int>(form));
}
static_assert(static_cast<int>(Outcome::OwnPathWide) - static_cast<int>(Outcome::OwnPathExact) ==
                      static_cast<int>(PathForm::Wide) &&
                  static_cast<int>(Outcome::AppNameWide) - static_cast<int>(Outcome::AppNameExact) ==
                      static_cast<int>(PathForm::Wide),
              "the form outcomes follow the order of the forms");

// One outcome and what it is about: a plain value, which a step returns and
// its caller tells. Each field belongs to the outcomes the comment names and is
// zero for every other; what its pointers point to lives only during the call
// that tells it.
struct Finding {
    Outcome outcome = Outcome::None;
    // Windows' answer where the outcome is a refusal: what the call answered
    // (a registry status, an SE_ERR_* value, WinExec's value) and, for a start,
    // the last error it left.
    DWORD code = 0;
    DWORD lastError = 0;
    FilePath path = {};                       // own path, AppName form: the path in the form the launcher used
    DWORD entryIndex = 0;                     // an install entry's outcomes and the scan's end
    DWORD version[kMostVersionNumbers] = {};  // the numbers a gate judged, in the order of its rows
    const LaunchContext* context = nullptr;   // own path: the launch context as built
    const LeadByteSet* leadBytes = nullptr;   // own path: the lead bytes it was split by
};

struct RunReport {
    void (*tell)(void* listener, const Finding& finding);
    void* listener;
};

// Tells `report`, when there is one.
inline void Tell(const RunReport* report, const Finding& finding)
{
    if (report != nullptr) {
        report->tell(report->listener, finding);
    }
}
