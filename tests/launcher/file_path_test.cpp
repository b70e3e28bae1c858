#include "launcher/file_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

struct WriteCase {
    UINT codePage;
    std::wstring path;
    const char* exactBytes;  // nullptr: no exact form
};

// Whether the ANSI code page writes a path exactly depends on the code page:
// the same name is exact in one and a look-alike in another.
TEST(ToExactAnsi, WritesAPathOnlyWhereTheCodePageHasEveryCharacter)
{
    const WriteCase cases[] = {
        {1252, L"D:\\launcher.exe", "D:\\launcher.exe"},
        {1252, L"D:\\Übersicht\\é",
         "D:\\\xDC"
         "bersicht\\\xE9"},
        {1252, L"D:\\Účty", nullptr},  // č has the look-alike c
        {1252, L"D:\\Диск", nullptr},  // no look-alike: '?'
        {1252, L"D:\\ソ", nullptr},
        {1251, L"D:\\Диск", "D:\\\xC4\xE8\xF1\xEA"},
        {1251, L"D:\\Účty", nullptr},
        {932, L"D:\\ソ\\x", "D:\\\x83\x5C\\x"},
        {932, L"D:\\café", nullptr},
        {65001, L"D:\\Účty", "D:\\\xC3\x9A\xC4\x8Dty"},
        {1252, L"č", nullptr},  // a look-alike in the first character is a look-alike too
        {1252, L"", ""},
        // A character beyond the 16 bits of one UTF-16 unit: one '?' under 1252, four bytes in UTF-8.
        {1252, std::wstring(L"D:\\") + wchar_t(0xD83D) + wchar_t(0xDE00), nullptr},
        {65001, std::wstring(L"D:\\") + wchar_t(0xD83D) + wchar_t(0xDE00), "D:\\\xF0\x9F\x98\x80"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + Utf8Of(c.path));
        FakeWindows windows;
        windows.ansiCodePage = c.codePage;
        PathBuffer target;
        std::fill(std::begin(target), std::end(target), 'x');
        EXPECT_EQ(c.exactBytes != nullptr, ToExactAnsi(windows.Services(), c.path.c_str(), target));
        EXPECT_EQ(c.exactBytes != nullptr ? c.exactBytes : "", std::string(target));
    }
}

TEST(ToExactAnsi, RefusesWhatDoesNotFitAPathBuffer)
{
    FakeWindows windows;
    PathBuffer target;
    const std::wstring longest = L"D:\\" + std::wstring(256, L'a');  // 259 bytes
    EXPECT_TRUE(ToExactAnsi(windows.Services(), longest.c_str(), target));
    EXPECT_EQ(259u, std::string(target).size());
    // 259 characters, but a double-byte character makes them 260 bytes.
    windows.ansiCodePage = 932;
    const std::wstring tooLong = L"D:\\" + std::wstring(255, L'a') + L"ソ";
    EXPECT_FALSE(ToExactAnsi(windows.Services(), tooLong.c_str(), target));
    EXPECT_STREQ("", target);
}

struct FormCase {
    const char* what;
    UINT codePage;
    std::wstring path;
    std::wstring shortPath;  // empty: Windows answers the path itself
    PathForm form;
    const char* used;
};

