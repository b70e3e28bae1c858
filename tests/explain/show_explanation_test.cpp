#include "explain/output/show_explanation.h"
#include "explain/output/saved_text.h"
#include "explain/output/text_lines.h"
#include "explain/run/explain_run.h"
#include "explain/text/explanation.h"
#include "explain/text/machine_words.h"

#include "tests/support/explained.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_machine.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A machine in code page 1251 with the launcher in D:\Диск\ and nothing installed.
struct Machine {
    FakeWindows windows;
    FakeConsole console;
    FakeMachine machine;
    MachineFacts facts = {};
    std::unique_ptr<RunAccount> run = std::make_unique<RunAccount>();
    // The explanation as WriteExplanation gives it: UTF-8.
    std::string text;

    Machine()
    {
        const std::wstring ownPath = Utf16("D:\\Диск\\launcher-explain.exe");
        const std::wstring launcherPath = Utf16("D:\\Диск\\launcher.exe");
        machine.AddOurs(ownPath, 2, 0, 24, 5);
        machine.AddOurs(launcherPath, 2, 0, 24, 5);
        GatherMachineFacts(machine.Services(), {ownPath.c_str(), launcherPath.c_str(), false, false}, facts);
        windows.ansiCodePage = 1251;
        console.ansiCodePage = 1251;
        windows.modulePath = "D:\\\xC4\xE8\xF1\xEA\\launcher.exe";
        windows.files[windows.modulePath] = FakeFile{};
        windows.files["D:\\\xC4\xE8\xF1\xEA\\Pictavera\\Setup.exe"] = FakeFile{};
        ExplainRun(windows.Services(), FakePrograms(), windows.Module(), *run);
        WriteExplanation(*run, facts, TextSink{&Collect, &text});
    }

    int Show(const wchar_t* saveFile = nullptr, const wchar_t* givenPath = nullptr)
    {
        const ConsoleServices services = console.Services();
        const std::wstring ownPath = Utf16("D:\\Диск\\launcher-explain.exe");
        return ShowExplanation(services, *run, {saveFile, ownPath.c_str(), givenPath, &facts});
    }

    // The explanation as the console shows it, line ends CR LF.
    std::wstring Shown() const
    {
        std::wstring shown;
        for (wchar_t c : Utf16(text)) {
            shown += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
        }
        return shown;
    }

