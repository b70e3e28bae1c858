// Paths as Windows holds them, for the route where no ANSI form names the
// file: the code page cannot write the path exactly and Windows has no short
// path for it that the code page can (a volume without short names, a short
// path that is not exact or does not fit). Such a path is joined and started
// through the wide services, in as many characters as a path buffer has bytes.
#pragma once

#include "launcher/exact_path.h"

#include <cstddef>

// Units before the terminator.
std::size_t WideLength(const WCHAR* text);

// Appends the zero-terminated `text` to the string in `buffer`; returns false,
// leaving `buffer` unchanged, when the result and its terminator would not fit
// `capacity` characters.
bool AppendWide(WCHAR* buffer, std::size_t capacity, const WCHAR* text);

// Writes into `folder` the zero-terminated `path` up to and including its last
// separator (`\` or `/`): the folder with its drive or share, or the empty
// string when `path` has no separator.
void WideFolderOf(const WCHAR* path, WidePathBuffer& folder);

// Writes the zero-terminated `text`, whose bytes are all below 0x80, into
// `target` as wide characters, cut by whole characters to `capacity` with its
// terminator. Only the command string, which is made of such bytes, goes this way.
void WidenAscii(const char* text, WCHAR* target, std::size_t capacity);
