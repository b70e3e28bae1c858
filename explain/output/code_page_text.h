// The one place where launcher-explain.exe's text changes form. The text is
// UTF-8 (text/utf8_text.h); it leaves the program converted once: to the
// console as UTF-16, which shows every character as it is; to the saved file
// as it is; to a redirected output in the ANSI code page, which is what a
// script reading it expects, each character the code page cannot write
// exactly as \u+XXXX, its code point. The command line arrives as Windows
// holds it (UTF-16); its options are compared in the ANSI code page as
// Windows' ANSI interfaces would give them: best-fit where it lacks a character.
#pragma once

#include "explain/output/console_services.h"
#include "explain/text/text_sink.h"

#include <cstddef>

// Each returns the units or bytes written to the target, or 0 when the text
// is empty, cannot be converted or does not fit `capacity`. No terminator.
std::size_t Utf8ToWide(const ConsoleServices& console, const char* utf8, std::size_t length, WCHAR* wide,
                       std::size_t capacity);
std::size_t WideToAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* ansi,
                       std::size_t capacity);

// Writes `units` of `wide` to `out` in the ANSI code page: every character
// it writes exactly as itself, every other one as \u+XXXX (upper-case hex, at
// least four digits; a character beyond 16 bits is one code point). Exactly
// means that the bytes read back as the same character: a best-fit
// look-alike or the default character does not, in any code page, UTF-8 as
// the ANSI code page included (which refuses the flags that would say so).
// A character Windows will not convert at all is written as \u+XXXX too.
void PutInAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, const TextSink& out);
