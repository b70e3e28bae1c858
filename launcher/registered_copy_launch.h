// Before the installer is considered: start an installed copy of Pictavera.
// Installed copies are registered as sub-keys of
// HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Pictavera, each naming its executable in
// the string value AppName.
#pragma once

#include "launcher/file_path.h"
#include "launcher/launch_context.h"
#include "launcher/run_report.h"
#include "platform/windows_services.h"

// The application key below HKEY_LOCAL_MACHINE. The launcher reads it in the
// 32-bit view of the registry on every build, where the installer writes it.
constexpr char kApplicationKey[] = "SOFTWARE\\Velmora\\Pictavera";

// Visits the install entries in the order Windows enumerates them and starts,
// through the shell with the command string, the first whose executable exists
// as a file and whose product version is accepted; one the shell refuses is
// passed over like one that does not qualify. Returns whether the run is over:
// a copy was started, or the user declined the consent Windows asked to start
// it. Tells `report` what became of each entry.
bool TryLaunchRegisteredCopy(const WindowsServices& os, const LaunchContext& context,
                             const RunReport* report = nullptr);

// 1 when `path` names an existing file that is not a folder, else 0, with
// `failure`, when given, saying which.
int IsExistingFile(const WindowsServices& os, const FilePath& path, Outcome* failure = nullptr);
