// Joins drive, folder, name and extension into one path, adding the colon
// after the drive letter, a separator after the folder and the dot before the
// extension where they are missing.
#pragma once

#include "launcher/lead_bytes.h"
#include "launcher/path_buffer.h"

// Each part is zero-terminated or absent (nullptr); absent and empty are the
// same. Of the drive only its first byte is used. Returns true with the path in
// `target`; when the path and its terminator would not fit, returns false and
// leaves `target` empty, so that a shortened path is never used.
bool ComposePath(const LeadByteSet& leadBytes, PathBuffer& target, const char* drive, const char* folder,
                 const char* name, const char* extension);