TEST(ChoosePathForm, TakesThePathItselfOrItsShortPathNeverALookAlike)
{
    const FormCase cases[] = {
        {"exact", 1252, L"E:\\Disk1\\Pictavera.exe", L"E:\\DISK1\\PICTAV~1.EXE", PathForm::Exact,
         "E:\\Disk1\\Pictavera.exe"},
        {"look-alike, with a short path", 1252, L"E:\\Účty\\Pictavera.exe", L"E:\\UCTY~1\\PICTAV~1.EXE",
         PathForm::Short, "E:\\UCTY~1\\PICTAV~1.EXE"},
        {"no form, with a short path", 1252, L"E:\\Диск\\Pictavera.exe", L"E:\\4A2F~1\\PICTAV~1.EXE", PathForm::Short,
         "E:\\4A2F~1\\PICTAV~1.EXE"},
        {"short names switched off", 1252, L"E:\\Účty\\Pictavera.exe", L"", PathForm::Wide, ""},
        {"short path that is not exact either", 1252, L"E:\\Účty\\Pictavera.exe", L"E:\\ČTY~1\\PICTAV~1.EXE",
         PathForm::Wide, ""},
        {"exact in its own code page", 1251, L"E:\\Диск\\Pictavera.exe", L"", PathForm::Exact,
         "E:\\\xC4\xE8\xF1\xEA\\Pictavera.exe"},
        {"UTF-8 writes everything", 65001, L"E:\\Účty\\x.exe", L"", PathForm::Exact, "E:\\\xC3\x9A\xC4\x8Dty\\x.exe"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.ansiCodePage = c.codePage;
        if (!c.shortPath.empty()) {
            windows.shortPaths[c.path] = c.shortPath;
        }
        PathBuffer target;
        std::fill(std::begin(target), std::end(target), 'x');
        EXPECT_EQ(c.form, ChoosePathForm(windows.Services(), c.path.c_str(), target));
        EXPECT_EQ(c.used, std::string(target));
        // The short path is only asked for a path that cannot be used as it is.
        const bool askedShort = std::count(windows.calls.begin(), windows.calls.end(), "GetShortPathNameW") != 0;
        EXPECT_EQ(c.form != PathForm::Exact, askedShort);
    }
}

TEST(ChoosePathForm, UsesNoShortPathThatFailsOrDoesNotFit)
{
    const std::wstring path = L"E:\\Účty\\Pictavera.exe";
    {
        FakeWindows windows;
        windows.shortPaths[path] = L"E:\\UCTY~1\\PICTAV~1.EXE";
        windows.failingService = "GetShortPathNameW";
        PathBuffer target;
        EXPECT_EQ(PathForm::Wide, ChoosePathForm(windows.Services(), path.c_str(), target));
        EXPECT_STREQ("", target);
    }
    {
        FakeWindows windows;
        windows.shortPaths[path] = L"E:\\" + std::wstring(300, L'A');
        PathBuffer target;
        EXPECT_EQ(PathForm::Wide, ChoosePathForm(windows.Services(), path.c_str(), target));
        EXPECT_STREQ("", target);
    }
}

TEST(ExactDrive, IsALetterAndAColonOrNothing)
{
    PathBuffer drive;
    ExactDrive(L"d:\\Účty", drive);
    EXPECT_STREQ("d:", drive);
    ExactDrive(L"\\\\server\\share", drive);
    EXPECT_STREQ("", drive);
    ExactDrive(L"Č:\\x", drive);
    EXPECT_STREQ("", drive);
    ExactDrive("E:", drive);
    EXPECT_STREQ("E:", drive);
    for (const char* edge : {"A:", "Z:", "a:", "z:"}) {
        ExactDrive(edge, drive);
        EXPECT_STREQ(edge, drive);
    }
    for (const char* notADrive : {"@:", "[:", "`:", "{:"}) {  // the characters around the letters
        ExactDrive(notADrive, drive);
        EXPECT_STREQ("", drive);
    }
}

// A buffer full of a unit no call writes, so that what was not written shows.
template <std::size_t N>
void Spoil(WCHAR (&buffer)[N])
{
    for (WCHAR& unit : buffer) {
        unit = L'#';
    }
}

TEST(WideFolderOf, KeepsThePathUpToAndWithItsLastSeparator)
{
    struct Case {
        std::wstring path;
        std::wstring folder;
    };
    const std::wstring longest = L"D:\\" + std::wstring(255, L'a') + L"\\";  // 259 units
    const Case cases[] = {
        {L"D:\\\u010D\\launcher.exe", L"D:\\\u010D\\"},
        {L"D:\\a\\b/launcher.exe", L"D:\\a\\b/"},
        {L"\\\\server\\share\\launcher.exe", L"\\\\server\\share\\"},
        {L"\\launcher.exe", L"\\"},
        {L"D:launcher.exe", L""},
        {L"l", L""},
        {L"", L""},
        // The longest folder a path buffer holds, and one and two units more:
        // those would not fit with their terminator, and a shorter one names another folder.
        {longest + L"l.exe", longest},
        {L"D:\\" + std::wstring(256, L'a') + L"\\l.exe", L""},
        {longest + L"a\\l.exe", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        WidePathBuffer folder;
        Spoil(folder);
        WideFolderOf(c.path.c_str(), folder);
        EXPECT_EQ(c.folder, folder);
    }
}

TEST(QuoteCommandLine, QuotesAPathWithABlankOrAlwaysWhereAsked)
{
    struct Case {
        const char* path;
        bool quoteAlways;
        const char* commandLine;
    };
    const Case cases[] = {
        {"D:\\Pictavera\\Setup.exe", false, "D:\\Pictavera\\Setup.exe"},
        {"E:\\my disc\\Pictavera\\Setup.exe", false, "\"E:\\my disc\\Pictavera\\Setup.exe\""},
        {"E:\\tab\there\\Setup.exe", false, "\"E:\\tab\there\\Setup.exe\""},
        {"D:\\Setup.exe", true, "\"D:\\Setup.exe\""},
        {" Setup.exe", false, "\" Setup.exe\""},  // a blank as the very first unit
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char commandLine[kPathBufferSize + 2];
        QuoteCommandLine(commandLine, c.path, c.quoteAlways);
        EXPECT_STREQ(c.commandLine, commandLine);
    }
    // The longest path a path buffer holds, in quotes, fills the command line.
    const std::wstring longest = L"E:\\a b" + std::wstring(253, L'c');
    WCHAR wide[kPathBufferSize + 2];
    Spoil(wide);
    QuoteCommandLine(wide, longest.c_str(), false);
    EXPECT_EQ(L"\"" + longest + L"\"", std::wstring(wide));
}

// What a start service answers, as the launcher reads it: a start, or a
// refusal with the service's answer and the last error, which is read only
// after a refusal (an earlier call may have left any value there).
TEST(StartAnswer, IsTheServicesAnswerWithTheLastErrorOfARefusal)
{
    struct Case {
        const char* what;
        std::uintptr_t shellResult;
        UINT winExecResult;
        bool createProcessFails;
        DWORD refusal;  // what a refused start leaves for GetLastError
        StartAnswer shell;
        StartAnswer commandLine;
    };
    const Case cases[] = {
        {"started", 42, 33, false, 0, {true, 0, 0}, {true, 0, 0}},
        {"the least answer that is a start", 33, 32, false, 0, {true, 0, 0}, {true, 0, 0}},
        {"not found", 2, 2, true, ERROR_FILE_NOT_FOUND, {false, 2, 2}, {false, 2, 2}},
        {"the highest answer that is a refusal", 32, 31, true, 5, {false, 32, 5}, {false, 31, 5}},
        {"another processor", 11, 11, true, 193, {false, 11, 193}, {false, 11, 193}},
        {"declined", 5, 5, true, ERROR_CANCELLED, {false, 5, 1223}, {false, 5, 1223}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool wide : {false, true}) {
            FakeWindows windows;
            windows.shellExecuteResult = c.shellResult;
            windows.winExecResult = c.winExecResult;
            windows.createProcessFails = c.createProcessFails;
            windows.startRefusal = c.refusal;
            windows.shellRefusal = c.refusal;
            windows.lastError = 87;  // left behind by an earlier call
            windows.files["D:\\Setup.exe"] = FakeFile{};
            const FilePath path = wide ? WidePath(L"D:\\Setup.exe") : AnsiPath("D:\\Setup.exe");
            const StartAnswer shell = ShellStart(windows.Services(), path, "-p", FilePath{});
            EXPECT_EQ(c.shell.started, shell.started);
            EXPECT_EQ(c.shell.code, shell.code);
            EXPECT_EQ(c.shell.lastError, shell.lastError);
            const StartAnswer commandLine = CommandLineStart(windows.Services(), path);
            EXPECT_EQ(c.commandLine.started, commandLine.started);
            // CreateProcessW answers FALSE, not a code of its own.
            EXPECT_EQ(wide ? 0 : c.commandLine.code, commandLine.code);
            EXPECT_EQ(c.commandLine.lastError, commandLine.lastError);
            EXPECT_EQ(c.shell.started ? 0 : 2, std::count(windows.calls.begin(), windows.calls.end(), "GetLastError"));
            EXPECT_EQ(c.refusal == static_cast<DWORD>(ERROR_CANCELLED), IsDeclined(shell));
        }
    }
}

}  // namespace
