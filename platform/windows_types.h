// Windows' own declarations on a Windows build; our minimal stand-ins elsewhere.
// This is the one place where the platform is chosen by the preprocessor.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winver.h>
// Vista's answer to a start of a program that needs elevation; MinGW-w64's
// winerror.h does not have it.
#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740L
#endif
#else
#include "platform/own_windows_types.h"
#endif
