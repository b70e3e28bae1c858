// What the run knows about where the launcher was started from: its drive,
// its folder and the command string handed to every program started through
// the shell. Built once, before anything is started.
#pragma once

#include "launcher/exact_path.h"
#include "launcher/lead_bytes.h"
#include "launcher/path_buffer.h"
#include "launcher/run_report.h"
#include "launcher/wide_path.h"
#include "platform/windows_services.h"

// The command string: the drive goes in place of %s, so a started program
// learns the root folder of the launcher's drive ("{D:\}").
constexpr char kCommandFormat[] = "-runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {%s\\}";

struct LaunchContext {
    PathBuffer drive;              // "D:", or empty
    PathBuffer folder;             // "\dist\", or empty
    PathBuffer commandParameters;  // kCommandFormat applied to `drive`, or empty without an own path
    // Windows gave the launcher's path cut to the buffer. The drive is still
    // right, but a folder taken from the cut path would name another folder,
    // so `folder` stays empty and no installer is started from it.
    bool ownPathCut;
    // How the launcher's path was written in the ANSI code page. With
    // PathForm::Wide no ANSI form names the launcher's real folder: `folder`
    // stays empty, `drive` holds the drive only when it is exact, and the
    // installer is started from `wideFolder`. With PathForm::None the path was
    // not had as Windows holds it either, and no installer is started from it.
    PathForm ownPathForm;
    WidePathBuffer wideFolder;  // for PathForm::Wide: the folder with its drive, as Windows holds it, "D:\dist\"
};

// Fills a zero-filled `context` from the launcher's own path, and tells
// `report` how the path was had.
void BuildLaunchContext(const WindowsServices& os, const LeadByteSet& leadBytes, HMODULE module, LaunchContext& context,
                        const RunReport* report = nullptr);

// kCommandFormat with `drive` (at most two bytes are used) in place of %s.
void FormatCommandParameters(PathBuffer& target, const char* drive);
