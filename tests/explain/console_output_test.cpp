#include "explain/output/console_output.h"
#include "explain/output/keep_open.h"
#include "explain/output/text_lines.h"

#include "tests/support/fake_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// "D:\Диск\", "D:\ソフト\" and "D:\Δίσκος\" as the text holds them: UTF-8.
const std::string kRussianFolder = "D:\\Диск\\";
const std::string kJapaneseFolder = "D:\\ソフト\\";
const std::string kGreekFolder = "D:\\Δίσκος\\";

void Write(FakeConsole& fake, UINT codePage, const std::string& text)
{
    fake.ansiCodePage = codePage;
    const ConsoleServices console = fake.Services();
    StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
    WriteOutputText(out, text.c_str());
}

// What the console shows is each character of the text, whatever the ANSI
// code page: it takes UTF-16, never bytes in its own code page.
TEST(ConsoleOutput, ShowsEveryCharacterOnAConsole)
{
    const std::string texts[] = {
        "Folder:          " + kRussianFolder + "\n",
        "Folder:          " + kJapaneseFolder + "\n",
        "Folder:          " + kGreekFolder + "\n\nend\n",
        "a character beyond 16 bits: \xF0\x9F\x98\x80\n",
    };
    for (const std::string& text : texts) {
        for (UINT codePage : {1252u, 1251u, 932u, CP_UTF8}) {
            SCOPED_TRACE(text + " in code page " + std::to_string(codePage));
            FakeConsole fake;
            Write(fake, codePage, text);
            std::wstring shown;
            for (wchar_t c : Utf16(text)) {
                shown += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
            }
            EXPECT_EQ(shown, fake.screen);
            EXPECT_EQ("", fake.consoleBytes);
            EXPECT_EQ("", fake.output);
        }
    }
}

struct RedirectedCase {
    const char* what;
    UINT codePage;
    std::string text;
    std::string bytes;
};

// Redirected, each line goes out in the ANSI code page with CR LF: every
// character the code page writes exactly as itself, every other one as
// \u+XXXX, never as a look-alike or a question mark.
TEST(ConsoleOutput, WritesTheAnsiCodePageWithCodePointsWhenRedirected)
{
    const RedirectedCase cases[] = {
        {"Cyrillic in its code page", 1251, "Folder:          " + kRussianFolder + "\n\nlast\n",
         "Folder:          D:\\\xC4\xE8\xF1\xEA\\\r\n\r\nlast\r\n"},
        {"double-byte, a second byte that is a backslash", 932, kJapaneseFolder + "\n",
         "D:\\\x83\x5C\x83\x74\x83\x67\\\r\n"},
        {"Greek, which code page 1252 lacks", 1252, kGreekFolder + "\n",
         "D:\\\\u+0394\\u+03AF\\u+03C3\\u+03BA\\u+03BF\\u+03C2\\\r\n"},
        {"a letter with a best-fit look-alike is not written as that", 1252, "\xC4\x8D\n", "\\u+010D\r\n"},
        {"a question mark of its own stays one", 1252, "?\xC3\xBC\n", "?\xFC\r\n"},
        {"a character beyond 16 bits is one code point", 1252, "\xF0\x9F\x98\x80\n", "\\u+1F600\r\n"},
        {"UTF-8 as the ANSI code page writes every character", CP_UTF8, kGreekFolder + "\n", kGreekFolder + "\r\n"},
        {"beside a character the code page lacks, the others are still themselves", 1252,
         "\xC3\xA9 \xCE\x94 \xC3\xBC\n", "\xE9 \\u+0394 \xFC\r\n"},
        {"double-byte characters beside one the code page lacks", 932, kJapaneseFolder + "\xC4\x8D\n",
         "D:\\\x83\x5C\x83\x74\x83\x67\\\\u+010D\r\n"},
        {"the character after one beyond 16 bits is kept", 1252, "\xF0\x9F\x98\x80\xC3\xA9x\n", "\\u+1F600\xE9x\r\n"},
        {"U+0080, just past ASCII, is no byte of its own", 1252, "a\xC2\x80\n", "a\\u+0080\r\n"},
    };
    for (const RedirectedCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole fake;
        fake.outputIsConsole = false;
        Write(fake, c.codePage, c.text);
        EXPECT_EQ(c.bytes, fake.output);
        EXPECT_EQ(L"", fake.screen);
        EXPECT_EQ("", fake.consoleBytes);
    }
}

