// What launcher-explain.exe knows of one run of the launcher: the outcomes
// the run itself told (launcher/run_report.h), the values the text quotes as
// the recorder (recorder.h) noted them from the calls (the launcher's path,
// each entry's name and AppName with its type and size, the last start held
// back), and each name as the text shows it. A plain record: the text is made
// from it alone.
#pragma once

#include "launcher/file_path.h"
#include "launcher/lead_bytes.h"
#include "launcher/path_buffer.h"
#include "launcher/run_report.h"
#include "launcher/version_rule.h"
#include "platform/windows_services.h"

#include <cstddef>

// Install entries kept in detail. A machine has a handful; should one have
// more, the first ones and the last visited (the one that may have ended the
// run) are kept and the others only counted.
constexpr DWORD kKeptEntries = 64;

// A path or name as the text shows it: in UTF-8, as Windows holds it where
// the run had it so, with room for a start's quotes. A UTF-16 unit takes at
// most three bytes of UTF-8 (a pair of them, four).
constexpr std::size_t kShownPathSize = (kPathBufferSize + 2) * 3 + 1;
using ShownPath = char[kShownPathSize];

// A start request's strings as Windows holds them: quotes around a command
// line take two units more than a path.
using WideStartPath = WCHAR[kPathBufferSize + 2];
using StartPath = char[kPathBufferSize + 2];

struct EntryAccount {
    DWORD index;
    PathBuffer name;
    ShownPath nameShown;
    // AppName as the ANSI query answered, when it was asked for.
    bool valueAsked;
    DWORD valueType;
    DWORD valueSize;  // as reported: the size it needs when it did not fit
    DWORD valueKept;  // bytes of it in `value`: what the query wrote, at most the buffer
    char value[kPathBufferSize];
    // The string value as Windows holds it, where the run asked for that form.
    bool valueWideKept;
    WidePathBuffer valueWide;
    // A string value as Explorer would show the path: as Windows holds it
    // where the run read it so, else as the ANSI query gave it.
    ShownPath valueShown;
    // How the launcher wrote AppName, with the path in that form where it is
    // an ANSI one; Outcome::None if it did not.
    Outcome form;
    PathBuffer formPath;
    ShownPath formPathShown;
    Outcome verdict;
    DWORD code;  // Windows' answer, for a verdict that is a refusal
    DWORD lastError;
    DWORD version[kMostVersionNumbers];
};

struct StartAccount {
    // Through the wide services (ShellExecuteW, CreateProcessW): the strings
    // are the wide ones; else the ANSI ones.
    bool wide;
    StartPath file;  // the file for the shell, or the whole command line
    bool parametersGiven;
    PathBuffer parameters;
    bool directoryGiven;
    PathBuffer directory;
    // The program it names: the file, or the command line without its quotes.
    StartPath program;
    WideStartPath fileWide;
    WidePathBuffer parametersWide;
    WidePathBuffer directoryWide;
    WideStartPath programWide;
    // The program and the strings as the text shows them.
    ShownPath programShown;
    ShownPath fileShown;
    ShownPath parametersShown;
    ShownPath directoryShown;
    // What GetFileAttributesA, or for a wide start GetFileAttributesW, answers
    // for the program: Windows starts nothing that is not there, and the
    // held-back start is refused as Windows refuses it.
    DWORD programAttributes;
};

struct RunAccount {
    UINT codePage;
    // The launcher's path as Windows gave it to the run, and as Windows holds
    // it where Windows gave it whole that way.
    char modulePath[kPathBufferSize + 1];
    bool modulePathWideKept;
    WidePathBuffer modulePathWide;
    ShownPath launcherShown;  // as Explorer shows it: as Windows holds it where the run had it so
    Outcome ownPath;
    // The path in the form the launcher used it: the ANSI one here, or, where
    // it used the path as Windows holds it, `modulePathWide`. Empty where the
    // launcher used no form of it.
    PathBuffer ownPathUsed;
    bool ownPathUsedWide;
    ShownPath ownPathUsedShown;
    LeadByteSet leadBytes;
    PathBuffer drive;
    PathBuffer folder;
    // The folder as Windows holds it, with its drive, where the launcher used
    // it so (Outcome::OwnPathWide).
    WidePathBuffer wideFolder;
    ShownPath folderShown;  // the folder the run used, after the drive
    PathBuffer commandParameters;
    // Whether a launcher is at that path; not asked where the run used no form of it.
    bool launcherChecked;
    DWORD launcherAttributes;

    Outcome applicationKey;
    DWORD applicationKeyCode;
    DWORD entriesVisited;
    EntryAccount entries[kKeptEntries];
    Outcome scanEnd;  // Outcome::EnumerationEnded, or Outcome::None when an entry ended the scan
    DWORD scanEndIndex;
    DWORD scanEndCode;

    Outcome windowsVersion;  // Outcome::None when the run did not need it
    DWORD osVersion[kMostVersionNumbers];
    Outcome installer;    // Outcome::None when a registered copy ended the run
    DWORD installerCode;  // Windows' answer, for an installer outcome that is a refusal
    DWORD installerLastError;

    int startRequests;
    StartAccount start;  // the last start request: the one the run ended with
};

// The kept entry for the entry at enumeration index `index`.
inline DWORD KeptEntrySlot(DWORD index)
{
    return index < kKeptEntries ? index : kKeptEntries - 1;
}

// Entries kept in detail.
inline DWORD KeptEntries(const RunAccount& run)
{
    return run.entriesVisited < kKeptEntries ? run.entriesVisited : kKeptEntries;
}

inline bool IsMissing(DWORD attributes)
{
    return attributes == INVALID_FILE_ATTRIBUTES;
}
