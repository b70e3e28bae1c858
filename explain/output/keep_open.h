// Keeping the window open when launcher-explain.exe was double-clicked.
//
// Explorer starts a console program in a console window of its own, which
// closes the moment the program ends: the user sees a flash. Windows says
// nowhere "started from Explorer", but such a program is the only process
// attached to its console, while one run from a prompt shares the console
// with the prompt's own process (cmd.exe, powershell.exe), and one whose
// output is redirected is read by no one in the window. So the run waits for
// Enter exactly when its standard output is a console and
// GetConsoleProcessList counts one process. (Under Wine a program started by
// `wine` from a terminal is likewise alone on its console, one started through
// `wine cmd /c` is not, and one whose output is a pipe has no console.)
#pragma once

#include "explain/output/console_output.h"
#include "explain/output/console_services.h"

// Whether the run should end by waiting for Enter.
bool IsAloneOnConsole(const ConsoleServices& console, const StandardOutput& out);

// Writes "Press Enter to close this window." and reads standard input up to
// the end of a line, or to its end.
void WaitForEnter(const ConsoleServices& console, StandardOutput& out);
