#include "launcher/compose_path.h"

namespace {

bool IsEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// Whether the folder's last character is a separator. Stepping back through a
// double-byte string is ambiguous, so the folder is walked forward and the
// start of its last character remembered.
bool EndsWithSeparator(const LeadByteSet& leadBytes, const char* folder)
{
    const char* last = folder;
    std::size_t lastLength = 0;
    for (const char* at = folder; *at != '\0'; at += lastLength) {
        last = at;
        lastLength = CharacterLength(leadBytes, at);
    }
    return lastLength == 1 && (*last == '\\' || *last == '/');
}

}  // namespace

bool ComposePath(const LeadByteSet& leadBytes, PathBuffer& target, const char* drive, const char* folder,
                 const char* name, const char* extension)
{
    target[0] = '\0';
    if (!IsEmpty(drive)) {
        target[0] = drive[0];
        target[1] = ':';
        target[2] = '\0';
    }
    bool fits = true;
    if (!IsEmpty(folder)) {
        fits = AppendText(target, sizeof target, folder);
        if (fits && !EndsWithSeparator(leadBytes, folder)) {
            fits = AppendText(target, sizeof target, "\\");
        }
    }
    if (fits && !IsEmpty(name)) {
        fits = AppendText(target, sizeof target, name);
    }
    if (fits && !IsEmpty(extension)) {
        if (extension[0] != '.') {
            fits = AppendText(target, sizeof target, ".");
        }
        fits = fits && AppendText(target, sizeof target, extension);
    }
    if (!fits) {
        target[0] = '\0';
    }
    return fits;
}
