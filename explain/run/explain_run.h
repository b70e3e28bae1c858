// One explained run: the launcher's own run against the recorder, with a
// report that writes each outcome the run tells into the account; then
// whether a launcher is at the path the run used, and the paths the run
// could not use as the ANSI code page writes them, as Windows holds them.
#pragma once

#include "explain/run/recorder.h"
#include "explain/run/run_account.h"
#include "platform/windows_services.h"

// Runs the launcher with `module` against `os`, starting nothing (a held-back
// start answers from what `programs` reads), and fills `run`. Returns the
// launcher's exit code.
int ExplainRun(const WindowsServices& os, const ProgramReader& programs, HMODULE module, RunAccount& run);
