// The services that take a path, in the form the launcher has the path in: an
// ANSI path (exact, or its short path) goes to the ANSI service, a path as
// Windows holds it to the wide one. The steps that check and start a file are
// written once over both forms and pick the service here.
#pragma once

#include "launcher/wide_path.h"
#include "platform/windows_services.h"

// One path in one of its two forms: `wide` when it is had as Windows holds it,
// else `ansi`; either may be absent (nullptr).
struct FilePath {
    const char* ansi;
    const WCHAR* wide;
};

inline FilePath AnsiPath(const char* path)
{
    return FilePath{path, nullptr};
}

inline FilePath WidePath(const WCHAR* path)
{
    return FilePath{nullptr, path};
}

// Whether the path is absent or empty.
bool IsEmptyPath(const FilePath& path);

DWORD FileAttributes(const WindowsServices& os, const FilePath& path);
DWORD VersionInfoSize(const WindowsServices& os, const FilePath& path, DWORD* handle);
BOOL VersionInfo(const WindowsServices& os, const FilePath& path, DWORD size, void* block);
// The root record of a block read for `path`, through the service of the same form.
BOOL QueryRootRecord(const WindowsServices& os, const FilePath& path, const void* block, void** record, UINT* length);

// Hands `file` to the shell with no window and the default verb, and does not
// wait for it. `parameters` (the command string, all below 0x80) may be absent,
// and so may `directory`, which is in the same form as `file`.
void ShellStart(const WindowsServices& os, const FilePath& file, const char* parameters, const FilePath& directory);
