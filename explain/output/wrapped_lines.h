// Lines in a console window, wrapped at word boundaries to the window's width.
//
// A console wraps a line that is wider than its window wherever the window
// ends, mid-word; and a line exactly as wide as the window moves the cursor
// on by itself, so that the line end that follows leaves an empty row. So a
// line is broken before the word that would pass the last column but one,
// a word longer than a whole row is cut at a character boundary, and a line
// that begins with a label padded to the value column (PutLabel) goes on
// below its value, so that the values still line up. Only the window wraps:
// a redirected output and the saved file keep whole lines.
#pragma once

#include "platform/windows_types.h"

#include <cstddef>

struct Wrapping {
    std::size_t width;   // the window's columns; 0: no wrapping
    std::size_t column;  // where the row being written has got to
    std::size_t indent;  // where a continuation row of this line starts
    bool midLine;        // a part of this line has been handed on already
};

// Where the units of text go: pieces of the line, breaks ("\r\n") and indentation.
struct WrappedSink {
    void (*write)(void* context, const WCHAR* units, std::size_t count);
    void* context;
};

// Hands on `count` units of `text`, a line or a part of one (`ended` false: more of it
// follows), wrapped; `ended` adds the line end.
void WrapLine(Wrapping& w, const WCHAR* text, std::size_t count, bool ended, const WrappedSink& out);

// The columns a character takes in a console window: two for the wide
// characters of East Asian scripts (and emoji), one for the others.
std::size_t ColumnsOf(unsigned long codePoint);
