// The fallback when no installed copy was started: run Pictavera\Setup.exe
// from the launcher's folder.
#pragma once

#include "launcher/launch_context.h"
#include "launcher/lead_bytes.h"
#include "launcher/run_report.h"
#include "platform/windows_services.h"

// Starts the installer through the shell on Windows 7 and later, as a command
// line before that, and does not wait for it; when Windows refuses the command
// line for want of elevation, asks the shell for it once more. Appends the
// installer's folder name to `context.folder` on the ANSI route; where no ANSI
// form names the launcher's folder, starts the installer through the wide
// services. Starts nothing where the launcher's own path gave no folder, or the
// installer's path would not fit a path buffer: such a path would name some
// other program. Tells `report` how, or why not, with Windows' answer.
void LaunchInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                     const RunReport* report = nullptr);
