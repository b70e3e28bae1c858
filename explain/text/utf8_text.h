// launcher-explain.exe's text is UTF-8 from the moment it is made until it
// leaves the program (output/), where it is converted once for the console,
// a redirected output or the saved file. Names arrive as Windows holds them,
// in UTF-16; these put them into the text, and tell where a UTF-8 character
// begins, so that no character is ever cut in two.
#pragma once

#include "explain/text/text_sink.h"
#include "platform/windows_types.h"

#include <cstddef>

// Writes `units` UTF-16 units of `wide` as UTF-8. A surrogate pair is one
// character; a unit of a broken pair becomes U+FFFD, as Windows converts it.
void PutWide(const TextSink& out, const WCHAR* wide, std::size_t units);
// The same for zero-terminated text, or none.
void PutWideText(const TextSink& out, const WCHAR* wide);

// The bytes of the UTF-8 sequence that `lead` begins (1 to 4); 1 also for a
// byte that begins none (a continuation byte, or one UTF-8 never uses), so
// that broken text moves on one byte at a time.
std::size_t Utf8SequenceLength(char lead);

// Of the first `length` bytes of `text`, how many form whole characters: a
// sequence cut by the end is left out. Bytes that begin no sequence count
// one each, so that broken text still moves on.
std::size_t WholeUtf8(const char* text, std::size_t length);

// `units` of `wide` as UTF-8 in `target`, zero-terminated, cut after a whole
// character where it does not fit `capacity` bytes (at least 1: a target array).
void CopyAsUtf8(char* target, std::size_t capacity, const WCHAR* wide, std::size_t units);
