#include "explain/output/console_output.h"
#include "explain/output/keep_open.h"
#include "explain/output/text_lines.h"

#include "tests/support/fake_console.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// "D:\Диск\" in code page 1251, and "D:\ソフト\" in code page 932, whose
// second byte of ソ is 0x5C, the backslash.
const std::string kRussianFolder = "D:\\\xC4\xE8\xF1\xEA\\";
const std::string kJapaneseFolder = "D:\\\x83\x5C\x83\x74\x83\x67\\";

LeadByteSet LeadBytesOf(UINT codePage)
{
    FakeWindows windows;
    return LeadBytesForCodePage(windows.Services(), codePage);
}

void Write(FakeConsole& fake, UINT codePage, const std::string& text)
{
    fake.ansiCodePage = codePage;
    const ConsoleServices console = fake.Services();
    StandardOutput out = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
    WriteOutputText(out, LeadBytesOf(codePage), text.c_str());
}

struct ScreenCase {
    UINT codePage;
    std::string ansi;
    std::wstring shown;
};

// What the console shows is each character of the ANSI text, never its bytes
// in the console's own code page.
TEST(ConsoleOutput, ShowsEveryCharacterOnAConsole)
{
    const ScreenCase cases[] = {
        {1251, "Folder:          " + kRussianFolder + "\n", Utf16("Folder:          D:\\Диск\\\r\n")},
        {932, "Folder:          " + kJapaneseFolder + "\n", Utf16("Folder:          D:\\ソフト\\\r\n")},
        {1252,
         "C:\\Daten\\\xDC"
         "bersicht\n\nend\n",
         Utf16("C:\\Daten\\Übersicht\r\n\r\nend\r\n")},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.codePage);
        FakeConsole fake;
        Write(fake, c.codePage, c.ansi);
        EXPECT_EQ(c.shown, fake.screen);
        EXPECT_EQ("", fake.consoleBytes);
        EXPECT_EQ("", fake.output);
    }
}

// Redirected, the bytes are the ANSI bytes with CR LF line ends, as the C
// runtime's text mode wrote them; nothing reaches the console.
TEST(ConsoleOutput, KeepsTheAnsiBytesWhenRedirected)
{
    FakeConsole fake;
    fake.outputIsConsole = false;
    Write(fake, 1251, "Folder:          " + kRussianFolder + "\n\nlast\n");
    EXPECT_EQ("Folder:          " + kRussianFolder + "\r\n\r\nlast\r\n", fake.output);
    EXPECT_EQ(L"", fake.screen);
    EXPECT_EQ("", fake.consoleBytes);
}

// A line longer than the line buffer is cut after a whole character, so a
// double-byte character at the cut is converted whole.
TEST(ConsoleOutput, NeverSplitsADoubleByteCharacterOfALongLine)
{
    for (std::size_t before : {kLongestLine - 1, kLongestLine - 2, kLongestLine}) {
        SCOPED_TRACE(before);
        const std::string text = std::string(before, 'a') + "\x83\x5C" + std::string(10, 'b') + "\n";
        FakeConsole fake;
        Write(fake, 932, text);
        EXPECT_EQ(FromCodePage(932, text.substr(0, text.size() - 1)) + L"\r\n", fake.screen);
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
        EXPECT_EQ(kRussianFolder + "\r\nnext\r\n", fake.output);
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

// Bytes the code page cannot read as text never reach the console as something else.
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
// character; what is left without a line end is handed on at the finish,
// and the next text starts afresh.
TEST(TextLines, CutsALongLineAfterAWholeCharacterAndFinishesWhatIsLeft)
{
    const LeadByteSet japanese = LeadBytesOf(932);
    const std::string fill(kLongestLine - 1, 'a');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, bool>> parts;
    };
    const Case cases[] = {
        {"a double-byte character across the end of the buffer",
         fill + "\x83\x5C" + "b\n",
         {{fill, false},
          {"\x83\x5C"
           "b",
           true}}},
        {"a double-byte character ending the buffer",
         fill.substr(1) + "\x83\x5C" + "b\n",
         {{fill.substr(1) + "\x83\x5C", false}, {"b", true}}},
        {"a double-byte character first",
         "\x83\x5C" + fill + "b\n",
         {{"\x83\x5C" + fill.substr(1), false}, {"ab", true}}},
        {"a full buffer of double-byte characters whose second byte is a lead byte too",
         [] {
             std::string pairs;
             for (std::size_t i = 0; i < kLongestLine / 2; ++i) {
                 pairs += "\x83\x83";
             }
             return pairs + "b\n";
         }(),
         {{std::string(kLongestLine, '\x83'), false}, {"b", true}}},
        {"text left without a line end", "abc", {{"abc", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parts.clear();
        LineSink lines;
        StartLines(lines, japanese, &KeepPart, nullptr);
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
