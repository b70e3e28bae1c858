#include "launcher/file_path.h"

#include <cstdint>

namespace {

bool SameWide(const WCHAR* a, const WCHAR* b)
{
    std::size_t i = 0;
    while (a[i] != 0 && a[i] == b[i]) {
        ++i;
    }
    return a[i] == b[i];
}

// The refusal Windows answered with `code`, and the reason it left behind.
StartAnswer Refused(const WindowsServices& os, DWORD code)
{
    return StartAnswer{false, code, os.GetLastError()};
}

}  // namespace

bool ToExactAnsi(const WindowsServices& os, const WCHAR* wide, PathBuffer& target)
{
    // No best-fit flags are passed (UTF-8 as the ANSI code page refuses them):
    // whether the bytes read back as the same path is what decides, in every
    // code page.
    const int written =
        os.WideCharToMultiByte(CP_ACP, 0, wide, -1, target, static_cast<int>(sizeof target), nullptr, nullptr);
    if (written <= 0 || written > static_cast<int>(sizeof target) || target[written - 1] != '\0') {
        target[0] = '\0';
        return false;
    }
    WidePathBuffer readBack = {};
    const int read = os.MultiByteToWideChar(CP_ACP, 0, target, -1, readBack, static_cast<int>(kPathBufferSize));
    if (read <= 0 || read > static_cast<int>(kPathBufferSize) || !SameWide(readBack, wide)) {
        target[0] = '\0';
        return false;
    }
    return true;
}

PathForm ChoosePathForm(const WindowsServices& os, const WCHAR* wide, PathBuffer& ansi)
{
    if (ToExactAnsi(os, wide, ansi)) {
        return PathForm::Exact;
    }
    WidePathBuffer shortPath = {};
    const DWORD length = os.GetShortPathNameW(wide, shortPath, static_cast<DWORD>(kPathBufferSize));
    // 0 when it failed; the size it needs when it did not fit. On a volume
    // without short names Windows answers the path itself, which is no other form.
    if (length == 0 || length >= kPathBufferSize || shortPath[length] != 0 || SameWide(shortPath, wide)) {
        return PathForm::Wide;
    }
    return ToExactAnsi(os, shortPath, ansi) ? PathForm::Short : PathForm::Wide;
}

std::size_t WideFolderLength(const WCHAR* path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != 0; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') {
            length = i + 1;
        }
    }
    return length;
}

void WideFolderOf(const WCHAR* path, WidePathBuffer& folder)
{
    const std::size_t length = WideFolderLength(path);
    const std::size_t kept = length < kPathBufferSize ? length : 0;
    for (std::size_t i = 0; i < kept; ++i) {
        folder[i] = path[i];
    }
    folder[kept] = 0;
}

DWORD FileAttributes(const WindowsServices& os, const FilePath& path)
{
    return path.wide != nullptr ? os.GetFileAttributesW(path.wide) : os.GetFileAttributesA(path.ansi);
}

DWORD VersionInfoSize(const WindowsServices& os, const FilePath& path, DWORD* handle)
{
    return path.wide != nullptr ? os.GetFileVersionInfoSizeW(path.wide, handle)
                                : os.GetFileVersionInfoSizeA(path.ansi, handle);
}

BOOL VersionInfo(const WindowsServices& os, const FilePath& path, DWORD size, void* block)
{
    return path.wide != nullptr ? os.GetFileVersionInfoW(path.wide, 0, size, block)
                                : os.GetFileVersionInfoA(path.ansi, 0, size, block);
}

BOOL QueryRootRecord(const WindowsServices& os, const FilePath& path, const void* block, void** record, UINT* length)
{
    return path.wide != nullptr ? os.VerQueryValueW(block, L"\\", record, length)
                                : os.VerQueryValueA(block, "\\", record, length);
}

StartAnswer ShellStart(const WindowsServices& os, const FilePath& file, const char* parameters,
                       const FilePath& directory)
{
    HINSTANCE answer = nullptr;
    if (file.wide == nullptr) {
        answer = os.ShellExecuteA(nullptr, nullptr, file.ansi, parameters, directory.ansi, SW_SHOWNORMAL);
    } else {
        // The command string is made of bytes below 0x80, each one character.
        WCHAR wideParameters[kPathBufferSize] = {};
        for (std::size_t i = 0; parameters != nullptr && parameters[i] != '\0' && i + 1 < kPathBufferSize; ++i) {
            wideParameters[i] = static_cast<WCHAR>(static_cast<unsigned char>(parameters[i]));
        }
        answer = os.ShellExecuteW(nullptr, nullptr, file.wide, parameters != nullptr ? wideParameters : nullptr,
                                  directory.wide, SW_SHOWNORMAL);
    }
    // Above 32 when the shell started the file; else an SE_ERR_* value.
    const auto code = reinterpret_cast<std::uintptr_t>(answer);
    return code > 32 ? StartAnswer{true, 0, 0} : Refused(os, static_cast<DWORD>(code));
}

StartAnswer CommandLineStart(const WindowsServices& os, const FilePath& path)
{
    if (path.wide == nullptr) {
        char commandLine[kPathBufferSize + 2];
        QuoteCommandLine(commandLine, path.ansi, false);
        // WinExec answers 31 or less when Windows refused the start.
        const UINT answer = os.WinExec(commandLine, SW_SHOWNORMAL);
        return answer > 31 ? StartAnswer{true, 0, 0} : Refused(os, answer);
    }
    WCHAR commandLine[kPathBufferSize + 2];
    QuoteCommandLine(commandLine, path.wide, true);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(SW_SHOWNORMAL);
    PROCESS_INFORMATION process = {};
    if (os.CreateProcessW(nullptr, commandLine, nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process) == 0) {
        return Refused(os, 0);
    }
    os.CloseHandle(process.hThread);
    os.CloseHandle(process.hProcess);
    return StartAnswer{true, 0, 0};
}