// Where Windows will not convert a character at all, it is still told by its
// code point, and ASCII, the same in every ANSI code page, is written as it is.
TEST(ConsoleOutput, ACharacterWindowsWillNotConvertIsWrittenAsItsCodePoint)
{
    FakeConsole fake;
    fake.outputIsConsole = false;
    fake.failingService = "WideCharToMultiByte";
    fake.failingOccurrence = -1;
    Write(fake, 1251, "D:\\\x7F\xD0\x94\n");
    EXPECT_EQ("D:\\\x7F\\u+0414\r\n", fake.output);
}

// A line longer than the line buffer is cut after a whole UTF-8 character,
// so a character at the cut is converted whole.
TEST(ConsoleOutput, NeverSplitsAUtf8CharacterOfALongLine)
{
    for (const std::string character : {"\xD0\x94", "\xE3\x82\xBD", "\xF0\x9F\x98\x80"}) {
        for (std::size_t before = kLongestLine - 3; before <= kLongestLine; ++before) {
            SCOPED_TRACE(std::to_string(character.size()) + " bytes after " + std::to_string(before));
            const std::string text = std::string(before, 'a') + character + std::string(10, 'b') + "\n";
            FakeConsole fake;
            Write(fake, 1252, text);
            EXPECT_EQ(Utf16(text.substr(0, text.size() - 1)) + L"\r\n", fake.screen);
        }
    }
}

// Redirected, a long line of characters beyond 16 bits, each two UTF-16
// units from an even or an odd unit on, keeps every one whole: itself in
// UTF-8, one code point in a code page that lacks them.
TEST(ConsoleOutput, KeepsEveryCharacterBeyond16BitsOfALongLineWholeWhenRedirected)
{
    const std::string emoji = "\xF0\x9F\x98\x80";
    for (const std::string before : {"", "a"}) {
        SCOPED_TRACE("after \"" + before + "\"");
        std::string text = before;
        std::string western = before;
        while (text.size() + emoji.size() < kLongestLine) {
            text += emoji;
            western += "\\u+1F600";
        }
        FakeConsole westernPage;
        westernPage.outputIsConsole = false;
        Write(westernPage, 1252, text + "\n");
        EXPECT_EQ(western + "\r\n", westernPage.output);
        FakeConsole utf8Page;
        utf8Page.outputIsConsole = false;
        Write(utf8Page, CP_UTF8, text + "\n");
        EXPECT_EQ(text + "\r\n", utf8Page.output);
    }
}

TEST(ConsoleOutput, WritesAllOfALineToAConsoleThatTakesLittleAtATime)
{
    FakeConsole fake;
    fake.consoleTakesAtMost = 3;
    Write(fake, 1251, kRussianFolder + "\n");
    EXPECT_EQ(Utf16("D:\\Диск\\\r\n"), fake.screen);
}

struct WaitCase {
    const char* what;
    bool outputIsConsole;
    DWORD processes;  // 0: GetConsoleProcessList fails
    bool waits;
};

// Alone on a console: double-clicked. Shared with a prompt, redirected, or
// not known: never wait.
TEST(KeepOpen, WaitsForEnterOnlyWhenAloneOnTheConsole)
{
    const WaitCase cases[] = {
        {"double-clicked", true, 1, true},
        {"from a prompt", true, 2, false},
        {"from a prompt started by another program", true, 3, false},
        {"output redirected", false, 1, false},
        {"process list unknown", true, 0, false},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole fake;
        fake.outputIsConsole = c.outputIsConsole;
        fake.consoleProcesses = c.processes;
        fake.input = "\r\nnot for us\r\n";
        const ConsoleServices console = fake.Services();
        StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
        EXPECT_EQ(c.waits, IsAloneOnConsole(console, out));
        if (c.waits) {
            WaitForEnter(console, out);
            EXPECT_EQ(L"Press Enter to close this window.\r\n", fake.screen);
            EXPECT_EQ(2u, fake.inputRead) << "reads up to the end of the first line only";
        }
    }
}

TEST(KeepOpen, WaitEndsWithTheInput)
{
    FakeConsole fake;
    fake.inputIsConsole = false;
    fake.input = "no line end";
    const ConsoleServices console = fake.Services();
    StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
    WaitForEnter(console, out);
    EXPECT_EQ(fake.input.size(), fake.inputRead);
}

}  // namespace

