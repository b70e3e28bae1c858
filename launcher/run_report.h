// Why the run did what it did. Every place where the launcher decides tells
// its outcome, one value per exit, to a report when it is given one: the
// launcher itself runs without (win_main.cpp), and launcher-explain.exe puts
// the outcomes into words instead of working the decisions out a second time.
// Adding an exit means adding its outcome here, and the explanation's table
// of sentences will not build without a sentence for it.
#pragma once

#include "platform/windows_types.h"

struct LaunchContext;
struct LeadByteSet;

enum class Outcome : unsigned char {
    // The launcher's own path, told once the launch context is built.
    OwnPathNone,         // Windows gave no path: drive, folder and command string stay empty
    OwnPathCut,          // the path did not fit the buffer; its drive is used, not its folder
    OwnPathWideUnknown,  // Windows did not give the path as it holds it: only its drive is used
    OwnPathExact,        // the path, which the ANSI code page writes exactly
    OwnPathShort,        // its short path, since the code page cannot write the path exactly in a path buffer
    OwnPathWide,         // no ANSI form of it names it: it is used as Windows holds it; path: its exact drive

    // The application key.
    ApplicationKeyOpened,
    ApplicationKeyUnopened,  // code: Windows' answer

    // One install entry: how its AppName was written (at most one of these) ...
    AppNameAsStored,  // path: not a string value, used as stored
    AppNameExact,     // path: the value, written exactly
    AppNameShort,     // path: its short path, since the code page cannot write the value exactly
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
    FileMissing,            // nothing at the path (an empty AppName names nothing either)
    FileIsFolder,
    VersionNoPath,        // the path is empty
    VersionNoResource,    // the file has no version resource
    VersionNoMemory,      // no heap block for it
    VersionUnreadable,    // the resource cannot be read
    VersionNoRootRecord,  // it has no root record
    VersionRootDamaged,   // the root record does not lie inside the resource
    VersionRejected,      // version: the gate does not accept it
    EntryStarted,         // version: accepted; the start is requested
    // The scan's end: entryIndex is where it ended, code Windows' answer.
    EnumerationEnded,

    // The installer.
    WindowsVersionUnknown,        // both version requests refused: the command-line start
    ShellGateAccepts,             // version: Windows', the shell start
    ShellGateRejects,             // version: Windows', the command-line start
    InstallerOwnPathCut,          // not started: the folder beside the launcher is unknown
    InstallerNoExactOwnPath,      // not started: the same, with the launcher's path not had as Windows holds it
    InstallerPathTooLong,         // not started: the installer's path would not fit a path buffer
    InstallerFolderTooLong,       // not started: the installer's folder would not fit one
    InstallerCommandLineTooLong,  // not started: the quoted command line would not fit
    InstallerStartedThroughShell,
    InstallerStartedAsCommandLine,
    // code: Windows' answer to the command-line start it refused, for another
    // reason than elevation; nothing more is tried.
    InstallerCommandLineRefused,
    // code: Windows' answer to the command-line start, which needed elevation;
    // the installer was asked of the shell once more, which asks for consent.
    InstallerConsentAsked,

    Count
};

constexpr int kOutcomeCount = static_cast<int>(Outcome::Count);

// No outcome: where a step returns one, the step went on without deciding.
constexpr Outcome kNoOutcome = Outcome::Count;

// One outcome and what it is about. The pointers are valid only during the
// call that tells it; fields that do not apply are zero.
struct Finding {
    Outcome outcome;
    DWORD entryIndex;              // the install entry's enumeration index
    DWORD code;                    // Windows' answer, where the outcome is its refusal
    const char* path;              // the path in the form the launcher used it
    const DWORD* version;          // the numbers of a version a gate judged, in the order of its rows
    const LaunchContext* context;  // the launch context as built, with the lead bytes
    const LeadByteSet* leadBytes;
};

struct RunReport {
    void (*tell)(void* listener, const Finding& finding);
    void* listener;
};

// Each tells `report`, when there is one, the outcome with what it is about.
void Tell(const RunReport* report, Outcome outcome, DWORD code = 0, DWORD entryIndex = 0, const char* path = nullptr,
          const DWORD* version = nullptr);
void TellLaunchContext(const RunReport* report, Outcome outcome, const char* ownPath, const LaunchContext& context,
                       const LeadByteSet& leadBytes);