    std::string Redirected() const
    {
        // Every character of it is one code page 1251 writes.
        std::string bytes;
        for (char c : WriteInCodePage(CodePageModel{1251, {}}, Utf16(text), false).bytes) {
            bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return bytes;
    }

    static void Collect(void* text, const char* bytes, std::size_t length)
    {
        static_cast<std::string*>(text)->append(bytes, length);
    }
};

std::string Utf8(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

const char kSaveKeyPrompt[] = "\r\nPress S to save this text to your Desktop, or Enter to close.\r\n";
const std::wstring kDesktopFile = L"C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation 2026-12-13 14.05.txt";

// Double-clicked, the window ends with the save key's prompt; Enter closes it
// at once, other keys are passed over, and the console's line mode is off for
// the keys and back on after. Keys typed ahead are read one at a time.
TEST(ShowExplanation, DoubleClickedEndsWithTheSaveKeyAndEnterCloses)
{
    for (const char* keys : {"\r\n", "x\r\n"}) {
        SCOPED_TRACE(keys);
        Machine m;
        m.console.input = keys;
        EXPECT_EQ(0, m.Show());
        EXPECT_EQ(m.Shown() + Utf16(kSaveKeyPrompt), m.console.screen);
        EXPECT_NE(std::wstring::npos, m.console.screen.find(Utf16("Would start:     D:\\Диск\\Pictavera\\Setup.exe")));
        EXPECT_EQ(std::string(keys).size() - 1, m.console.inputRead) << "up to the CR of Enter";
        ASSERT_EQ(2u, m.console.inputModes.size());
        EXPECT_EQ(0u, m.console.inputModes[0] & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
        EXPECT_NE(0u, m.console.inputModes[0] & ENABLE_PROCESSED_INPUT) << "Ctrl+C still ends it";
        EXPECT_EQ(0x1F7u, m.console.inputModes[1]) << "the mode is given back";
        EXPECT_TRUE(m.console.files.empty());
    }
}

// S saves the text that was shown on the desktop Windows names, under a
// name with the date and time, says where, and waits for Enter; other keys
// are passed over, and a lower-case s does as well.
TEST(ShowExplanation, TheSaveKeyPutsTheSameTextOnTheDesktop)
{
    for (const char* keys : {"s\r\n", "S\r\n", "xS\r\n"}) {
        SCOPED_TRACE(keys);
        Machine m;
        m.console.input = keys;
        EXPECT_EQ(0, m.Show());
        // S saves at once: the keys after it are the Enter that closes the window.
        EXPECT_EQ(std::string(keys).size() - 2, static_cast<std::size_t>(m.console.callCounts["ReadConsoleW"]));
        ASSERT_EQ(1u, m.console.files.size());
        EXPECT_EQ("\xEF\xBB\xBF" + Utf8(m.Shown()), m.console.files[kDesktopFile]);
        EXPECT_EQ(
            m.Shown() + Utf16(kSaveKeyPrompt) +
                Utf16("This text is saved in C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation "
                      "2026-12-13 14.05.txt, a file to send to support.\r\nPress Enter to close this window.\r\n"),
            m.console.screen);
        EXPECT_EQ(std::string(keys).size(), m.console.inputRead) << "up to the Enter after it";
        EXPECT_EQ(0, m.console.openFiles);
    }
}

// A file of that name is never replaced: the next free number is taken, up
// to " (99)"; with all of those taken nothing is saved and no part of a file
// is left.
TEST(ShowExplanation, TheSaveKeyNeverReplacesAFile)
{
    const std::wstring base = L"C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation 2026-12-13 14.05";
    const auto numbered = [&base](unsigned number) {
        return number == 1 ? base + L".txt" : base + L" (" + std::to_wstring(number) + L").txt";
    };
    for (unsigned taken : {1u, 2u, 98u, 99u}) {
        SCOPED_TRACE(taken);
        Machine m;
        m.console.input = "s\r\n";
        for (unsigned number = 1; number <= taken; ++number) {
            m.console.files[numbered(number)] = "taken";
        }
        EXPECT_EQ(0, m.Show());
        for (unsigned number = 1; number <= taken; ++number) {
            EXPECT_EQ("taken", m.console.files[numbered(number)]) << number;
        }
        const std::wstring name = numbered(taken + 1);
        if (taken < 99) {
            EXPECT_EQ("\xEF\xBB\xBF" + Utf8(m.Shown()), m.console.files[name]);
            EXPECT_EQ(taken + 1, m.console.files.size()) << "no partial file left";
            EXPECT_NE(std::wstring::npos, m.console.screen.find(L"This text is saved in " + name + L", a file"));
        } else {
            EXPECT_EQ(taken, m.console.files.size()) << "no partial file left";
            EXPECT_NE(std::wstring::npos,
                      m.console.screen.find(L"This text could not be saved to your Desktop: the explanation was not "
                                            L"saved to " +
                                            numbered(99) + L": a file of that name is in the way"));
        }
        EXPECT_EQ(0, m.console.openFiles);
    }
}

// The desktop is where Windows says it is now, moved or not, a drive's root
// too (its name already ends in a backslash).
TEST(ShowExplanation, TheSaveKeySavesInTheDesktopWindowsNames)
{
    const std::wstring file = L"Pictavera launcher explanation 2026-12-13 14.05.txt";
    struct Case {
        const wchar_t* desktop;
        const wchar_t* folder;
        std::wstring saved;
    };
    const Case cases[] = {
        {L"D:\\Ann's Desktop", L"D:\\Ann's Desktop", L"D:\\Ann's Desktop\\" + file},
        {L"D:\\", L"D:", L"D:\\" + file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.desktop));
        Machine m;
        m.console.input = "s\r\n";
        m.console.desktop = c.desktop;
        m.console.folders.insert(c.folder);
        EXPECT_EQ(0, m.Show());
        ASSERT_EQ(1u, m.console.files.size());
        EXPECT_EQ("\xEF\xBB\xBF" + Utf8(m.Shown()), m.console.files[c.saved]);
        EXPECT_NE(std::wstring::npos, m.console.screen.find(L"This text is saved in " + c.saved + L", a file"));
    }
}

struct DesktopRefusal {
    const char* what;
    void (*setUp)(FakeConsole&);
    std::string why;
};

// Where the text cannot be saved, the window says why, in Windows' words,
// and where else it can go; nothing is left on the desktop.
TEST(ShowExplanation, TheSaveKeySaysWhyItCouldNotSaveAndWhereElse)
{
    const DesktopRefusal cases[] = {
        {"a read-only desktop", [](FakeConsole& c) { c.readOnlyFolders.insert(L"C:\\Users\\Ann\\Desktop"); },
         "the explanation was not saved to C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation 2026-12-13 "
         "14.05.txt: access denied, code 5"},
        {"a desktop folder that is gone", [](FakeConsole& c) { c.folders.erase(L"C:\\Users\\Ann\\Desktop"); },
         "the explanation was not saved to C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation 2026-12-13 "
         "14.05.txt: the folder does not exist, code 3"},
        {"no desktop folder named", [](FakeConsole& c) { c.desktopAnswer = static_cast<HRESULT>(0x80004005L); },
         "Windows did not name the Desktop folder: error, code 0x80004005"},
        {"an empty name for it", [](FakeConsole& c) { c.desktop.clear(); },
         "Windows did not name the Desktop folder: error, code 0x00000000"},
        {"the name refused to the finished file", [](FakeConsole& c) { c.failingService = "MoveFileExW"; },
         "the explanation was not saved to C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation 2026-12-13 "
         "14.05.txt: access denied, code 5"},
        {"a disk full", [](FakeConsole& c) { c.diskFullAt = 100; },
         "the explanation was not saved to C:\\Users\\Ann\\Desktop\\Pictavera launcher explanation 2026-12-13 "
         "14.05.txt: the disk is full, code 112"},
    };
    for (const DesktopRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        m.console.input = "s\r\n";
        c.setUp(m.console);
        EXPECT_EQ(0, m.Show());
        EXPECT_EQ(m.Shown() + Utf16(kSaveKeyPrompt) +
                      Utf16("This text could not be saved to your Desktop: " + c.why +
                            ".\r\nTo keep it, copy it from this window (click the icon "
                            "at the top left of the window, then Edit, Select All, and "
                            "press Enter), or run from a command prompt:\r\n"
                            "    \"D:\\Диск\\launcher-explain.exe\" --save "
                            "explanation.txt\r\nPress Enter to close this window.\r\n"),
                  m.console.screen);
        EXPECT_TRUE(m.console.files.empty());
        EXPECT_EQ(0, m.console.openFiles);
    }
}

// With its input from a file or a pipe no single key can be read: the old
// ending, the command for a prompt with the paths as the user sees them.
TEST(ShowExplanation, WithItsInputRedirectedTheClosingLinesGiveTheCommand)
{
    Machine m;
    m.console.inputIsConsole = false;
    m.console.input = "\r\n";
    EXPECT_EQ(0, m.Show(nullptr, Utf16("E:\\Δίσκος\\launcher.exe").c_str()));
    EXPECT_EQ(m.Shown() + Utf16("\r\nTo keep this text in a file to send to support, run from a command prompt:\r\n"
                                "    \"D:\\Диск\\launcher-explain.exe\" --save explanation.txt "
                                "\"E:\\Δίσκος\\launcher.exe\"\r\nPress Enter to close this window.\r\n"),
              m.console.screen);
    EXPECT_EQ(2u, m.console.inputRead);
}

TEST(ShowExplanation, FromAPromptEndsWithTheVerdictAndDoesNotWait)
{
    Machine m;
    m.console.consoleProcesses = 2;
    m.console.input = "\r\n";
    EXPECT_EQ(0, m.Show());
    EXPECT_EQ(m.Shown(), m.console.screen);
    EXPECT_EQ(0u, m.console.inputRead);
}

TEST(ShowExplanation, RedirectedGivesTheAnsiBytesAndDoesNotWait)
{
    Machine m;
    m.console.outputIsConsole = false;
    m.console.input = "\r\n";
    EXPECT_EQ(0, m.Show());
    EXPECT_EQ(m.Redirected(), m.console.output);
    EXPECT_EQ(L"", m.console.screen);
    EXPECT_EQ(0u, m.console.inputRead);
}

// The saved file is the same text, UTF-8 after a byte-order mark, CR LF; it
// replaces a file of that name, and nothing else is left in the folder.
TEST(ShowExplanation, SavesTheSameTextAsUtf8)
{
    Machine m;
    m.console.consoleProcesses = 2;
    const std::wstring file = Utf16("C:\\work\\объяснение.txt");
    m.console.files[file] = "an older explanation";
    EXPECT_EQ(0, m.Show(file.c_str()));
    ASSERT_EQ(1u, m.console.files.size());
    EXPECT_EQ("\xEF\xBB\xBF" + Utf8(m.Shown()), m.console.files[file]);
    EXPECT_EQ(m.Shown(), m.console.screen);
    EXPECT_EQ(0, m.console.openFiles);
}

TEST(ShowExplanation, DoubleClickedWithSaveSaysWhereTheTextIs)
{
    Machine m;
    m.console.input = "\r\n";
    EXPECT_EQ(0, m.Show(L"C:\\work\\e.txt"));
    EXPECT_EQ(m.Shown() + Utf16("\r\nThis text is saved in C:\\work\\e.txt, a file to send to support.\r\n"
                                "Press Enter to close this window.\r\n"),
              m.console.screen);
}

struct RefusedCase {
    const char* what;
    void (*setUp)(FakeConsole&);
    const wchar_t* file;
    const char* message;
};

// A file that cannot be saved is said on standard error; the explanation is
// shown all the same, the exit code is 1, and no part of a file is left.
TEST(ShowExplanation, SaysWhyAFileIsNotSavedAndLeavesNoPartOfIt)
{
    const RefusedCase cases[] = {
        {"missing folder", [](FakeConsole&) {}, L"C:\\nowhere\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\nowhere\\e.txt: the folder does not exist, code "
         "3\r\n"},
        {"read-only folder", [](FakeConsole& c) { c.readOnlyFolders.insert(L"C:\\work"); }, L"C:\\work\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\work\\e.txt: access denied, code 5\r\n"},
        {"a folder of that name", [](FakeConsole& c) { c.folders.insert(L"C:\\work\\e.txt"); }, L"C:\\work\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\work\\e.txt: access denied, code 5\r\n"},
        {"disk full", [](FakeConsole& c) { c.diskFullAt = 100; }, L"C:\\work\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\work\\e.txt: the disk is full, code 112\r\n"},
        {"the byte-order mark refused", [](FakeConsole& c) { c.failingService = "WriteFile"; }, L"C:\\work\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\work\\e.txt: access denied, code 5\r\n"},
        {"flushing refused", [](FakeConsole& c) { c.failingService = "FlushFileBuffers"; }, L"C:\\work\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\work\\e.txt: access denied, code 5\r\n"},
        {"closing refused", [](FakeConsole& c) { c.failingService = "CloseHandle"; }, L"C:\\work\\e.txt",
         "launcher-explain: the explanation was not saved to C:\\work\\e.txt: access denied, code 5\r\n"},
        {"renaming refused",
         [](FakeConsole& c) {
             c.failingService = "MoveFileExW";
             c.failingError = 32;  // ERROR_SHARING_VIOLATION
         },
         L"C:\\work\\e.txt", "launcher-explain: the explanation was not saved to C:\\work\\e.txt: error, code 32\r\n"},
        {"no name", [](FakeConsole&) {}, L"",
         "launcher-explain: the explanation was not saved to : not a valid name, code 123\r\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        m.console.outputIsConsole = false;
        m.console.errorIsConsole = false;
        c.setUp(m.console);
        m.console.files[L"C:\\work\\kept.txt"] = "kept";
        EXPECT_EQ(1, m.Show(c.file));
        EXPECT_EQ(m.Redirected(), m.console.output);
        EXPECT_EQ(c.message, m.console.error);
        ASSERT_EQ(1u, m.console.files.size());
        EXPECT_EQ("kept", m.console.files[L"C:\\work\\kept.txt"]);
        EXPECT_EQ(0, m.console.openFiles);
    }
}

// The text goes to FILE.<process id>.part first: a file of that name in the
// way is neither used nor removed, and FILE is not written.
TEST(ShowExplanation, APartialFileOfItsNameInTheWayIsLeftAlone)
{
    Machine m;
    m.console.outputIsConsole = false;
    m.console.errorIsConsole = false;
    m.console.files[L"C:\\work\\e.txt.4242.part"] = "someone else's";
    EXPECT_EQ(1, m.Show(L"C:\\work\\e.txt"));
    EXPECT_EQ(
        "launcher-explain: the explanation was not saved to C:\\work\\e.txt: a file of that name is in the way, "
        "code 80\r\n",
        m.console.error);
    ASSERT_EQ(1u, m.console.files.size());
    EXPECT_EQ("someone else's", m.console.files[L"C:\\work\\e.txt.4242.part"]);
}

// Windows takes names of up to 32767 units; a longer one is refused before
// anything is written, and a long one is named whole in the message, with a
// character beyond 16 bits kept whole where the name is written in pieces.
TEST(ShowExplanation, NamesALongFileWholeAndRefusesOneWindowsCannotTake)
{
    const std::wstring folder = L"C:\\nowhere\\";
    // A character beyond 16 bits whose two units would fall into two pieces of 256.
    // Two units, as Windows holds it, whatever the width of wchar_t here.
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    const std::wstring straddling = folder + std::wstring(255 - folder.size(), L'x') + pair + L"y.txt";
    const std::wstring longest = folder + std::wstring(32767 - folder.size(), L'x');
    const std::wstring tooLong = longest + L"x";
    struct Case {
        const std::wstring* name;
        std::string shown;
        std::string why;
    };
    const Case cases[] = {
        {&straddling, "C:\\nowhere\\" + std::string(255 - folder.size(), 'x') + "\xF0\x9F\x98\x80y.txt",
         "the folder does not exist, code 3"},
        {&longest, "C:\\nowhere\\" + std::string(32767 - folder.size(), 'x'), "the folder does not exist, code 3"},
        {&tooLong, "C:\\nowhere\\" + std::string(32768 - folder.size(), 'x'), "not a valid name, code 123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why + " for " + std::to_string(c.name->size()) + " units");
        Machine m;
        m.console.outputIsConsole = false;
        m.console.errorIsConsole = false;
        // UTF-8 as the ANSI code page writes the pair only when it is converted whole.
        m.console.ansiCodePage = c.name == &straddling ? CP_UTF8 : m.console.ansiCodePage;
        EXPECT_EQ(1, m.Show(c.name->c_str()));
        EXPECT_EQ("launcher-explain: the explanation was not saved to " + c.shown + ": " + c.why + "\r\n",
                  m.console.error);
        EXPECT_TRUE(m.console.files.empty());
        EXPECT_EQ(c.name == &tooLong ? 0 : 1, m.console.callCounts["CreateFileW"])
            << "a name Windows cannot take is not tried";
    }
}

// A file that could not be replaced keeps its old content.
TEST(ShowExplanation, AFailedSaveLeavesAnOlderFileAsItWas)
{
    Machine m;
    m.console.outputIsConsole = false;
    m.console.diskFullAt = 10;
    m.console.files[L"C:\\work\\e.txt"] = "an older explanation";
    EXPECT_EQ(1, m.Show(L"C:\\work\\e.txt"));
    ASSERT_EQ(1u, m.console.files.size());
    EXPECT_EQ("an older explanation", m.console.files[L"C:\\work\\e.txt"]);
}

// Double-clicked, a refused save still ends with how to keep the text and a wait.
TEST(ShowExplanation, DoubleClickedWithARefusedSaveShowsWhyAndWaits)
{
    Machine m;
    m.console.input = "\r\n";
    EXPECT_EQ(1, m.Show(L"C:\\nowhere\\e.txt"));
    const std::wstring tail = Utf16(
        "launcher-explain: the explanation was not saved to C:\\nowhere\\e.txt: the folder does not exist, code "
        "3\r\n");
    EXPECT_EQ(m.Shown() + tail + Utf16(kSaveKeyPrompt), m.console.screen);
    EXPECT_EQ(1u, m.console.inputRead);
}

TEST(EndWithMessage, WaitsOnlyWhenAloneAndReturnsTheExitCode)
{
    for (DWORD processes : {1u, 2u}) {
        FakeConsole fake;
        fake.consoleProcesses = processes;
        fake.input = "\r\n";
        const ConsoleServices console = fake.Services();
        EXPECT_EQ(2, EndWithMessage(console, "launcher-explain: wrong\n", true, 2));
        const std::wstring alone = processes == 1 ? L"\r\nPress Enter to close this window.\r\n" : L"";
        EXPECT_EQ(L"launcher-explain: wrong\r\n" + alone, fake.screen);
        EXPECT_EQ(processes == 1 ? 2u : 0u, fake.inputRead);
    }
}

}  // namespace

namespace {

// The text saved line by line: the shortest line and the longest one whole,
// and after the first refusal nothing more written to the file.
TEST(SavedText, SavesEveryLineWholeAndStopsAtTheFirstRefusal)
{
    {
        SCOPED_TRACE("the shortest and the longest line");
        FakeConsole console;
        const ConsoleServices services = console.Services();
        SavedText saved;
        BeginSaving(saved, services, L"C:\\work\\e.txt");
        const std::string longest(kLongestLine, 'x');
        SaveLine(&saved, "y", 1, true);
        SaveLine(&saved, longest.data(), longest.size(), true);
        SaveLine(&saved, "", 0, true);
        EXPECT_TRUE(FinishSaving(saved));
        EXPECT_EQ("\xEF\xBB\xBFy\r\n" + longest + "\r\n\r\n", console.files[L"C:\\work\\e.txt"]);
    }
    {
        SCOPED_TRACE("a write refused");
        FakeConsole console;
        console.failingService = "WriteFile";
        console.failingOccurrence = 1;
        const ConsoleServices services = console.Services();
        SavedText saved;
        BeginSaving(saved, services, L"C:\\work\\e.txt");
        SaveLine(&saved, "first", 5, true);
        SaveLine(&saved, "second", 6, true);
        EXPECT_FALSE(FinishSaving(saved));
        EXPECT_EQ(2, console.callCounts["WriteFile"]) << "nothing is written after the first refusal";
        EXPECT_TRUE(console.files.empty());
    }
}

// A text placed where it must replace nothing: a file in the way is told by
// its name, stays as it was, and the text is kept for another name.
TEST(SavedText, AFileInTheWayKeepsTheTextForAnotherName)
{
    FakeConsole console;
    console.files[L"C:\\work\\b.txt"] = "someone else's";
    const ConsoleServices services = console.Services();
    SavedText saved;
    BeginSaving(saved, services, L"C:\\work\\a.txt");
    SaveLine(&saved, "text", 4, true);
    ASSERT_TRUE(CloseSaving(saved));
    EXPECT_FALSE(PlaceSaving(saved, L"C:\\work\\b.txt", false));
    EXPECT_TRUE(SavingClashed(saved));
    std::string problem;
    PutSaveProblem(saved, TextSink{&Machine::Collect, &problem});
    EXPECT_EQ("the explanation was not saved to C:\\work\\b.txt: a file of that name is in the way, code 183", problem);
    EXPECT_EQ("someone else's", console.files[L"C:\\work\\b.txt"]);
    EXPECT_TRUE(PlaceSaving(saved, L"C:\\work\\c.txt", false));
    EXPECT_EQ("\xEF\xBB\xBFtext\r\n", console.files[L"C:\\work\\c.txt"]);
    EXPECT_EQ(2u, console.files.size());
}

// The closing command names this program by its path, or by its name where
// the path cannot be given.
TEST(ShowExplanation, TheClosingCommandNamesThisProgramWithoutAPath)
{
    for (const wchar_t* ownPath : {static_cast<const wchar_t*>(nullptr), L""}) {
        Machine m;
        m.console.inputIsConsole = false;
        m.console.input = "\r\n";
        const ConsoleServices services = m.console.Services();
        ShowExplanation(services, *m.run, {nullptr, ownPath, nullptr, &m.facts});
        EXPECT_NE(std::wstring::npos, m.console.screen.find(L"    \"launcher-explain.exe\" --save explanation.txt\r\n"))
            << (ownPath == nullptr ? "none" : "empty");
    }
}

}  // namespace

namespace {

// A save name is written to a redirected standard error in the ANSI code page
// piece by piece: a piece of double-byte characters takes two bytes each, and
// a character Windows will not convert is told by its code point.
TEST(ShowExplanation, NamesAFileInPiecesOfWholeCharacters)
{
    const std::wstring folder = L"C:\\nowhere\\";
    const std::wstring katakana(200, L'\u30bd');
    {
        SCOPED_TRACE("200 double-byte characters in one piece");
        Machine m;
        m.console.outputIsConsole = false;
        m.console.errorIsConsole = false;
        m.console.ansiCodePage = 932;
        const std::wstring name = folder + katakana;
        EXPECT_EQ(1, m.Show(name.c_str()));
        std::string shown;
        for (std::size_t i = 0; i < katakana.size(); ++i) {
            shown += "\x83\x5C";
        }
        EXPECT_EQ("launcher-explain: the explanation was not saved to C:\\nowhere\\" + shown +
                      ": the folder does not exist, code 3\r\n",
                  m.console.error);
    }
    {
        SCOPED_TRACE("every conversion refused");
        Machine m;
        m.console.outputIsConsole = false;
        m.console.errorIsConsole = false;
        m.console.failingService = "WideCharToMultiByte";
        m.console.failingOccurrence = -1;
        const std::wstring name = folder + std::wstring(300, L'x') + L"\u0414";
        EXPECT_EQ(1, m.Show(name.c_str()));
        EXPECT_EQ("launcher-explain: the explanation was not saved to C:\\nowhere\\" + std::string(300, 'x') +
                      "\\u+0414: the folder does not exist, code 3\r\n",
                  m.console.error);
    }
}

}  // namespace
