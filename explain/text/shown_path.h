// Names as the explanation shows them: in UTF-8, as Explorer shows them. The
// text is made in Unicode and converted once more only where it leaves the
// program (explain/output/), so a name shows with every character it has,
// whatever the ANSI code page.
#pragma once

#include "platform/windows_services.h"

#include <cstddef>

// Writes `units` UTF-16 units of `wide` (fewer where a terminator comes
// first) into `target` as UTF-8 with a terminator, cut at a whole character
// when it does not fit `capacity` bytes. A unit that is half of no pair shows
// as U+FFFD. Returns the bytes written, without the terminator.
std::size_t ShowWide(const WCHAR* wide, std::size_t units, char* target, std::size_t capacity);

// The same for `length` bytes of ANSI text (fewer where a zero byte comes
// first), read in the ANSI code page as Windows reads it.
std::size_t ShowAnsi(const WindowsServices& os, const char* bytes, std::size_t length, char* target,
                     std::size_t capacity);
