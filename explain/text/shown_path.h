// A path as Windows holds it, for the explanation, where the launcher could
// not use it as the ANSI code page writes it: each character the code page
// cannot write exactly is shown as \u+XXXX (its code point in hex), so that
// the support person reads the real name, not the look-alike that Windows'
// ANSI interfaces would show in its place.
#pragma once

#include "platform/windows_services.h"

#include <cstddef>

// Writes the zero-terminated `wide` into `target`, cut at a whole character
// when it does not fit `capacity` bytes.
void ShowWidePath(const WindowsServices& os, const WCHAR* wide, char* target, std::size_t capacity);
