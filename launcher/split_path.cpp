#include "launcher/split_path.h"

#include <cstring>

namespace {

bool IsSeparator(char character)
{
    return character == '\\' || character == '/';
}

}  // namespace

void SplitPath(const LeadByteSet& leadBytes, const char* path, PathBuffer& drive, PathBuffer& folder)
{
    drive[0] = '\0';
    folder[0] = '\0';

    const char* rest = path;
    if (path[0] != '\0' && path[1] == ':') {
        drive[0] = path[0];
        drive[1] = path[1];
        drive[2] = '\0';
        rest = path + 2;
    }

    // Walk the rest by character. `keptEnd` is where the folder ends: just past
    // the last separator seen, or, when that lies beyond the longest folder,
    // at the last character boundary that still fits.
    std::size_t keptEnd = 0;
    std::size_t lastFitting = 0;
    std::size_t position = 0;
    while (rest[position] != '\0') {
        const std::size_t length = CharacterLength(leadBytes, rest + position);
        const std::size_t next = position + length;
        if (next <= kMaxFolderLength) {
            lastFitting = next;
        }
        if (length == 1 && IsSeparator(rest[position])) {
            keptEnd = lastFitting;
        }
        position = next;
    }

    std::memcpy(folder, rest, keptEnd);
    folder[keptEnd] = '\0';
}
