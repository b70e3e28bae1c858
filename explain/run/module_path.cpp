#include "explain/run/module_path.h"

#include "explain/text/wide_text.h"
#include "launcher/file_path.h"

#include <cstring>

namespace {

// The ANSI form of the longest path Windows holds: up to four bytes a
// character (UTF-8 as the ANSI code page).
char answeredAnsi[kLongestWideText * 4];
const WCHAR* answeredPath = L"";

DWORD WINAPI AnswerModulePathWide(HMODULE /*module*/, LPWSTR fileName, DWORD size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t length = WideLength(answeredPath);
    if (length < size) {
        std::memcpy(fileName, answeredPath, (length + 1) * sizeof(WCHAR));
        return static_cast<DWORD>(length);
    }
    std::memcpy(fileName, answeredPath, (size - 1) * sizeof(WCHAR));
    fileName[size - 1] = 0;
    return size;
}

DWORD WINAPI AnswerModulePathAnsi(HMODULE /*module*/, LPSTR fileName, DWORD size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t length = std::strlen(answeredAnsi);
    if (length < size) {
        std::memcpy(fileName, answeredAnsi, length + 1);
        return static_cast<DWORD>(length);
    }
    std::memcpy(fileName, answeredAnsi, size - 1);
    fileName[size - 1] = '\0';
    return size;
}

constexpr WCHAR kLauncherFileName[] = L"launcher.exe";

}  // namespace

void AnswerModulePathWith(WindowsServices& os, const WCHAR* path)
{
    answeredPath = path;
    // No flags: the best-fit form, which is what Windows' ANSI interface gives.
    const int written = os.WideCharToMultiByte(CP_ACP, 0, path, -1, answeredAnsi, static_cast<int>(sizeof answeredAnsi),
                                               nullptr, nullptr);
    if (written <= 0) {
        answeredAnsi[0] = '\0';
    }
    answeredAnsi[sizeof answeredAnsi - 1] = '\0';
    os.GetModuleFileNameA = &AnswerModulePathAnsi;
    os.GetModuleFileNameW = &AnswerModulePathWide;
}

bool LauncherBeside(const WCHAR* ownPath, WCHAR* target, std::size_t capacity)
{
    const std::size_t folderLength = WideFolderLength(ownPath);
    if (capacity == 0) {
        return false;
    }
    target[0] = 0;
    if (folderLength + sizeof kLauncherFileName / sizeof(WCHAR) > capacity) {
        return false;
    }
    std::memcpy(target, ownPath, folderLength * sizeof(WCHAR));
    std::memcpy(target + folderLength, kLauncherFileName, sizeof kLauncherFileName);
    return true;
}