namespace {

// What a run gets on its standard output when the handle is missing, the
// console refuses a write, or a redirected output is a pipe taking a few
// bytes at a time: nothing lost where Windows takes it, and after a refusal
// nothing more tried.
TEST(ConsoleOutput, WritesWhatWindowsTakesAndStopsAtTheFirstRefusal)
{
    {
        SCOPED_TRACE("a pipe taking three bytes a write");
        FakeConsole fake;
        fake.outputIsConsole = false;
        fake.redirectedTakesAtMost = 3;
        Write(fake, 1251, kRussianFolder + "\nnext\n");
        EXPECT_EQ("D:\\\xC4\xE8\xF1\xEA\\\r\nnext\r\n", fake.output);
    }
    {
        SCOPED_TRACE("no standard output");
        FakeConsole fake;
        fake.missingHandles.insert(STD_OUTPUT_HANDLE);
        Write(fake, 1251, "first\nsecond\n");
        EXPECT_EQ(L"", fake.screen);
        EXPECT_EQ("", fake.output);
        const ConsoleServices console = fake.Services();
        EXPECT_FALSE(IsAloneOnConsole(console, OpenStandardOutput(console, STD_OUTPUT_HANDLE)));
    }
    {
        SCOPED_TRACE("the console refuses the first write");
        FakeConsole fake;
        fake.failingService = "WriteConsoleW";
        Write(fake, 1251, "first\nsecond\n");
        EXPECT_EQ(L"", fake.screen);
        EXPECT_EQ(1, fake.callCounts["WriteConsoleW"]) << "no write is tried after a refusal";
    }
    {
        SCOPED_TRACE("the console refuses the second write");
        FakeConsole fake;
        fake.failingService = "WriteConsoleW";
        fake.failingOccurrence = 1;
        fake.consoleTakesAtMost = 4;
        Write(fake, 1251, "first\nsecond\n");
        EXPECT_EQ(L"firs", fake.screen);
        EXPECT_EQ(2, fake.callCounts["WriteConsoleW"]);
    }
    {
        SCOPED_TRACE("a redirected output refuses the first write");
        FakeConsole fake;
        fake.outputIsConsole = false;
        fake.failingService = "WriteFile";
        Write(fake, 1251, "first\nsecond\n");
        EXPECT_EQ("", fake.output);
        EXPECT_EQ(1, fake.callCounts["WriteFile"]);
    }
    {
        SCOPED_TRACE("a redirected output refuses the line end");
        FakeConsole fake;
        fake.outputIsConsole = false;
        fake.failingService = "WriteFile";
        fake.failingOccurrence = 1;
        Write(fake, 1251, "first\nsecond\n");
        EXPECT_EQ("first", fake.output);
        EXPECT_EQ(2, fake.callCounts["WriteFile"]);
    }
}

// Text Windows will not read as UTF-8 never reaches the console as something else.
TEST(ConsoleOutput, ALineThatCannotBeConvertedEndsTheOutput)
{
    FakeConsole fake;
    fake.failingService = "MultiByteToWideChar";
    Write(fake, 1251, "x\nsecond\n");
    EXPECT_EQ(L"", fake.screen);
    EXPECT_EQ(0, fake.callCounts["WriteConsoleW"]);
}

// Redirected from a pipe, input comes a few bytes at a time: the wait reads
// up to the end of the first line, Enter being CR LF, CR or LF alone, and
// ends when there is no input to read.
TEST(KeepOpen, WaitReadsAPipeUpToTheFirstLineEnd)
{
    struct Case {
        const char* what;
        std::string input;
        std::size_t read;
    };
    const Case cases[] = {
        {"CR LF", "ab\r\nrest", 3},
        {"LF alone", "ab\nrest", 3},
        {"CR alone", "ab\rrest", 3},
        {"no line end", "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole fake;
        fake.inputIsConsole = false;
        fake.inputPiece = 1;
        fake.input = c.input;
        const ConsoleServices console = fake.Services();
        StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
        WaitForEnter(console, out);
        EXPECT_EQ(c.read, fake.inputRead);
    }
}

TEST(KeepOpen, WaitEndsWhenThereIsNoInputToRead)
{
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "no standard input" : "the read refused");
        FakeConsole fake;
        fake.input = "\r\n";
        if (missing) {
            fake.missingHandles.insert(STD_INPUT_HANDLE);
        } else {
            fake.failingService = "ReadFile";
        }
        const ConsoleServices console = fake.Services();
        StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
        WaitForEnter(console, out);
        EXPECT_EQ(0u, fake.inputRead);
        EXPECT_EQ(missing ? 0 : 1, fake.callCounts["ReadFile"]);
        EXPECT_EQ(L"Press Enter to close this window.\r\n", fake.screen);
    }
}

}  // namespace

