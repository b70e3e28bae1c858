#include "explain/output/saved_text.h"

#include "explain/output/console_output.h"
#include "explain/text/utf8_text.h"
#include "explain/text/wide_text.h"
#include "explain/text/windows_answers.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Keeps the first failure's reason: what comes after it follows from it.
void Fail(SavedText& saved)
{
    if (!saved.failed) {
        saved.failed = true;
        saved.error = saved.console->GetLastError();
    }
}

void WriteAll(SavedText& saved, const char* bytes, std::size_t count)
{
    if (!WriteAllBytes(*saved.console, saved.file, bytes, count)) {
        Fail(saved);
    }
}

// FILE, then ".<process id>.part".
bool NamePartialFile(SavedText& saved)
{
    const std::size_t length = WideLength(saved.target);
    if (length == 0 || length > kLongestSaveName) {
        return false;
    }
    std::size_t at = 0;
    for (; at < length; ++at) {
        saved.partial[at] = saved.target[at];
    }
    char digits[kLongestNumber];
    const std::size_t count = FormatNumber(saved.console->GetCurrentProcessId(), digits);
    saved.partial[at++] = static_cast<WCHAR>('.');
    for (std::size_t digit = 0; digit < count; ++digit) {
        saved.partial[at++] = static_cast<WCHAR>(digits[digit]);
    }
    for (const char* suffix = ".part"; *suffix != '\0'; ++suffix) {
        saved.partial[at++] = static_cast<WCHAR>(*suffix);
    }
    saved.partial[at] = 0;
    return true;
}

}  // namespace

void BeginSaving(SavedText& saved, const ConsoleServices& console, const WCHAR* target)
{
    saved.console = &console;
    saved.target = target;
    saved.file = INVALID_HANDLE_VALUE;
    saved.failed = false;
    saved.error = 0;
    if (!NamePartialFile(saved)) {
        saved.failed = true;
        saved.error = static_cast<DWORD>(ERROR_INVALID_NAME);
        return;
    }
    saved.file =
        console.CreateFileW(saved.partial, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (saved.file == INVALID_HANDLE_VALUE) {
        Fail(saved);
        return;
    }
    WriteAll(saved, kByteOrderMark, sizeof kByteOrderMark - 1);
}

void SaveLine(void* context, const char* utf8, std::size_t length, bool ended)
{
    SavedText& saved = *static_cast<SavedText*>(context);
    if (saved.failed) {
        return;
    }
    WriteAll(saved, utf8, length);
    if (ended && !saved.failed) {
        WriteAll(saved, "\r\n", 2);
    }
}

bool CloseSaving(SavedText& saved)
{
    const ConsoleServices& console = *saved.console;
    if (saved.file == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (!saved.failed && console.FlushFileBuffers(saved.file) == 0) {
        Fail(saved);
    }
    if (console.CloseHandle(saved.file) == 0) {
        Fail(saved);
    }
    saved.file = INVALID_HANDLE_VALUE;
    if (saved.failed) {
        console.DeleteFileW(saved.partial);
    }
    return !saved.failed;
}

bool PlaceSaving(SavedText& saved, const WCHAR* target, bool replace)
{
    const ConsoleServices& console = *saved.console;
    saved.target = target;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (console.MoveFileExW(saved.partial, target, flags) != 0) {
        return true;
    }
    // Not the first failure's reason: the text is whole, only this name is refused.
    saved.failed = true;
    saved.error = console.GetLastError();
    if (replace || !SavingClashed(saved)) {
        console.DeleteFileW(saved.partial);
    }
    return false;
}

bool SavingClashed(const SavedText& saved)
{
    return saved.failed && (saved.error == static_cast<DWORD>(ERROR_ALREADY_EXISTS) ||
                            saved.error == static_cast<DWORD>(ERROR_FILE_EXISTS));
}

void GiveUpSaving(SavedText& saved)
{
    saved.console->DeleteFileW(saved.partial);
}

bool FinishSaving(SavedText& saved)
{
    return CloseSaving(saved) && PlaceSaving(saved, saved.target, true);
}

void PutSaveProblem(const SavedText& saved, const TextSink& out)
{
    Put(out, "the explanation was not saved to ");
    PutSaveTarget(saved, out);
    Put(out, ": ");
    PutAnswer(out, saved.error);
}

void PutSaveTarget(const SavedText& saved, const TextSink& out)
{
    PutWideText(out, saved.target);
}
