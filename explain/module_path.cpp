/*
 * Makes the module-path service answer a stored path, and builds the launcher's path from this
 * program's path by swapping its file name.
 */
#include "explain/module_path.h"

#include <cstring>

namespace {

// Holds only the caller's pointer, not a copy of the string.
const char* answeredPath = "";

DWORD WINAPI AnswerModulePath(HMODULE /*module*/, LPSTR fileName, DWORD size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t length = std::strlen(answeredPath);
    if (length < size) {
        std::memcpy(fileName, answeredPath, length + 1);
        return static_cast<DWORD>(length);
    }
    // Truncation case: for a 20-byte path and a size of 8, it copies 7 bytes plus a terminator and
    // returns 8.
    std::memcpy(fileName, answeredPath, size - 1);
    fileName[size - 1] = '\0';
    return size;
}

constexpr char kLauncherFileName[] = "launcher.exe";

}  // namespace

void AnswerModulePathWith(WindowsServices& os, const char* path)
{
    answeredPath = path;
    os.GetModuleFileNameA = &AnswerModulePath;
}

bool LauncherBeside(const LeadByteSet& leadBytes, const char* ownPath, char* target, std::size_t capacity)
{
    std::size_t folderLength = 0;
    // Walks by character, so the trail byte of a double-byte character that equals a backslash is
    // not taken as a folder separator.
    for (std::size_t at = 0; ownPath[at] != '\0';) {
        const std::size_t step = CharacterLength(leadBytes, ownPath + at);
        if (step == 1 && (ownPath[at] == '\\' || ownPath[at] == '/')) {
            folderLength = at + 1;
        }
        at += step;
    }
    if (capacity == 0) {
        return false;
    }
    target[0] = '\0';
    // The sizeof includes the terminator. For example, a 250-byte folder plus 13 bytes gives 263,
    // which fails a capacity of 260.
    if (folderLength + sizeof kLauncherFileName > capacity) {
        return false;
    }
    std::memcpy(target, ownPath, folderLength);
    std::memcpy(target + folderLength, kLauncherFileName, sizeof kLauncherFileName);
    return true;
}
