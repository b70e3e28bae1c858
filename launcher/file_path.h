// A path the launcher checks or starts, in the one form that names the real
// file. Windows' ANSI interfaces hand over a path that the ANSI code page
// cannot write in a "best-fit" form: a character the code page lacks becomes a
// look-alike that it has (č becomes c) or a question mark. That form names
// another file, or none, and a program planted at the look-alike path would run
// in place of the real one. So the launcher takes its paths from Windows' wide
// form and uses, in this order: the path written in the ANSI code page where
// that is exact; its short (8.3) path where Windows has one that the code page
// writes exactly; else the path as Windows holds it, through the wide services.
// This file is the one place that decides the form and, for each service that
// takes a path, picks the ANSI or the wide one by it.
#pragma once

#include "launcher/path_buffer.h"
#include "platform/windows_services.h"

#include <cstddef>

enum class PathForm : unsigned char {
    Exact,  // the path, which the ANSI code page writes exactly
    Short,  // its short path, since the code page cannot write the path exactly
    Wide,   // neither: the path as Windows holds it, through the wide services
};

// One path in the form the launcher uses it: `wide` for PathForm::Wide, else
// `ansi`. An absent path has neither.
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

// The path `wide` (zero-terminated, as Windows holds it) in the form that names
// its file. For PathForm::Exact and PathForm::Short that form is written into
// `ansi`, which is left empty for PathForm::Wide.
PathForm ChoosePathForm(const WindowsServices& os, const WCHAR* wide, PathBuffer& ansi);

// The path in `form`: `ansi` or `wide`, as ChoosePathForm left them.
inline FilePath InForm(PathForm form, const char* ansi, const WCHAR* wide)
{
    return form == PathForm::Wide ? WidePath(wide) : AnsiPath(ansi);
}

// Writes the zero-terminated `wide` in the ANSI code page into `target`.
// Returns true only when those bytes read back as exactly `wide` and fit with
// their terminator; otherwise false, with `target` empty.
bool ToExactAnsi(const WindowsServices& os, const WCHAR* wide, PathBuffer& target);

// Writes into `target` the drive ("D:") that begins `path`, or the empty
// string when it begins with none. A drive letter is a Latin letter, which
// every ANSI code page writes exactly and no best-fit form stands in for.
template <typename Unit>
void ExactDrive(const Unit* path, PathBuffer& target)
{
    // `path` may be `target` itself: both units are read before anything is written.
    const Unit letter = path[0];
    const bool isDrive = ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path[1] == ':';
    target[0] = '\0';
    if (isDrive) {
        target[0] = static_cast<char>(letter);
        target[1] = ':';
        target[2] = '\0';
    }
}

// Units of the zero-terminated wide `path` up to and including its last
// separator (`\` or `/`): its folder, with its drive or share; 0 without one.
std::size_t WideFolderLength(const WCHAR* path);

// Writes into `folder` the folder of the zero-terminated wide `path`
// (WideFolderLength), or the empty string when that folder and its terminator
// do not fit a path buffer: a shorter one would name another folder.
void WideFolderOf(const WCHAR* path, WidePathBuffer& folder);

// The services that take a path, through the service of its form.
DWORD FileAttributes(const WindowsServices& os, const FilePath& path);
DWORD VersionInfoSize(const WindowsServices& os, const FilePath& path, DWORD* handle);
BOOL VersionInfo(const WindowsServices& os, const FilePath& path, DWORD size, void* block);
// The root record of a block read for `path`.
BOOL QueryRootRecord(const WindowsServices& os, const FilePath& path, const void* block, void** record, UINT* length);

// Windows' answer to a start request. Nothing is started after a refusal
// unless the caller decides so: the answer says why Windows refused.
struct StartAnswer {
    bool started;
    DWORD code;       // the service's answer to a refusal: ShellExecute's SE_ERR_*, WinExec's, 0 for CreateProcessW
    DWORD lastError;  // what GetLastError said after the refusal; not read after a start
};

// Where the shell asked the user's consent to start a program (it needs
// elevation), and the user declined.
inline bool IsDeclined(const StartAnswer& answer)
{
    return !answer.started && answer.lastError == static_cast<DWORD>(ERROR_CANCELLED);
}

// Hands `file` to the shell with no window and the default verb, and does not
// wait for it. `parameters` (the command string, all below 0x80) may be absent,
// and so may `directory`, which is in the same form as `file`.
StartAnswer ShellStart(const WindowsServices& os, const FilePath& file, const char* parameters,
                       const FilePath& directory);

// Runs `path` as a command line with no arguments, shown normally, in the
// launcher's current folder, without waiting for it: WinExec for an ANSI path,
// CreateProcessW for one as Windows holds it (always in quotes).
StartAnswer CommandLineStart(const WindowsServices& os, const FilePath& path);

// The command line that runs `path` (at most 259 units) with no arguments: the
// path in double quotes when `quoteAlways` or when it holds a blank or a tab,
// so that Windows cannot take a leading part of it ("E:\my.exe") for the
// program to run; else the path itself.
template <typename Unit>
void QuoteCommandLine(Unit (&target)[kPathBufferSize + 2], const Unit* path, bool quoteAlways)
{
    const std::size_t length = BoundedLength(path, kPathBufferSize - 1);
    bool quoted = quoteAlways;
    for (std::size_t i = 0; i < length; ++i) {
        quoted = quoted || path[i] == ' ' || path[i] == '\t';
    }
    const std::size_t at = quoted ? 1 : 0;
    for (std::size_t i = 0; i < length; ++i) {
        target[at + i] = path[i];
    }
    if (quoted) {
        target[0] = '"';
        target[length + 1] = '"';
    }
    target[length + 2 * at] = 0;
}