namespace {

// The shortest line and the empty one reach the console whole.
TEST(ConsoleOutput, ShowsALineOfOneCharacterAndAnEmptyOne)
{
    FakeConsole fake;
    Write(fake, 1252, "x\n\ny");
    EXPECT_EQ(L"x\r\n\r\ny", fake.screen);
    FakeConsole saved;
    saved.outputIsConsole = false;
    Write(saved, 1252, "x\n\ny");
    EXPECT_EQ("x\r\n\r\ny", saved.output);
}

}  // namespace

namespace {

std::vector<std::pair<std::string, bool>> parts;

void KeepPart(void*, const char* bytes, std::size_t length, bool ended)
{
    parts.emplace_back(std::string(bytes, length), ended);
}

// A line longer than the buffer is handed on in parts cut after a whole
// UTF-8 character; what is left without a line end is handed on at the
// finish, and the next text starts afresh.
TEST(TextLines, CutsALongLineAfterAWholeCharacterAndFinishesWhatIsLeft)
{
    const std::string fill(kLongestLine - 1, 'a');
    const std::string pair = "\xD0\x94";
    const std::string four = "\xF0\x9F\x98\x80";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, bool>> parts;
    };
    const Case cases[] = {
        {"a two-byte character across the end of the buffer", fill + pair + "b\n", {{fill, false}, {pair + "b", true}}},
        {"a two-byte character ending the buffer",
         fill.substr(1) + pair + "b\n",
         {{fill.substr(1) + pair, false}, {"b", true}}},
        {"a four-byte character across the end, three bytes in",
         fill.substr(2) + four + "b\n",
         {{fill.substr(2), false}, {four + "b", true}}},
        {"a full buffer of four-byte characters",
         [&] {
             std::string text;
             for (std::size_t i = 0; i < kLongestLine / 4; ++i) {
                 text += four;
             }
             return text + "b\n";
         }(),
         {{[&] {
               std::string text;
               for (std::size_t i = 0; i < kLongestLine / 4; ++i) {
                   text += four;
               }
               return text;
           }(),
           false},
          {"b", true}}},
        {"text left without a line end", "abc", {{"abc", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parts.clear();
        LineSink lines;
        StartLines(lines, &KeepPart, nullptr);
        Put(TextInto(lines), c.text.c_str());
        FinishLines(lines);
        EXPECT_EQ(c.parts, parts);
        parts.clear();
        Put(TextInto(lines), "d\n");
        EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"d", true}}), parts) << "starts afresh";
    }
}

// A standard output that is closed (INVALID_HANDLE_VALUE) is never written to.
TEST(ConsoleOutput, NeverWritesToAClosedHandle)
{
    FakeConsole fake;
    fake.invalidHandles.insert(STD_OUTPUT_HANDLE);
    Write(fake, 1252, "first\n");
    EXPECT_EQ(0, fake.callCounts["WriteFile"]);
    EXPECT_EQ(0, fake.callCounts["WriteConsoleW"]);
    EXPECT_EQ(0, fake.callCounts["GetConsoleMode"]);
}

// The longest line reaches a console whole, even one that takes a character at a time.
TEST(ConsoleOutput, WritesTheLongestLineOneCharacterAtATime)
{
    FakeConsole fake;
    fake.consoleTakesAtMost = 1;
    const std::string longest(kLongestLine, 'x');
    Write(fake, 1252, longest + "\n");
    EXPECT_EQ(std::wstring(kLongestLine, L'x') + L"\r\n", fake.screen);
    FakeConsole pipe;
    pipe.outputIsConsole = false;
    pipe.redirectedTakesAtMost = 1;
    Write(pipe, 1252, "ab\n");
    EXPECT_EQ("ab\r\n", pipe.output);
}

// Redirected input longer than one read is read on to the end of its first line.
TEST(KeepOpen, WaitReadsALineLongerThanOneRead)
{
    FakeConsole fake;
    fake.inputIsConsole = false;
    fake.input = std::string(100, 'a') + "\nrest";
    const ConsoleServices console = fake.Services();
    StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
    WaitForEnter(console, out);
    EXPECT_EQ(fake.input.size(), fake.inputRead) << "two reads, the second holding the line end";
}

}  // namespace

