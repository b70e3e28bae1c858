// Windows looks for a DLL loaded by name in the program's own folder before
// the system folder, unless the DLL is one of the few it always takes from the
// system ("known DLLs"). version.dll is not one of them on every version, and
// the launcher runs from folders anyone may write to (downloads, USB sticks):
// a version.dll dropped beside it would run inside it. The launcher therefore
// imports only kernel32 and the C runtime, narrows the search before it loads
// anything, and loads every other DLL by its full path in the system folder.
#pragma once

#include "platform/windows_types.h"

// Narrows the DLL search of the process. Returns true when the system folder
// alone is searched from now on (Windows 7 and later, or earlier with the
// update that brought SetDefaultDllDirectories); otherwise the current folder
// is dropped from the search and the DLLs that the shell loads on demand are
// loaded now from the system folder, so that no copy beside the launcher can
// be the one picked later.
bool NarrowDllSearch();

// Loads `name` from the system folder by full path; nullptr when it cannot.
HMODULE LoadSystemLibrary(const char* name, bool systemSearchOnly);

// The export `name` of `module` as a `Function`; nullptr when either is missing.
template <typename Function>
Function LookUp(HMODULE module, const char* name)
{
    FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
    // Through the generic function type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}
