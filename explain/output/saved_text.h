// --save FILE: the explanation as a file to send to support.
//
// A file in one ANSI code page is unreadable on a machine with another, so the
// text is saved as it is made, UTF-8, with a byte-order mark and CR LF line ends: Notepad
// on any Windows opens it right, whatever the code page at either end
// (without the mark, Notepad before Windows 10 reads it in its own ANSI code
// page). The name is taken as Windows holds it (UTF-16), so any folder the
// user can name will do.
//
// Whole or not at all: the text goes to a new file beside FILE, named
// FILE.<process id>.part, which replaces FILE only once it is complete and
// flushed. Any failure removes that file and leaves FILE as it was: a
// read-only disc, a missing folder, a full disk, FILE being a folder.
#pragma once

#include "explain/output/console_services.h"
#include "explain/text/text_sink.h"

#include <cstddef>

// The longest name Windows takes, in UTF-16 units without the terminator.
constexpr std::size_t kLongestSaveName = 32767;

struct SavedText {
    const ConsoleServices* console;
    const WCHAR* target;
    WCHAR partial[kLongestSaveName + 24];
    HANDLE file;
    bool failed;
    DWORD error;  // what GetLastError said when it failed
};

// Creates the partial file beside `target` and writes the byte-order mark;
// when it cannot, the reason is kept for PutSaveProblem and nothing more is
// written.
void BeginSaving(SavedText& saved, const ConsoleServices& console, const WCHAR* target);

// One line, or part of one, in UTF-8, saved as it is; `ended` adds CR LF.
// Shaped as a LineSink's callback, with the SavedText as its `context`.
void SaveLine(void* context, const char* utf8, std::size_t length, bool ended);

// Flushes and closes the partial file and puts it in the place of `target`;
// on any failure, before or now, removes it. True when FILE holds the text.
bool FinishSaving(SavedText& saved);

// The two steps of FinishSaving, for a file that must never replace one:
// CloseSaving flushes and closes the partial file (false, and the file
// removed, on any failure before or now); PlaceSaving renames it to `target`,
// over a file of that name with `replace`, else only where there is none.
// When that fails because a file is in the way (SavingClashed), the partial
// file stays for another name, and GiveUpSaving removes it; on any other
// failure it is removed. `target` is then the name PutSaveProblem gives.
bool CloseSaving(SavedText& saved);
bool PlaceSaving(SavedText& saved, const WCHAR* target, bool replace);
bool SavingClashed(const SavedText& saved);
void GiveUpSaving(SavedText& saved);

// "the explanation was not saved to FILE: the folder does not exist, code 3",
// without a line end.
void PutSaveProblem(const SavedText& saved, const TextSink& out);

// FILE as given, as Windows holds it, in UTF-8.
void PutSaveTarget(const SavedText& saved, const TextSink& out);
