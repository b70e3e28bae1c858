// One explained run: the launcher's own run against the recorder, then the few
// facts the explanation needs that the run does not leave in its calls (the
// lead bytes, the launch context, the Windows version when the run did not
// need it, the product version of each copy it looked at), each taken from the
// launcher's own function for it; and whether the launcher and the program it
// asks to start are there, asked through the same services.
#pragma once

#include "explain/trace.h"
#include "platform/windows_services.h"

// Runs the launcher with `module` against `os`, starting nothing, and fills
// `trace`. Returns the launcher's exit code.
int ExplainRun(const WindowsServices& os, HMODULE module, RunTrace& trace);
