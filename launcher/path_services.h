// The services that take a path, in the form the path is had in: an ANSI path
// (exact, or its short path) goes to the ANSI service, a path as Windows holds
// it to the wide one. The steps that check and start a file are written once
// over both forms and pick the service here.
#pragma once

#include "launcher/wide_path.h"
#include "platform/windows_services.h"

inline DWORD FileAttributes(const WindowsServices& os, const char* path)
{
    return os.GetFileAttributesA(path);
}

inline DWORD FileAttributes(const WindowsServices& os, const WCHAR* path)
{
    return os.GetFileAttributesW(path);
}

inline DWORD VersionInfoSize(const WindowsServices& os, const char* path, DWORD* handle)
{
    return os.GetFileVersionInfoSizeA(path, handle);
}

inline DWORD VersionInfoSize(const WindowsServices& os, const WCHAR* path, DWORD* handle)
{
    return os.GetFileVersionInfoSizeW(path, handle);
}

inline BOOL VersionInfo(const WindowsServices& os, const char* path, DWORD size, void* block)
{
    return os.GetFileVersionInfoA(path, 0, size, block);
}

inline BOOL VersionInfo(const WindowsServices& os, const WCHAR* path, DWORD size, void* block)
{
    return os.GetFileVersionInfoW(path, 0, size, block);
}

// The root record of a block read for a path of the same form.
inline BOOL QueryRootRecord(const WindowsServices& os, const char* /*pathForm*/, const void* block, void** record,
                            UINT* length)
{
    return os.VerQueryValueA(block, "\\", record, length);
}

inline BOOL QueryRootRecord(const WindowsServices& os, const WCHAR* /*pathForm*/, const void* block, void** record,
                            UINT* length)
{
    return os.VerQueryValueW(block, L"\\", record, length);
}

// Hands `file` to the shell with no window and the default verb, and does not
// wait for it. `parameters` (the command string, all below 0x80) and
// `directory` may be absent.
inline void ShellStart(const WindowsServices& os, const char* file, const char* parameters, const char* directory)
{
    os.ShellExecuteA(nullptr, nullptr, file, parameters, directory, SW_SHOWNORMAL);
}

inline void ShellStart(const WindowsServices& os, const WCHAR* file, const char* parameters, const WCHAR* directory)
{
    WCHAR wideParameters[kPathBufferSize];
    if (parameters != nullptr) {
        WidenAscii(parameters, wideParameters, kPathBufferSize);
    }
    os.ShellExecuteW(nullptr, nullptr, file, parameters != nullptr ? wideParameters : nullptr, directory,
                     SW_SHOWNORMAL);
}
