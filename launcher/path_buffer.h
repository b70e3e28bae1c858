// A path buffer holds one zero-terminated byte string in the ANSI code page,
// in MAX_PATH bytes including the terminator. These helpers never write past
// the buffer and never read past a bound they are given.
#pragma once

#include "platform/windows_types.h"

#include <cstddef>

constexpr std::size_t kPathBufferSize = MAX_PATH;
using PathBuffer = char[kPathBufferSize];

// Length of the zero-terminated `text`, looking at no more than `limit` bytes.
std::size_t BoundedLength(const char* text, std::size_t limit);

// Appends `text` to the string in `buffer`; returns false, leaving `buffer`
// unchanged, when the result and its terminator would not fit `capacity` bytes.
bool AppendString(char* buffer, std::size_t capacity, const char* text);
