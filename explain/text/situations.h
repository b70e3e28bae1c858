// What happened and what to do, in plain words for the person on the phone:
//
//     In short:        Pictavera 1.5.24.503 is installed in C:\...\Pictavera.exe, but it is
//                      older than this disc starts (1.5.24.504 and later); the launcher
//                      starts the disc's installer instead.
//     What to do:      Let the installer run: it brings Pictavera up to date.
//
// One table of situations, each the way the run ended and what became of the
// installed copy it speaks of, read off the run's own outcomes: nothing here
// decides anything the launcher decides.
#pragma once

#include "explain/run/run_account.h"
#include "explain/text/text_sink.h"

#include <cstddef>

// How the run ended, as the person who double-clicked sees it.
enum class Ending : unsigned char {
    NoLauncher,         // there is no launcher at the path explained: a fact of the input, not of the run
    CopyStarts,         // a registered copy is started
    CopyDeclined,       // the user said no to Windows' consent prompt for the copy
    InstallerStarts,    // the installer is started, or the shell is asked for it with consent
    InstallerMissing,   // Windows refused the installer: not there
    InstallerRefused,   // Windows refused the installer for another reason
    InstallerDeclined,  // the user said no to Windows' consent prompt for the installer
    NoFolder,           // the launcher found no folder to look for the installer in
};

// What became of the installed copy the summary speaks of.
enum class CopyState : unsigned char {
    Any,         // in a row: whatever it is
    None,        // no copy is registered
    Accepted,    // its version is accepted
    TooOld,      // its version is below every one this disc starts
    OtherBuild,  // its version is rejected, but not for being older
    FileGone,    // no file at its path
    NotAFile,    // a folder at its path
    NoVersion,   // no version Windows can read
    Refused,     // Windows refused to start it
    NotAPath,    // its entry names no path: not a string, too long, empty, unreadable
    Unexpanded,  // its path holds a %...% reference, which the launcher does not expand
    Unopened,    // its entry cannot be opened
};

struct Situation {
    Ending ending;
    CopyState copy;
    const char* inShort;
    const char* whatToDo;
};

// The table, in the order its rows are tried.
extern const Situation kSituationTable[];
extern const std::size_t kSituationCount;

// The entry the summary speaks of: the one that ended the run, else the most
// telling one passed over; nullptr where there is none.
const EntryAccount* CopySpokenOf(const RunAccount& run);

// The situation of `run` in the table.
const Situation& SituationOf(const RunAccount& run);

// The two lines, "In short:" and "What to do:".
void WriteSummary(const RunAccount& run, const TextSink& out);
