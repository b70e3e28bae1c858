// Small helpers for text as Windows holds it: UTF-16 units, in WCHAR (16 bits
// on Windows, the host's wchar_t in the Linux builds, which hold the same values).
#pragma once

#include "launcher/path_buffer.h"
#include "platform/windows_types.h"

#include <cstddef>
#include <type_traits>

// The longest text Windows hands over as a path or an argument, in UTF-16
// units with the terminator.
constexpr std::size_t kLongestWideText = 32768;

// Units of the zero-terminated `text`, at most kLongestWideText.
inline std::size_t WideLength(const WCHAR* text)
{
    return BoundedLength(text, kLongestWideText);
}

// The unit as a number, never negative.
inline unsigned long CodeUnit(WCHAR unit)
{
    return static_cast<std::make_unsigned_t<WCHAR>>(unit);
}

// The first unit of a character beyond 16 bits, which a second unit follows.
inline bool IsHighSurrogate(WCHAR unit)
{
    return CodeUnit(unit) >= 0xD800 && CodeUnit(unit) <= 0xDBFF;
}

inline bool IsLowSurrogate(WCHAR unit)
{
    return CodeUnit(unit) >= 0xDC00 && CodeUnit(unit) <= 0xDFFF;
}
