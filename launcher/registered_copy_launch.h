// Before the installer is considered: start an installed copy of Pictavera.
// Installed copies are registered as sub-keys of
// HKEY_LOCAL_MACHINE\SOFTWARE\Velmora\Pictavera, each naming its executable in
// the string value AppName.
#pragma once

#include "launcher/launch_context.h"
#include "launcher/path_services.h"
#include "launcher/run_report.h"
#include "platform/windows_services.h"

// Visits the install entries in the order Windows enumerates them and starts,
// through the shell with the command string, the first whose executable exists
// as a file and whose product version is accepted. Returns whether a start was
// requested, whatever became of it. Tells `report` what became of each entry.
bool TryLaunchRegisteredCopy(const WindowsServices& os, const LaunchContext& context,
                             const RunReport* report = nullptr);

// 1 when `path` names an existing file that is not a folder, else 0, with
// `failure`, when given, saying which.
int IsExistingFile(const WindowsServices& os, const char* path, Outcome* failure = nullptr);
// The same for a path in either form: one as Windows holds it through the wide service.
int IsExistingFile(const WindowsServices& os, const FilePath& path, Outcome* failure = nullptr);
