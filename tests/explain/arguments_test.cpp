#include "explain/arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An argument whose characters all have an ANSI form; `wide` is only handed on.
ArgumentText Text(const char* ansi, const WCHAR* wide = L"(as Windows holds it)")
{
    return {ansi, std::strlen(ansi), wide};
}

struct ArgumentsCase {
    std::vector<ArgumentText> arguments;
    ExplainRequest request;
    const char* problem;  // for a usage error
    const WCHAR* path;    // for a given path
};

TEST(ExplainArguments, TellWhatWasAskedAndRefuseWhatTheLauncherCouldNotBeGiven)
{
    const std::string longest(259, 'a');
    const std::string tooLong(260, 'a');
    const char* const tooLongProblem =
        "PATH is longer than 259 bytes in the ANSI code page; the launcher could not be given such a path";
    const ArgumentsCase cases[] = {
        {{}, ExplainRequest::OwnFolder, nullptr, nullptr},
        {{Text("D:\\launcher.exe", L"D:\\launcher.exe")}, ExplainRequest::GivenPath, nullptr, L"D:\\launcher.exe"},
        {{Text(longest.c_str(), L"longest")}, ExplainRequest::GivenPath, nullptr, L"longest"},
        {{Text("--"), Text("-odd.exe", L"-odd.exe")}, ExplainRequest::GivenPath, nullptr, L"-odd.exe"},
        // A path the code page cannot write: the launcher can be there, and is given it as Windows holds it.
        {{Text("D:\\\xDA"
               "cty\\launcher.exe",
               L"D:\\Účty\\launcher.exe")},
         ExplainRequest::GivenPath,
         nullptr,
         L"D:\\Účty\\launcher.exe"},
        {{Text("--help")}, ExplainRequest::Help, nullptr, nullptr},
        {{Text("-h")}, ExplainRequest::Help, nullptr, nullptr},
        {{Text("/?")}, ExplainRequest::Help, nullptr, nullptr},
        {{Text("--verbose")}, ExplainRequest::UsageError, "unknown option; the only option is --help", nullptr},
        {{Text("-")}, ExplainRequest::UsageError, "unknown option; the only option is --help", nullptr},
        {{Text("a"), Text("b")}, ExplainRequest::UsageError, "too many arguments: give at most one PATH", nullptr},
        {{Text("--help"), Text("b")}, ExplainRequest::UsageError, "too many arguments: give at most one PATH", nullptr},
        {{Text("--")}, ExplainRequest::UsageError, "-- must be followed by PATH", nullptr},
        {{Text("--"), Text("a"), Text("b")},
         ExplainRequest::UsageError,
         "too many arguments: give at most one PATH",
         nullptr},
        {{Text("")}, ExplainRequest::UsageError, "PATH is empty", nullptr},
        {{Text(tooLong.c_str())}, ExplainRequest::UsageError, tooLongProblem, nullptr},
        {{{nullptr, 40000, L"x"}}, ExplainRequest::UsageError, tooLongProblem, nullptr},
    };
    for (const ArgumentsCase& c : cases) {
        const ExplainArguments parsed = ParseExplainArguments(static_cast<int>(c.arguments.size()), c.arguments.data());
        SCOPED_TRACE(c.arguments.empty() || c.arguments[0].ansi == nullptr ? "(none)" : c.arguments[0].ansi);
        EXPECT_EQ(c.request, parsed.request);
        if (c.request == ExplainRequest::UsageError) {
            EXPECT_STREQ(c.problem, parsed.problem);
        } else {
            EXPECT_EQ(c.path == nullptr ? std::wstring(L"(none)") : std::wstring(c.path),
                      parsed.path == nullptr ? std::wstring(L"(none)") : std::wstring(parsed.path));
        }
    }
}

}  // namespace
