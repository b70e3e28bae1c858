// Fills the Windows services from the running system (Windows builds only).
#pragma once

#include "platform/windows_services.h"

// Narrows the process's DLL search to the system folder, loads advapi32,
// shell32 and version from there by full path and takes every service from
// them. A service whose DLL or export cannot be had is filled with one that
// fails, so the launcher passes over what depends on it.
void FillSystemServices(WindowsServices& os);

// Fills `os` with kernel32's services and those of the given DLLs; a DLL that
// is null, or lacks an export, leaves the matching services failing.
void FillServicesFrom(WindowsServices& os, HMODULE advapi, HMODULE version, HMODULE shell);
