// The launcher's own path as the explanation gives it to the launcher's run:
// either a PATH from the command line or launcher.exe beside this program.
#pragma once

#include "platform/windows_services.h"

#include <cstddef>

// Makes `os.GetModuleFileNameW` answer `path` (as Windows holds it) for any
// module, and `os.GetModuleFileNameA` its ANSI form as Windows gives it:
// written by `os.WideCharToMultiByte` with Windows' best-fit for characters
// the code page lacks. Both answer as Windows 7 and later: the path and its
// terminator when they fit the buffer, else as much as fits with a terminator
// and a count equal to the buffer size. `path` must live as long as `os` is used.
void AnswerModulePathWith(WindowsServices& os, const WCHAR* path);

// Replaces the file name at the end of the zero-terminated `ownPath` (after
// its last `\` or `/`) with "launcher.exe". Returns false, leaving `target`
// empty, when the result and its terminator would not fit `capacity` characters.
bool LauncherBeside(const WCHAR* ownPath, WCHAR* target, std::size_t capacity);
