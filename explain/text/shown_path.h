// Names as the explanation shows them: in UTF-8, as Explorer shows them. A
// name the run had as Windows holds it goes in as it is (utf8_text.h); one it
// had only in the ANSI code page is read in that code page, as Windows reads it.
#pragma once

#include "platform/windows_services.h"

#include <cstddef>

// Writes `length` bytes of ANSI text (fewer where a zero byte comes first)
// into `target` as UTF-8 with a terminator, cut after a whole character where
// it does not fit `capacity` bytes.
void ShowAnsi(const WindowsServices& os, const char* bytes, std::size_t length, char* target, std::size_t capacity);
