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

// Whether standard input is the console, so that one key can be read: a
// redirected input is read a line at a time, as before.
bool CanReadOneKey(const ConsoleServices& console);

// Writes "Press S to save this text to your Desktop, or Enter to close." and
// reads one key at a time, the console's line mode switched off (and back on
// after), until S or Enter, or until the input ends (as Enter). Other keys
// are passed over; Ctrl+C still ends the program.
bool AskToSave(const ConsoleServices& console, StandardOutput& out);
