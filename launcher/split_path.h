// Splits a path into its drive ("D:") and its folder ("\dist\"), walking it by
// character so that a backslash inside a double-byte character is never taken
// for a separator.
#pragma once

#include "launcher/lead_bytes.h"
#include "launcher/path_buffer.h"

#include <cstddef>

// The longest folder SplitPath produces, in bytes before the terminator.
constexpr std::size_t kMaxFolderLength = 255;

// `path` is zero-terminated. `drive` gets the first two bytes when the second
// is a colon, else the empty string; `folder` gets what follows the drive up to
// and including the last separator (`\` or `/`), cut by whole characters to at
// most kMaxFolderLength bytes, or the empty string when there is no separator.
void SplitPath(const LeadByteSet& leadBytes, const char* path, PathBuffer& drive, PathBuffer& folder);
