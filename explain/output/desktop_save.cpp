#include "explain/output/desktop_save.h"

#include "explain/output/text_lines.h"
#include "explain/text/machine_words.h"
#include "explain/text/utf8_text.h"
#include "explain/text/windows_answers.h"

namespace {

// SHGetFolderPathW's CSIDL_DESKTOPDIRECTORY and SHGFP_TYPE_CURRENT (shlobj.h,
// which windows.h does not bring): the folder, where it is now.
constexpr int kDesktopFolder = 0x0010;
constexpr DWORD kFolderAsItIsNow = 0;

// Names tried before giving up: a desktop with 99 explanations of one minute is not a user's.
constexpr unsigned kMostNames = 99;

struct Name {
    WCHAR* text;
    std::size_t length;
    std::size_t capacity;
};

// ASCII text, a piece at a time, onto the name.
void AppendPiece(void* context, const char* ascii, std::size_t length)
{
    Name& name = *static_cast<Name*>(context);
    for (std::size_t i = 0; i < length && name.length + 1 < name.capacity; ++i) {
        name.text[name.length++] = static_cast<WCHAR>(ascii[i]);
    }
    name.text[name.length] = 0;
}

// FOLDER\Pictavera launcher explanation 2026-12-13 14.05[ (N)].txt: a dot
// between hour and minute, since a name cannot hold a colon.
void ComposeName(WCHAR* target, const WCHAR* folder, const SYSTEMTIME& time, unsigned number)
{
    Name name = {target, 0, kLongestDesktopName};
    for (; folder[name.length] != 0 && name.length + 1 < name.capacity; ++name.length) {
        target[name.length] = folder[name.length];
    }
    // The folder is never empty (folderNamed); each piece after it ends the name.
    if (target[name.length - 1] != static_cast<WCHAR>('\\')) {
        AppendPiece(&name, "\\", 1);
    }
    const TextSink out = {&AppendPiece, &name};
    Put(out, "Pictavera launcher explanation ");
    PutDateAndTime(out, time, '.');
    if (number > 1) {
        Put(out, " (");
        PutNumber(out, number);
        Put(out, ")");
    }
    Put(out, ".txt");
}

}  // namespace

void SaveToDesktop(const ConsoleServices& console, const SYSTEMTIME& time,
                   void (*write)(void* context, const TextSink& out), void* context, SavedText& saved,
                   DesktopSave& result)
{
    result = {};
    WCHAR folder[MAX_PATH] = {};  // SHGetFolderPathW writes at most MAX_PATH units, its terminator included
    result.folderAnswer = console.SHGetFolderPathW(nullptr, kDesktopFolder, nullptr, kFolderAsItIsNow, folder);
    result.folderNamed = result.folderAnswer == S_OK && folder[0] != 0;
    if (!result.folderNamed) {
        return;
    }
    ComposeName(result.path, folder, time, 1);
    BeginSaving(saved, console, result.path);
    LineSink lines;
    StartLines(lines, &SaveLine, &saved);
    write(context, TextInto(lines));
    FinishLines(lines);
    if (!CloseSaving(saved)) {
        return;
    }
    // The names are tried in turn, and a file is put only where none is.
    for (unsigned number = 1; number <= kMostNames; ++number) {
        ComposeName(result.path, folder, time, number);
        if (PlaceSaving(saved, result.path, false)) {
            result.saved = true;
            return;
        }
        if (!SavingClashed(saved)) {
            return;
        }
    }
    GiveUpSaving(saved);
}

void PutDesktopSave(const DesktopSave& result, const SavedText& saved, const TextSink& out)
{
    if (!result.folderNamed) {
        Put(out, "Windows did not name the Desktop folder: ");
        PutResult(out, result.folderAnswer);
        return;
    }
    if (!result.saved) {
        PutSaveProblem(saved, out);
        return;
    }
    PutWideText(out, result.path);
}
