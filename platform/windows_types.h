// Windows' own declarations on a Windows build; our minimal stand-ins elsewhere.
// This is the one place where the platform is chosen by the preprocessor.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winver.h>
#else
#include "platform/own_windows_types.h"
#endif
