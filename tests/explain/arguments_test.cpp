#include "explain/arguments.h"

#include "tests/support/fake_code_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The wide forms the arguments point to, kept for the whole test.
std::deque<std::wstring> wideForms;

ArgumentText Text(const char* ansi)
{
    wideForms.emplace_back(ansi, ansi + std::strlen(ansi));
    return {ansi, wideForms.back().c_str()};
}

struct ArgumentsCase {
    std::vector<ArgumentText> arguments;
    ExplainRequest request;
    const char* pathOrProblem;
    const char* saveFile;  // nullptr: none
};

TEST(ExplainArguments, TellWhatWasAskedAndRefuseWhatTheLauncherCouldNotBeGiven)
{
    const std::string longest(259, 'a');
    const std::string tooLong(260, 'a');
    const char* tooLongProblem =
        "PATH is longer than 259 characters; the launcher could not be given such a path whole";
    // Counted as Windows holds the path: 259 characters of two bytes each in
    // code page 932, or of two to four in UTF-8, are taken whole by the launcher.
    const std::wstring katakana = L"D:\\" + std::wstring(200, L'\u30BD') + L"\\launcher.exe";
    const std::string katakanaAnsi(416, '\x83');
    const std::wstring longestWide = L"D:\\" + std::wstring(256, L'\u00E9');
    const std::wstring tooLongWide = L"D:\\" + std::wstring(257, L'\u00E9');
    std::wstring beyondSixteenBits = L"D:\\";  // 2 + 1 + 2 * 128 = 259 units, 128 characters of four bytes
    for (int i = 0; i < 128; ++i) {
        beyondSixteenBits += L"\xD83D\xDE00";
    }
    const std::wstring beyondByOne = beyondSixteenBits + L"x";
    const std::string katakanaUtf8 = Utf8Of(katakana);
    const std::string longestUtf8 = Utf8Of(longestWide);
    const std::string beyondUtf8 = Utf8Of(beyondSixteenBits);
    const ArgumentsCase cases[] = {
        {{}, ExplainRequest::OwnFolder, nullptr, nullptr},
        {{Text("D:\\launcher.exe")}, ExplainRequest::GivenPath, "D:\\launcher.exe", nullptr},
        {{Text(longest.c_str())}, ExplainRequest::GivenPath, longest.c_str(), nullptr},
        {{Text("--"), Text("-odd.exe")}, ExplainRequest::GivenPath, "-odd.exe", nullptr},
        {{Text("--help")}, ExplainRequest::Help, nullptr, nullptr},
        {{Text("-h")}, ExplainRequest::Help, nullptr, nullptr},
        {{Text("/?")}, ExplainRequest::Help, nullptr, nullptr},
        {{Text("--verbose")},
         ExplainRequest::UsageError,
         "unknown option; the options are --save FILE and --help",
         nullptr},
        {{Text("-")}, ExplainRequest::UsageError, "unknown option; the options are --save FILE and --help", nullptr},
        {{Text("a"), Text("b")}, ExplainRequest::UsageError, "too many arguments: give at most one PATH", nullptr},
        {{Text("--help"), Text("b")}, ExplainRequest::UsageError, "--help takes no other arguments", nullptr},
        {{Text("--")}, ExplainRequest::UsageError, "-- must be followed by PATH", nullptr},
        {{Text("--"), Text("a"), Text("b")},
         ExplainRequest::UsageError,
         "too many arguments: give at most one PATH",
         nullptr},
        {{Text("")}, ExplainRequest::UsageError, "PATH is empty", nullptr},
        {{Text(tooLong.c_str())}, ExplainRequest::UsageError, tooLongProblem, nullptr},
        {{{nullptr, tooLongWide.c_str()}}, ExplainRequest::UsageError, tooLongProblem, nullptr},
        {{{katakanaAnsi.c_str(), katakana.c_str()}}, ExplainRequest::GivenPath, katakanaUtf8.c_str(), nullptr},
        {{{"D:\\", longestWide.c_str()}}, ExplainRequest::GivenPath, longestUtf8.c_str(), nullptr},
        {{{"D:\\", tooLongWide.c_str()}}, ExplainRequest::UsageError, tooLongProblem, nullptr},
        {{{"D:\\", beyondSixteenBits.c_str()}}, ExplainRequest::GivenPath, beyondUtf8.c_str(), nullptr},
        {{{"D:\\", beyondByOne.c_str()}}, ExplainRequest::UsageError, tooLongProblem, nullptr},
        // A path the code page cannot write: the launcher can be there, and is given it as Windows holds it.
        {{{"D:\\?.exe", L"D:\\\u30BD.exe"}}, ExplainRequest::GivenPath, "D:\\\u30BD.exe", nullptr},
        // --save FILE, before or after PATH, or with none.
        {{Text("--save"), Text("out.txt")}, ExplainRequest::OwnFolder, nullptr, "out.txt"},
        {{Text("--save"), Text("out.txt"), Text("D:\\launcher.exe")},
         ExplainRequest::GivenPath,
         "D:\\launcher.exe",
         "out.txt"},
        {{Text("D:\\launcher.exe"), Text("--save"), Text("out.txt")},
         ExplainRequest::GivenPath,
         "D:\\launcher.exe",
         "out.txt"},
        {{Text("--save"), Text("-out.txt"), Text("--"), Text("-odd.exe")},
         ExplainRequest::GivenPath,
         "-odd.exe",
         "-out.txt"},
        {{Text("--save"), Text("a.txt"), Text("--save"), Text("b.txt")},
         ExplainRequest::UsageError,
         "--save is given twice",
         nullptr},
        {{Text("--save")}, ExplainRequest::UsageError, "--save must be followed by FILE", nullptr},
        {{Text("--save"), Text("")}, ExplainRequest::UsageError, "FILE is empty", nullptr},
        {{Text("--save"), Text("a.txt"), Text("--help")},
         ExplainRequest::UsageError,
         "--help takes no other arguments",
         nullptr},
        {{Text("--"), Text("--save"), Text("a.txt")},
         ExplainRequest::UsageError,
         "too many arguments: give at most one PATH",
         nullptr},
    };
    for (const ArgumentsCase& c : cases) {
        const ExplainArguments parsed = ParseExplainArguments(static_cast<int>(c.arguments.size()), c.arguments.data());
        std::string words;
        for (const ArgumentText& argument : c.arguments) {
            words += std::string(argument.ansi != nullptr ? argument.ansi : "(long)") + " ";
        }
        SCOPED_TRACE(words);
        EXPECT_EQ(c.request, parsed.request);
        if (c.request == ExplainRequest::UsageError) {
            EXPECT_STREQ(c.pathOrProblem, parsed.problem);
        } else if (c.pathOrProblem == nullptr) {
            EXPECT_EQ(nullptr, parsed.path);
        } else {
            ASSERT_NE(nullptr, parsed.path);
            EXPECT_EQ(WideOfUtf8(c.pathOrProblem), std::wstring(parsed.path));
        }
        if (c.saveFile == nullptr) {
            EXPECT_EQ(nullptr, parsed.saveFile);
        } else {
            ASSERT_NE(nullptr, parsed.saveFile);
            EXPECT_EQ(std::wstring(c.saveFile, c.saveFile + std::strlen(c.saveFile)), std::wstring(parsed.saveFile));
        }
    }
}

// FILE keeps every character, also those the ANSI code page cannot write.
TEST(ExplainArguments, KeepsTheSaveFileAsWindowsHoldsIt)
{
    const ArgumentText arguments[] = {Text("--save"), {"C:\\?\\x.txt", L"C:\\\u0434\u0438\u0441\u043A\\x.txt"}};
    const ExplainArguments parsed = ParseExplainArguments(2, arguments);
    EXPECT_EQ(ExplainRequest::OwnFolder, parsed.request);
    ASSERT_NE(nullptr, parsed.saveFile);
    EXPECT_EQ(L"C:\\\u0434\u0438\u0441\u043A\\x.txt", std::wstring(parsed.saveFile));
}

}  // namespace
