// What launcher-explain.exe knows of one run of the launcher: the outcomes
// the run itself told (launcher/run_report.h), and the values the text quotes
// as the recorder (recorder.h) noted them from the calls: the launcher's
// path, each entry's name and AppName with its type and size, and the start
// held back. A plain record: the text is made from it alone.
#pragma once

#include "launcher/file_path.h"
#include "launcher/lead_bytes.h"
#include "launcher/path_buffer.h"
#include "launcher/run_report.h"
#include "launcher/version_rule.h"
#include "platform/windows_services.h"

#include <cstddef>

// Install entries kept in detail. A machine has a handful; should one have
// more, the first ones and the last visited (the one that may have started)
// are kept and the others only counted.
constexpr DWORD kKeptEntries = 64;

// A path as Windows holds it, written in the ANSI code page with \u+XXXX for
// each character the code page cannot write exactly: up to nine bytes each.
constexpr std::size_t kShownPathSize = kPathBufferSize * 9 + 1;

// A program's path, as a start request names it: quotes around a command line
// take two units more than a path. A start through the wide services is shown
// as a path as Windows holds it is (kShownPathSize).
using StartPath = char[kShownPathSize + 2];
using WideStartPath = WCHAR[kPathBufferSize + 2];

struct EntryAccount {
    DWORD index;
    PathBuffer name;
    // AppName as the ANSI query answered, when it was asked for.
    bool valueAsked;
    DWORD valueType;
    DWORD valueSize;  // as reported: the size it needs when it did not fit
    DWORD valueKept;  // bytes of it in `value`: what the query wrote, at most the buffer
    char value[kPathBufferSize];
    // The string value as Windows holds it, where the run asked for that form,
    // and as the text shows it.
    bool valueWideKept;
    WidePathBuffer valueWide;
    char valueShown[kShownPathSize];
    // How the launcher wrote AppName, with the path in that form where it is
    // an ANSI one; Outcome::None if it did not.
    Outcome form;
    PathBuffer formPath;
    Outcome verdict;
    DWORD code;  // Windows' answer, for a verdict that is a refusal
    DWORD lastError;
    DWORD version[kMostVersionNumbers];
};

struct StartAccount {
    // Through the wide services (ShellExecuteW, CreateProcessW): the strings
    // are kept as Windows holds them below, and the ones above are their
    // shown form (shown_path.h).
    bool wide;
    StartPath file;  // the file for the shell, or the whole command line
    bool parametersGiven;
    char parameters[kShownPathSize];
    bool directoryGiven;
    char directory[kShownPathSize];
    StartPath program;  // the program it names: the file, or the command line without its quotes
    WideStartPath fileWide;
    WidePathBuffer parametersWide;
    WidePathBuffer directoryWide;
    WideStartPath programWide;
    // What GetFileAttributesA, or for a wide start GetFileAttributesW, answers
    // for it: Windows starts nothing that is not there, and the held-back
    // start is refused as Windows refuses it.
    DWORD programAttributes;
};

struct RunAccount {
    UINT codePage;
    // The launcher's path as Windows gave it to the run, and as Windows holds
    // it where the run could not use that form as it is.
    char modulePath[kPathBufferSize + 1];
    bool modulePathWideKept;
    WidePathBuffer modulePathWide;
    char modulePathShown[kShownPathSize];
    Outcome ownPath;
    // The path in the form the launcher used it: the ANSI one here, or, where
    // it used the path as Windows holds it, `modulePathWide`. Empty where the
    // launcher used no form of it.
    PathBuffer ownPathUsed;
    bool ownPathUsedWide;
    LeadByteSet leadBytes;
    PathBuffer drive;
    PathBuffer folder;
    // The folder as Windows holds it, with its drive, where the launcher used
    // it so (Outcome::OwnPathWide), and as the text shows it.
    WidePathBuffer wideFolder;
    char wideFolderShown[kShownPathSize];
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

inline bool IsMissing(DWORD attributes)
{
    return attributes == INVALID_FILE_ATTRIBUTES;
}
