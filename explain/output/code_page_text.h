// The one place where launcher-explain.exe's text changes form. The text is
// made in the ANSI code page, as the launcher holds its paths; the console
// takes UTF-16, the saved file UTF-8, and names arrive as Windows holds them
// (UTF-16) and are written in the ANSI code page as Windows' ANSI interfaces
// would: best-fit where the code page lacks a character.
#pragma once

#include "explain/output/console_services.h"

#include <cstddef>

// Each returns the units or bytes written to the target, or 0 when the text
// is empty, cannot be converted or does not fit `capacity`. No terminator.
std::size_t AnsiToWide(const ConsoleServices& console, const char* ansi, std::size_t length, WCHAR* wide,
                       std::size_t capacity);
std::size_t WideToUtf8(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* utf8,
                       std::size_t capacity);
std::size_t WideToAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* ansi,
                       std::size_t capacity);
