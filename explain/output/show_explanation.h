// Where an explanation goes: standard output (a console or not, see
// console_output.h), the file of --save (saved_text.h), and, for a run alone
// on its console (keep_open.h), a closing line that offers S to save the
// text on the desktop (desktop_save.h) or Enter to close. After S it waits
// for Enter, so that the user reads where the file is (or why it is not)
// before the window closes.
#pragma once

#include "explain/output/console_services.h"
#include "explain/run/machine_facts.h"
#include "explain/run/run_account.h"

struct ShowRequest {
    const WCHAR* saveFile;  // --save FILE, or nullptr
    // For the closing lines' command: this program's own path and the PATH
    // it was given (nullptr for none), as Windows holds them: the command
    // names them as the user sees them.
    const WCHAR* explainPath;
    const WCHAR* givenPath;
    // The machine as the user knows it, for the head of the text.
    const MachineFacts* machine;
};

// Shows the explanation of `run` (with the machine's facts at its head), saves it when asked and closes a run
// alone on its console. Returns the exit code: 0, or 1 when the file could
// not be saved (the explanation is shown all the same, and the reason goes
// to standard error).
int ShowExplanation(const ConsoleServices& console, const RunAccount& run, const ShowRequest& request);

// Writes `message` (UTF-8 lines ended by '\n') to standard output or, with
// `toError`, to standard error, waits for Enter when alone on the console,
// and returns `exitCode`.
int EndWithMessage(const ConsoleServices& console, const char* message, bool toError, int exitCode);