namespace {

std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct WrapCase {
    const char* what;
    SHORT columns;
    std::string text;
    std::string shown;  // rows ended by CR LF
};

// The console window's lines break between words, before the last column;
// a line that begins with a padded label goes on at the value column; a word
// longer than a row is cut between characters; redirected, nothing wraps.
TEST(ConsoleOutput, WrapsLinesAtWordsToTheWindowWidth)
{
    const std::string label = "Reason:          ";  // padded to the value column
    const WrapCase cases[] = {
        {"fits one column short of the width", 11, "abcd efghi\n", "abcd efghi\r\n"},
        {"as wide as the window: broken before the last word", 10, "abcd efghi\n", "abcd\r\nefghi\r\n"},
        {"several breaks, the blanks at a break left out", 12, "one two three four five\n",
         "one two\r\nthree four\r\nfive\r\n"},
        {"a label's value goes on at the value column", 40,
         label + "the launcher asks to start a program which does not exist\n",
         label + "the launcher asks to\r\n" + std::string(17, ' ') + "start a program which\r\n" +
             std::string(17, ' ') + "does not exist\r\n"},
        {"a long word cut between characters", 12, "ab " + std::string(25, 'x') + "\n",
         "ab xxxxxxxx\r\n" + std::string(11, 'x') + "\r\n" + std::string(6, 'x') + "\r\n"},
        {"a long value after a label is cut, then indented", 40, label + std::string(30, 'p') + "\n",
         label + std::string(22, 'p') + "\r\n" + std::string(17, ' ') + std::string(8, 'p') + "\r\n"},
        {"a window too narrow to indent in", 30, label + std::string(20, 'p') + "\n",
         "Reason:\r\n" + std::string(20, 'p') + "\r\n"},
        {"a label without a colon is prose", 40, "Not a label      but text that runs on and on\n",
         "Not a label      but text that runs on\r\nand on\r\n"},
        {"wide characters take two columns", 8, "\xE3\x82\xBD\xE3\x82\xBD\xE3\x82\xBD \xE3\x82\xBD\n",
         "\xE3\x82\xBD\xE3\x82\xBD\xE3\x82\xBD\r\n\xE3\x82\xBD\r\n"},
        {"a character beyond 16 bits is never split", 4, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n",
         "\xF0\x9F\x98\x80\r\n\xF0\x9F\x98\x80\r\n"},
        {"a label with leading blanks goes on at the value column too", 40,
         "  AppName:       \"C:\\Program Files\\app.exe\"\n",
         "  AppName:       \"C:\\Program\r\n" + std::string(17, ' ') + "Files\\app.exe\"\r\n"},
        {"the label of entries not shown", 40, "...              63 more entries visited\n",
         "...              63 more entries\r\n" + std::string(17, ' ') + "visited\r\n"},
        {"dots that are not that label are prose", 40, "a..              63 more entries visited\n",
         "a..              63 more entries\r\nvisited\r\n"},
        {"a dot in the middle is not that label", 40, ".a.              63 more entries visited\n",
         ".a.              63 more entries\r\nvisited\r\n"},
        {"a dot at the end is not that label", 40, "..a              63 more entries visited\n",
         "..a              63 more entries\r\nvisited\r\n"},
        {"a label of 16 characters has one blank before its value", 40,
         "Windows version: the launcher asks to start a program which does not exist\n",
         "Windows version: the launcher asks to\r\n" + std::string(17, ' ') + "start a program which\r\n" +
             std::string(17, ' ') + "does not exist\r\n"},
        {"a value that starts a column early is prose", 40,
         "Reason:         the launcher asks to start a program which does not exist\n",
         "Reason:         the launcher asks to\r\nstart a program which does not exist\r\n"},
        {"prose goes on at the first column", 30, "one two three four five six seven eight nine\n",
         "one two three four five six\r\nseven eight nine\r\n"},
        {"the narrowest window that indents: 20 columns left for the value", 38,
         label + "the launcher asks to start a program which does not exist\n",
         label + "the launcher asks to\r\n" + std::string(17, ' ') + "start a program\r\n" + std::string(17, ' ') +
             "which does not exist\r\n"},
        {"one column narrower: not indented", 37, label + "the launcher asks to start a program which does not exist\n",
         label + "the launcher asks\r\nto start a program which does not\r\nexist\r\n"},
        {"a word as wide as a row goes whole to the next", 12, "ab " + std::string(11, 'x') + "\n",
         "ab\r\n" + std::string(11, 'x') + "\r\n"},
        {"a long word after a full row starts on the next, the blank left out", 12,
         "abcdefghij " + std::string(25, 'x') + "\n",
         "abcdefghij\r\n" + std::string(11, 'x') + "\r\n" + std::string(11, 'x') + "\r\nxxx\r\n"},
        {"leading blanks that leave no room for the first word are left out", 12, "     abcdefghi\n", "abcdefghi\r\n"},
        {"a wide character in a window two columns wide has a row each", 2, "\xE3\x82\xBD\xE3\x82\xBD\n",
         "\xE3\x82\xBD\r\n\xE3\x82\xBD\r\n"},
        {"each line starts at the first column", 12, "abc abc abc\nabc abc abc\n", "abc abc abc\r\nabc abc abc\r\n"},
        // The line comes in two parts, the first ending with a blank that has
        // gone out before the break.
        {"a line longer than kLongestLine wraps on across its parts", 12, Repeated("abc ", 512) + "wxyz\n",
         Repeated("abc abc abc\r\n", 170) + "abc abc \r\nwxyz\r\n"},
        {"a narrow character beyond 16 bits takes one column", 4, "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\n",
         "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\r\n"},
        {"an empty line", 10, "\n", "\r\n"},
        {"no width: no wrapping", 0, "one two three four five\n", "one two three four five\r\n"},
        {"a window one column wide has no column to spare: the console wraps", 1, "ab cd\n", "ab cd\r\n"},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole fake;
        fake.windowColumns = c.columns;
        Write(fake, 1252, c.text);
        EXPECT_EQ(Utf16(c.shown), fake.screen);
        FakeConsole redirected;
        redirected.windowColumns = c.columns;
        redirected.outputIsConsole = false;
        Write(redirected, CP_UTF8, c.text);
        std::string whole;
        for (char ch : c.text) {
            whole += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        }
        EXPECT_EQ(whole, redirected.output) << "a redirected output keeps whole lines";
    }
}

}  // namespace

