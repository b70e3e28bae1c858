// The fallback when no installed copy was started: run Pictavera\Setup.exe
// from the launcher's folder.
#pragma once

#include "launcher/launch_context.h"
#include "launcher/lead_bytes.h"
#include "launcher/run_report.h"
#include "platform/windows_services.h"

// Makes one start request and does not wait for it; a second, through the
// shell, only when Windows refused the command-line start for want of
// elevation. Appends the installer's folder name to `context.folder` on the
// ANSI route. Where no ANSI form names the launcher's folder, starts the
// installer through the wide services. Starts nothing when the launcher's own
// path was cut short (Windows gave it whole in no form), was not had as Windows
// holds it, or the installer's path would not fit a path buffer: such a path
// would name some other program. Tells `report` how, or why not.
void LaunchInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                     const RunReport* report = nullptr);

// The command line that runs `path` with no arguments: the path itself, in
// double quotes when it holds a blank or a tab, so that Windows cannot take a
// leading part of it ("E:\my.exe") for the program to run. Returns false,
// leaving `target` empty, when that and its terminator do not fit `capacity`.
bool QuoteCommandLine(char* target, std::size_t capacity, const char* path);
