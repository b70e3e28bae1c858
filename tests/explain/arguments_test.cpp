#include "explain/arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

ArgumentText Text(const char* ansi)
{
    return {ansi, std::strlen(ansi), true};
}

struct ArgumentsCase {
    std::vector<ArgumentText> arguments;
    ExplainRequest request;
    const char* pathOrProblem;
};

TEST(ExplainArguments, TellWhatWasAskedAndRefuseWhatTheLauncherCouldNotBeGiven)
{
    const std::string longest(259, 'a');
    const std::string tooLong(260, 'a');
    const ArgumentsCase cases[] = {
        {{}, ExplainRequest::OwnFolder, nullptr},
        {{Text("D:\\launcher.exe")}, ExplainRequest::GivenPath, "D:\\launcher.exe"},
        {{Text(longest.c_str())}, ExplainRequest::GivenPath, longest.c_str()},
        {{Text("--"), Text("-odd.exe")}, ExplainRequest::GivenPath, "-odd.exe"},
        {{Text("--help")}, ExplainRequest::Help, nullptr},
        {{Text("-h")}, ExplainRequest::Help, nullptr},
        {{Text("/?")}, ExplainRequest::Help, nullptr},
        {{Text("--verbose")}, ExplainRequest::UsageError, "unknown option; the only option is --help"},
        {{Text("-")}, ExplainRequest::UsageError, "unknown option; the only option is --help"},
        {{Text("a"), Text("b")}, ExplainRequest::UsageError, "too many arguments: give at most one PATH"},
        {{Text("--help"), Text("b")}, ExplainRequest::UsageError, "too many arguments: give at most one PATH"},
        {{Text("--")}, ExplainRequest::UsageError, "-- must be followed by PATH"},
        {{Text("--"), Text("a"), Text("b")}, ExplainRequest::UsageError, "too many arguments: give at most one PATH"},
        {{Text("")}, ExplainRequest::UsageError, "PATH is empty"},
        {{Text(tooLong.c_str())},
         ExplainRequest::UsageError,
         "PATH is longer than 259 bytes in the ANSI code page; the launcher could not be given such a path"},
        {{{nullptr, 40000, true}},
         ExplainRequest::UsageError,
         "PATH is longer than 259 bytes in the ANSI code page; the launcher could not be given such a path"},
        {{{"D:\\?.exe", 8, false}},
         ExplainRequest::UsageError,
         "PATH holds characters that the ANSI code page cannot write; the launcher could not be given such a path"},
    };
    for (const ArgumentsCase& c : cases) {
        const ExplainArguments parsed = ParseExplainArguments(static_cast<int>(c.arguments.size()), c.arguments.data());
        SCOPED_TRACE(c.arguments.empty() || c.arguments[0].ansi == nullptr ? "(none)" : c.arguments[0].ansi);
        EXPECT_EQ(c.request, parsed.request);
        const char* got = c.request == ExplainRequest::UsageError ? parsed.problem : parsed.path;
        EXPECT_STREQ(c.pathOrProblem, got);
    }
}

}  // namespace
