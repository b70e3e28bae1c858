#include "explain/output/saved_text.h"

#include "explain/output/code_page_text.h"
#include "explain/output/console_output.h"
#include "explain/output/text_lines.h"
#include "explain/text/wide_text.h"
#include "explain/text/windows_answers.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
// One UTF-16 unit becomes at most three bytes of UTF-8; a surrogate pair, two
// units, becomes four.
constexpr std::size_t kUtf8PerUnit = 3;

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

void PutWide(const ConsoleServices& console, const TextSink& out, const WCHAR* text)
{
    constexpr std::size_t kPiece = 256;
    const std::size_t length = WideLength(text);
    for (std::size_t at = 0; at < length;) {
        std::size_t count = length - at < kPiece ? length - at : kPiece;
        // Never part a surrogate pair.
        if (at + count < length && IsHighSurrogate(text[at + count - 1])) {
            --count;
        }
        char bytes[kPiece * 2];
        const std::size_t converted = WideToAnsi(console, text + at, count, bytes, sizeof bytes);
        if (converted == 0) {
            return;
        }
        out.write(out.context, bytes, converted);
        at += count;
    }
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

void SaveLine(void* context, const char* ansi, std::size_t length, bool ended)
{
    SavedText& saved = *static_cast<SavedText*>(context);
    if (saved.failed) {
        return;
    }
    const ConsoleServices& console = *saved.console;
    WCHAR wide[kLongestLine];
    char utf8[kLongestLine * kUtf8PerUnit + 2];
    std::size_t bytes = 0;
    if (length > 0) {
        const std::size_t units = length <= kLongestLine ? AnsiToWide(console, ansi, length, wide, kLongestLine) : 0;
        bytes = WideToUtf8(console, wide, units, utf8, sizeof utf8 - 2);
        if (bytes == 0) {
            Fail(saved);
            return;
        }
    }
    if (ended) {
        utf8[bytes++] = '\r';
        utf8[bytes++] = '\n';
    }
    WriteAll(saved, utf8, bytes);
}

bool FinishSaving(SavedText& saved)
{
    const ConsoleServices& console = *saved.console;
    if (saved.file != INVALID_HANDLE_VALUE) {
        if (!saved.failed && console.FlushFileBuffers(saved.file) == 0) {
            Fail(saved);
        }
        if (console.CloseHandle(saved.file) == 0) {
            Fail(saved);
        }
        saved.file = INVALID_HANDLE_VALUE;
        if (!saved.failed &&
            console.MoveFileExW(saved.partial, saved.target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            Fail(saved);
        }
        if (saved.failed) {
            console.DeleteFileW(saved.partial);
        }
    }
    return !saved.failed;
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
    PutWide(*saved.console, out, saved.target);
}
