// Standard output and standard error of launcher-explain.exe.
//
// The text is UTF-8. A console window shows bytes in the console's own code
// page, the OEM one (866 where the ANSI code page is 1251, 850 where it is
// 1252), so bytes would show there as other characters: D:\Диск\ as
// D:\Äèñê\. Written to a console, every line is therefore converted to UTF-16
// and written with WriteConsoleW, which shows each character as it is,
// whatever the console's code page. Redirected to a file or a pipe, each line
// goes out in the ANSI code page, as scripts expect it, with \u+XXXX for a
// character the code page cannot write (code_page_text.h), and ends with
// CR LF as the C runtime's text mode ended it. Only the console window's
// lines are wrapped to its width (wrapped_lines.h).
#pragma once

#include "explain/output/console_services.h"
#include "explain/output/wrapped_lines.h"

#include <cstddef>

struct StandardOutput {
    const ConsoleServices* console;
    HANDLE handle;
    bool isConsole;     // the handle is a console (GetConsoleMode answers for it)
    bool failed;        // a write failed, or there is no such handle; later writes are not tried
    Wrapping wrapping;  // for a console: its window's width, and where its lines have got to
};

// STD_OUTPUT_HANDLE or STD_ERROR_HANDLE, and whether it is a console.
StandardOutput OpenStandardOutput(const ConsoleServices& console, DWORD which);

// One line, or part of one, in UTF-8, at most kLongestLine bytes
// (text_lines.h); `ended` adds the line end.
// Shaped as a LineSink's callback, with the StandardOutput as its context.
void WriteOutputLine(void* output, const char* utf8, std::size_t length, bool ended);

// WriteFile until every byte is taken (a pipe may take fewer at a time).
bool WriteAllBytes(const ConsoleServices& console, HANDLE file, const char* bytes, std::size_t count);

// Zero-terminated UTF-8 text whose lines end with '\n'.
void WriteOutputText(StandardOutput& output, const char* text);
