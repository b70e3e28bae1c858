// What one run of the launcher asked of Windows and what Windows answered, as
// noted by the recorder (recorder.h), plus the few facts the explanation takes
// afterwards from the launcher's own functions. A plain record: the text that
// explains the run is made from it alone.
#pragma once

#include "launcher/exact_path.h"
#include "launcher/launch_context.h"
#include "launcher/lead_bytes.h"
#include "launcher/os_version.h"
#include "launcher/path_buffer.h"
#include "launcher/product_version.h"
#include "platform/windows_services.h"

#include <cstddef>

// Install entries kept in detail. A machine has a handful; should one have
// more, the first ones and the last visited (the one that may have started)
// are kept and the others only counted.
constexpr DWORD kKeptEntries = 64;

// A path as Windows holds it, written in the ANSI code page with \u+XXXX for
// each character the code page cannot write exactly: up to nine bytes each.
constexpr std::size_t kShownPathSize = kPathBufferSize * 9 + 1;

struct EntryTrace {
    DWORD index;
    PathBuffer name;
    bool openAsked;
    LSTATUS openResult;
    bool valueAsked;
    LSTATUS valueResult;
    DWORD valueType;
    DWORD valueSize;  // as reported: the size needed when the value did not fit
    // The value as Windows holds it, asked for a string value to write it exactly.
    bool valueWideAsked;
    LSTATUS valueWideResult;
    WidePathBuffer valueWide;
    bool shortPathAsked;
    bool pathChecked;
    PathBuffer path;  // the AppName path as the launcher used it
    DWORD attributes;
    bool versionSizeAsked;
    DWORD versionSize;
    bool blockAsked;
    bool blockAcquired;
    bool versionReadAsked;
    bool versionRead;
    bool rootAsked;
    bool rootFound;
    bool started;
    // After the run: the product version as the launcher's reader sees it.
    bool productVersionKnown;
    ProductVersion productVersion;
    // After the run, when the launcher did not use the value as it is: the value
    // as Windows holds it, shown in the code page.
    char valueShown[kShownPathSize];
};

// How the launcher wrote the entry's AppName in the ANSI code page, read off
// the calls it made: the wide value is asked for a string only, the short path
// only when the value cannot be written exactly, and the file is looked at
// only when one of the two can.
inline PathForm AppNameForm(const EntryTrace& entry)
{
    if (!entry.valueWideAsked) {
        return PathForm::Exact;
    }
    if (!entry.pathChecked) {
        return PathForm::None;
    }
    return entry.shortPathAsked ? PathForm::ShortPath : PathForm::Exact;
}

struct StartTrace {
    bool throughShell;  // ShellExecuteA; otherwise WinExec
    bool registeredCopy;
    bool windowGiven;
    bool verbGiven;
    char file[kPathBufferSize + 2];  // the file for the shell, or the whole command line
    bool parametersGiven;
    PathBuffer parameters;
    bool directoryGiven;
    PathBuffer directory;
    INT showCommand;
};

// Whether a file is there, as GetFileAttributesA answers.
struct FileCheck {
    bool checked;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES when nothing is there
};

inline bool IsMissing(const FileCheck& check)
{
    return check.checked && check.attributes == INVALID_FILE_ATTRIBUTES;
}

struct RunTrace {
    bool modulePathAsked;
    DWORD modulePathCount;
    char modulePath[kPathBufferSize + 1];  // the bytes Windows gave, terminated here even when it did not
    bool modulePathWideAsked;
    DWORD modulePathWideCount;
    WidePathBuffer modulePathWide;
    bool codePageAsked;
    UINT codePage;
    int versionRequests;

    bool applicationKeyAsked;
    LSTATUS applicationKeyResult;
    REGSAM applicationKeyAccess;
    DWORD entriesVisited;
    EntryTrace entries[kKeptEntries];
    bool enumerationEnded;  // by an answer other than success; otherwise a start ended the scan
    DWORD enumerationEndIndex;
    LSTATUS enumerationEndResult;

    int startRequests;
    StartTrace start;  // the first start request

    // After the run, from the launcher's own functions on the same services.
    LeadByteSet leadBytes;
    OwnPath ownPath;
    char modulePathShown[kShownPathSize];  // when the own path was not used as it is: as Windows holds it
    LaunchContext context;
    bool osVersionRead;
    OsVersion osVersion;

    // After the run, through the same services: whether the files the run
    // names are there. Windows starts nothing from a file that is not.
    FileCheck launcherFile;  // the launcher's own path; not checked when there is none or it was cut short
    FileCheck startedFile;   // the program of the first start request
    char startedProgram[kPathBufferSize + 2];  // that program: the file for the shell, the command line unquoted
};

// The kept entry for the `visit`-th entry visited (from 0).
inline DWORD KeptEntrySlot(DWORD visit)
{
    return visit < kKeptEntries ? visit : kKeptEntries - 1;
}
