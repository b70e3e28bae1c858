// S in a double-clicked window: the explanation saved on the user's desktop.
//
// The desktop folder is the one Windows names (SHGetFolderPathW with
// CSIDL_DESKTOPDIRECTORY), in any language and wherever it was moved, never
// a path made from %USERPROFILE%\Desktop, which is wrong on Windows XP in
// other languages than English ("Bureau", "Escritorio"), and for a desktop
// moved elsewhere. The file is named after the date and time the text gives,
// "Pictavera launcher explanation 2026-12-13 14.05.txt", and never replaces a
// file: where one of that name is there, " (2)", " (3)", ... are tried. It is
// written as --save writes FILE: UTF-8 with a byte-order mark, whole or not
// at all (saved_text.h).
#pragma once

#include "explain/output/console_services.h"
#include "explain/output/saved_text.h"

// The longest desktop folder SHGetFolderPathW gives (MAX_PATH), with the
// file's name.
constexpr std::size_t kLongestDesktopName = MAX_PATH + 80;

struct DesktopSave {
    bool saved;
    // Why not, where it was not: the folder's query refused (`folderAnswer`),
    // or the file (the SavedText's reason).
    bool folderNamed;
    HRESULT folderAnswer;
    WCHAR path[kLongestDesktopName];  // the file saved, or the last name tried
};

// Writes the text that `write` gives (UTF-8 lines) to a new file on the
// desktop, named after `time`. `saved` is the SavedText to use.
void SaveToDesktop(const ConsoleServices& console, const SYSTEMTIME& time,
                   void (*write)(void* context, const TextSink& out), void* context, SavedText& saved,
                   DesktopSave& result);

// "C:\Users\Ann\Desktop\Pictavera launcher explanation 2026-12-13 14.05.txt"
// when saved; else why not, in Windows' words: "Windows did not name the
// Desktop folder: error, code 0x80004005" or "the explanation was not saved
// to ...: access denied, code 5". UTF-8, no line end.
void PutDesktopSave(const DesktopSave& result, const SavedText& saved, const TextSink& out);