namespace {

std::string Utf8Of(unsigned long codePoint)
{
    std::string bytes;
    if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    return bytes + static_cast<char>(0x80 | (codePoint & 0x3F));
}

// Each run of wide characters from its first to its last, and the narrow
// ones just outside it; those beyond 16 bits arrive as surrogate pairs.
TEST(ConsoleOutput, TakesTwoColumnsForEachWideCharacterToTheEdgesOfItsRange)
{
    const std::pair<unsigned long, bool> characters[] = {
        {0x10FF, false},  {0x1100, true},   {0x115F, true},   {0x1160, false},  {0x2E7F, false},  {0x2E80, true},
        {0x303E, true},   {0x303F, false},  {0x3040, false},  {0x3041, true},   {0x4DBF, true},   {0x4DC0, false},
        {0x4DFF, false},  {0x4E00, true},   {0xA4CF, true},   {0xA4D0, false},  {0xABFF, false},  {0xAC00, true},
        {0xD7A3, true},   {0xD7A4, false},  {0xF8FF, false},  {0xF900, true},   {0xFAFF, true},   {0xFB00, false},
        {0xFE2F, false},  {0xFE30, true},   {0xFE50, true},   {0xFE6F, true},   {0xFE70, false},  {0xFEFF, false},
        {0xFF00, true},   {0xFF60, true},   {0xFF61, false},  {0xFFDF, false},  {0xFFE0, true},   {0xFFE6, true},
        {0xFFE7, false},  {0x1F2FF, false}, {0x1F300, true},  {0x1F64F, true},  {0x1F650, false}, {0x1F8FF, false},
        {0x1F900, true},  {0x1F9FF, true},  {0x1FA00, false}, {0x1FFFF, false}, {0x20000, true},  {0x3FFFD, true},
        {0x3FFFE, false},
    };
    for (const auto& [codePoint, wide] : characters) {
        const std::string c = Utf8Of(codePoint);
        char name[16];
        std::snprintf(name, sizeof name, "U+%04lX", codePoint);
        SCOPED_TRACE(name);
        FakeConsole fake;
        fake.windowColumns = 5;  // four columns for text: three narrow characters, or two wide
        Write(fake, 1252, c + c + c + "\n");
        EXPECT_EQ(Utf16(wide ? c + c + "\r\n" + c + "\r\n" : c + c + c + "\r\n"), fake.screen);
    }
}

}  // namespace
