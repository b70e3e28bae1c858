// The explanation is written in many small pieces; the console and the saved
// file want it converted from the ANSI code page a line at a time, so that no
// double-byte character is ever split between two conversions. A LineSink is
// a TextSink that gathers the pieces and hands on each line without its '\n'.
// A line longer than its buffer is handed on in parts, each cut after a whole
// character.
#pragma once

#include "explain/text/text_sink.h"
#include "launcher/lead_bytes.h"

#include <cstddef>

// Longer than any line of an explanation (a path escaped byte by byte takes
// 4 x 259 bytes); longer ones still work, in parts.
constexpr std::size_t kLongestLine = 2048;

struct LineSink {
    // `ended`: the line ends after these bytes; otherwise more of it follows.
    void (*line)(void* context, const char* bytes, std::size_t length, bool ended);
    void* context;
    LeadByteSet leadBytes;
    char pending[kLongestLine];
    std::size_t length;
};

// A LineSink that hands lines to `line`, walking characters by `leadBytes`.
void StartLines(LineSink& lines, const LeadByteSet& leadBytes,
                void (*line)(void* context, const char* bytes, std::size_t length, bool ended), void* context);

// The TextSink that feeds `lines`.
TextSink TextInto(LineSink& lines);

// Hands on what is left of a last line without '\n', as a part: no line end
// is added.
void FinishLines(LineSink& lines);
