// Windows' ANSI interfaces hand over a path that the ANSI code page cannot
// write in a "best-fit" form: a character the code page lacks becomes a
// look-alike that it has (č becomes c) or a question mark. That form names
// another file, or none, and a program planted at the look-alike path would
// run in place of the real one. So the launcher takes the paths it uses from
// Windows' wide form and writes them in the ANSI code page only where that is
// exact; otherwise it uses the path's short (8.3) form, when Windows has one
// that the code page writes exactly, or the path as Windows holds it through
// the wide services. This is the one place that decides which ANSI form, if
// any, names the file.
#pragma once

#include "launcher/path_buffer.h"
#include "platform/windows_services.h"

// A path in Windows' wide form, in as many characters as a path buffer has bytes.
using WidePathBuffer = WCHAR[kPathBufferSize];

enum class PathForm {
    Exact,      // the full path, which the ANSI code page writes exactly
    ShortPath,  // the full path cannot be written exactly; its short path can, and is used
    Wide,       // neither can: the path is used as Windows holds it, through the wide services
    None,       // the path was not had as Windows holds it, so whether a form is exact is unknown: not used
};

// Writes the zero-terminated `wide` in the ANSI code page into `target`.
// Returns true only when those bytes read back as exactly `wide` and fit with
// their terminator; otherwise false, with `target` empty.
bool ToExactAnsi(const WindowsServices& os, const WCHAR* wide, PathBuffer& target);

// The ANSI path that names the file at the zero-terminated wide path `wide`:
// the path itself when the code page writes it exactly, else its short path
// when Windows has one that differs from it and that the code page writes
// exactly. PathForm::Wide, with `target` empty, when there is neither: the
// path is then to be used as Windows holds it.
PathForm ExactAnsiPath(const WindowsServices& os, const WCHAR* wide, PathBuffer& target);

// Writes into `target` the drive ("D:") that begins `path`, or the empty
// string when it begins with none. A drive letter is a Latin letter, which
// every ANSI code page writes exactly and no best-fit form stands in for.
template <typename Character>
void ExactDrive(const Character* path, PathBuffer& target)
{
    // `path` may be `target` itself: both characters are read before anything is written.
    const auto letter = path[0];
    const bool isDrive = ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path[1] == ':';
    target[0] = '\0';
    if (isDrive) {
        target[0] = static_cast<char>(letter);
        target[1] = ':';
        target[2] = '\0';
    }
}
