// What one run of the launcher asked of Windows and what Windows answered, as
// noted by the recorder (recorder.h), plus the few facts the explanation takes
// afterwards from the launcher's own functions. A plain record: the text that
// explains the run is made from it alone.
#pragma once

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

struct EntryTrace {
    DWORD index;
    PathBuffer name;
    bool openAsked;
    LSTATUS openResult;
    bool valueAsked;
    LSTATUS valueResult;
    DWORD valueType;
    DWORD valueSize;  // as reported: the size needed when the value did not fit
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
};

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
