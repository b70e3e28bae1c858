#include "launcher/path_services.h"

bool IsEmptyPath(const FilePath& path)
{
    return path.wide != nullptr ? path.wide[0] == 0 : path.ansi == nullptr || path.ansi[0] == '\0';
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

void ShellStart(const WindowsServices& os, const FilePath& file, const char* parameters, const FilePath& directory)
{
    if (file.wide == nullptr) {
        os.ShellExecuteA(nullptr, nullptr, file.ansi, parameters, directory.ansi, SW_SHOWNORMAL);
        return;
    }
    WCHAR wideParameters[kPathBufferSize];
    if (parameters != nullptr) {
        WidenAscii(parameters, wideParameters, kPathBufferSize);
    }
    os.ShellExecuteW(nullptr, nullptr, file.wide, parameters != nullptr ? wideParameters : nullptr, directory.wide,
                     SW_SHOWNORMAL);
}
