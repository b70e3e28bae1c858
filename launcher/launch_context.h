// What the run knows about where the launcher was started from: its drive,
// its folder and the command string handed to every program started through
// the shell. Built once, before anything is started.
#pragma once

#include "launcher/lead_bytes.h"
#include "launcher/path_buffer.h"
#include "launcher/run_report.h"
#include "platform/windows_services.h"

// The command string: the drive goes in place of %s, so a started program
// learns the root folder of the launcher's drive ("{D:\}").
constexpr char kCommandFormat[] = "-runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {%s\\}";

struct LaunchContext {
    PathBuffer drive;              // "D:", or empty
    PathBuffer folder;             // "\dist\", or empty
    PathBuffer commandParameters;  // kCommandFormat applied to `drive`, or empty without an own path
    // How the launcher's own path was had: one of the own-path outcomes. It
    // says where the installer is looked for: in `folder` (Exact, Short, and
    // None, whose folder is empty), in `wideFolder` (Wide, where `folder` stays
    // empty and `drive` holds the exact drive), or nowhere (Cut, WideUnknown:
    // a folder taken from such a path would name another folder).
    Outcome ownPath;
    WidePathBuffer wideFolder;  // for OwnPathWide: the folder with its drive, as Windows holds it, "D:\dist\"
};

// Fills a zero-filled `context` from the launcher's own path, and tells
// `report` how the path was had.
void BuildLaunchContext(const WindowsServices& os, const LeadByteSet& leadBytes, HMODULE module, LaunchContext& context,
                        const RunReport* report = nullptr);

// kCommandFormat with `drive` (at most two bytes are used) in place of %s.
void FormatCommandParameters(PathBuffer& target, const char* drive);
