// A path buffer holds one zero-terminated path in MAX_PATH units including the
// terminator: bytes in the ANSI code page, or UTF-16 units as Windows holds it.
// These helpers never write past the buffer and never read past a bound they
// are given.
#pragma once

#include "platform/windows_types.h"

#include <cstddef>

constexpr std::size_t kPathBufferSize = MAX_PATH;
using PathBuffer = char[kPathBufferSize];
using WidePathBuffer = WCHAR[kPathBufferSize];

// Units of `text` before its terminator, looking at no more than `limit`.
template <typename Unit>
std::size_t BoundedLength(const Unit* text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && text[length] != 0) {
        ++length;
    }
    return length;
}

// Appends the zero-terminated `text` to the string in `buffer`; returns false,
// leaving `buffer` unchanged, when the result and its terminator would not fit
// `capacity` units.
template <typename Unit>
bool AppendText(Unit* buffer, std::size_t capacity, const Unit* text)
{
    const std::size_t used = BoundedLength(buffer, capacity);
    const std::size_t added = BoundedLength(text, capacity);
    if (used + added + 1 > capacity) {
        return false;
    }
    for (std::size_t i = 0; i < added; ++i) {
        buffer[used + i] = text[i];
    }
    buffer[used + added] = 0;
    return true;
}
