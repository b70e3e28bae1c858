// The explanation is written in many small pieces of UTF-8; the console, a
// redirected output and the saved file want it a line at a time, so that a
// line is converted whole and no character is split between two
// conversions. A LineSink is a TextSink that gathers the pieces and hands on
// each line without its '\n'. A line longer than its buffer is handed on in
// parts, each cut after a whole UTF-8 character.
#pragma once

#include "explain/text/text_sink.h"

#include <cstddef>

// Longer than any line of an explanation but the rare path shown with many
// \u+XXXX; longer ones still work, in parts.
constexpr std::size_t kLongestLine = 2048;

struct LineSink {
    // `ended`: the line ends after these bytes; otherwise more of it follows.
    void (*line)(void* context, const char* bytes, std::size_t length, bool ended);
    void* context;
    char pending[kLongestLine];
    std::size_t length;
};

// A LineSink that hands lines to `line`.
void StartLines(LineSink& lines, void (*line)(void* context, const char* bytes, std::size_t length, bool ended),
                void* context);

// The TextSink that feeds `lines`.
TextSink TextInto(LineSink& lines);

// Hands on what is left of a last line without '\n', as a part: no line end
// is added.
void FinishLines(LineSink& lines);
