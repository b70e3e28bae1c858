/*
 * Opens a standard handle, decides whether it is a console, and writes UTF-8 lines to it.
 * WriteOutputLine first converts each line to UTF-16. It then either wraps the line through
 * WriteConsoleW, or, for a redirected handle, hands it to PutInAnsi over WriteFile and adds CR LF.
 * The failed flag lives in the StandardOutput: once a missing handle, a bad conversion or a write
 * sets it, every later line is dropped. WriteOutputText splits text into lines through a LineSink
 * and calls FinishLines after the text.
 */
#include "explain/output/console_output.h"

#include "explain/output/code_page_text.h"
#include "explain/output/text_lines.h"

#include <cstring>

namespace {

bool IsHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Units for the console: it may take fewer characters than offered, and the
// rest follows; a refusal stops the rest.
void WriteConsoleUnits(void* context, const WCHAR* units, std::size_t count)
{
    StandardOutput& out = *static_cast<StandardOutput*>(context);
    std::size_t done = 0;
    // Treats zero characters written as a refusal, because retrying it would loop forever.
    while (done < count && !out.failed) {
        DWORD written = 0;
        out.failed = out.console->WriteConsoleW(out.handle, units + done, static_cast<DWORD>(count - done), &written,
                                                nullptr) == 0 ||
                     written == 0;
        done += written;
    }
}

void WriteToConsole(StandardOutput& out, const WCHAR* wide, std::size_t count, bool ended)
{
    WrapLine(out.wrapping, wide, count, ended, WrappedSink{&WriteConsoleUnits, &out});
}

// Bytes for a redirected output: a write that fails stops the rest.
void WriteRedirected(void* context, const char* bytes, std::size_t length)
{
    StandardOutput& out = *static_cast<StandardOutput*>(context);
    if (!out.failed && !WriteAllBytes(*out.console, out.handle, bytes, length)) {
        out.failed = true;
    }
}

void WriteInAnsi(StandardOutput& out, const WCHAR* wide, std::size_t units, bool ended)
{
    PutInAnsi(*out.console, wide, units, TextSink{&WriteRedirected, &out});
    if (ended) {
        WriteRedirected(&out, "\r\n", 2);
    }
}

}  // namespace

bool WriteAllBytes(const ConsoleServices& console, HANDLE file, const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        DWORD written = 0;
        // As with the console, a write that takes no bytes ends the loop as a failure instead of
        // spinning.
        if (console.WriteFile(file, bytes + done, static_cast<DWORD>(count - done), &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

StandardOutput OpenStandardOutput(const ConsoleServices& console, DWORD which)
{
    // The braces follow the field order: console, handle, isConsole, failed, wrapping.
    StandardOutput out = {&console, console.GetStdHandle(which), false, false, {}};
    DWORD mode = 0;
    out.failed = !IsHandle(out.handle);
    // GetConsoleMode succeeds only for a console handle, so files and pipes take the redirected
    // path.
    out.isConsole = !out.failed && console.GetConsoleMode(out.handle, &mode) != 0;
    CONSOLE_SCREEN_BUFFER_INFO screen = {};
    if (out.isConsole && console.GetConsoleScreenBufferInfo(out.handle, &screen) != 0 &&
        screen.srWindow.Right > screen.srWindow.Left) {
        out.wrapping.width = static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left) + 1;
    }
    return out;
}

void WriteOutputLine(void* output, const char* utf8, std::size_t length, bool ended)
{
    StandardOutput& out = *static_cast<StandardOutput*>(output);
    if (out.failed) {
        return;
    }
    // A line Windows will not read as UTF-8 reaches neither as something else.
    WCHAR wide[kLongestLine];
    // Empty text is not converted, because its 0 result would read as a failure.
    const std::size_t units = length > 0 ? Utf8ToWide(*out.console, utf8, length, wide, kLongestLine) : 0;
    // Also rejects an overlong line, even if its conversion happened to succeed.
    if (length > kLongestLine || (length > 0 && units == 0)) {
        out.failed = true;
        return;
    }
    if (out.isConsole) {
        WriteToConsole(out, wide, units, ended);
    } else {
        WriteInAnsi(out, wide, units, ended);
    }
}

void WriteOutputText(StandardOutput& output, const char* text)
{
    LineSink lines;
    StartLines(lines, &WriteOutputLine, &output);
    Put(TextInto(lines), text);
    FinishLines(lines);
}
