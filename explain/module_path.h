// The launcher's own path as the explanation gives it to the launcher's run:
// either a PATH from the command line or launcher.exe beside this program.
#pragma once

#include "launcher/lead_bytes.h"
#include "platform/windows_services.h"

#include <cstddef>

// Makes `os.GetModuleFileNameA` answer `path` for any module, as Windows 7 and
// later answer: the path and its terminator when they fit the buffer, else as
// much as fits with a terminator and a count equal to the buffer size. `path`
// must live as long as `os` is used.
void AnswerModulePathWith(WindowsServices& os, const char* path);

// Replaces the file name at the end of the zero-terminated `ownPath` (after
// its last `\` or `/`, found by character) with "launcher.exe". Returns false,
// leaving `target` empty, when the result and its terminator would not fit
// `capacity` bytes.
bool LauncherBeside(const LeadByteSet& leadBytes, const char* ownPath, char* target, std::size_t capacity);
