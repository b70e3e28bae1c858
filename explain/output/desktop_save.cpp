#include "explain/output/desktop_save.h"

#include "explain/output/text_lines.h"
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

void Append(Name& name, const char* ascii)
{
    for (; *ascii != '\0' && name.length + 1 < name.capacity; ++ascii) {
        name.text[name.length++] = static_cast<WCHAR>(*ascii);
    }
    name.text[name.length] = 0;
}

void AppendNumber(Name& name, unsigned value, std::size_t digits)
{
    char text[kLongestNumber + 1] = {};
    std::size_t count = FormatNumber(value, text);
    char padded[kLongestNumber + 1] = {};
    std::size_t at = 0;
    for (; count + at < digits; ++at) {
        padded[at] = '0';
    }
    for (std::size_t i = 0; i < count; ++i) {
        padded[at + i] = text[i];
    }
    Append(name, padded);
}

// FOLDER\Pictavera launcher explanation 2026-12-13 14.05[ (N)].txt: a dot
// between hour and minute, since a name cannot hold a colon.
void ComposeName(WCHAR* target, const WCHAR* folder, const SYSTEMTIME& time, unsigned number)
{
    Name name = {target, 0, kLongestDesktopName};
    for (; folder[name.length] != 0 && name.length + 1 < name.capacity; ++name.length) {
        target[name.length] = folder[name.length];
    }
    target[name.length] = 0;
    if (name.length > 0 && target[name.length - 1] != static_cast<WCHAR>('\\')) {
        Append(name, "\\");
    }
    Append(name, "Pictavera launcher explanation ");
    AppendNumber(name, time.wYear, 4);
    Append(name, "-");
    AppendNumber(name, time.wMonth, 2);
    Append(name, "-");
    AppendNumber(name, time.wDay, 2);
    Append(name, " ");
    AppendNumber(name, time.wHour, 2);
    Append(name, ".");
    AppendNumber(name, time.wMinute, 2);
    if (number > 1) {
        Append(name, " (");
        AppendNumber(name, number, 1);
        Append(name, ")");
    }
    Append(name, ".txt");
}

}  // namespace

void SaveToDesktop(const ConsoleServices& console, const SYSTEMTIME& time,
                   void (*write)(void* context, const TextSink& out), void* context, SavedText& saved,
                   DesktopSave& result)
{
    result = {};
    WCHAR folder[MAX_PATH + 1] = {};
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
