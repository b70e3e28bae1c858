// launcher-explain.exe: a console program for the people who support users.
// It fills the Windows services exactly as the launcher does (same narrowed DLL
// search), answers the launcher's own path with a launcher.exe beside it or
// with the PATH given, runs the launcher's own run with the starts left out and
// prints what that run would have started and why.
#include "explain/arguments.h"
#include "explain/explain_run.h"
#include "explain/explanation_text.h"
#include "explain/module_path.h"
#include "platform/system_services.h"

#include <cstdio>

namespace {

// Windows paths reach 32767 characters; this program's own path may be long
// even where the launcher's is cut.
constexpr DWORD kLongestPath = 32768;
WCHAR ownPath[kLongestPath];
WCHAR launcherPath[kLongestPath];
char convertedArguments[2][kLongestPath];
RunTrace trace;

void WriteToStream(void* stream, const char* bytes, std::size_t length)
{
    std::fwrite(bytes, 1, length, static_cast<FILE*>(stream));
}

// The argument in the ANSI code page, as Windows' ANSI interfaces would give
// the path to the launcher: best-fit where the code page lacks a character.
ArgumentText ToAnsi(const wchar_t* argument, char* buffer, int capacity)
{
    const int needed = WideCharToMultiByte(CP_ACP, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || needed > capacity) {
        return {nullptr, needed > 0 ? static_cast<std::size_t>(needed - 1) : kLongestPath, argument};
    }
    WideCharToMultiByte(CP_ACP, 0, argument, -1, buffer, capacity, nullptr, nullptr);
    return {buffer, static_cast<std::size_t>(needed - 1), argument};
}

int UsageError(const char* problem)
{
    std::fputs("launcher-explain: ", stderr);
    std::fputs(problem, stderr);
    std::fputs("\nTry launcher-explain.exe --help\n", stderr);
    return 2;
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv)
{
    const int count = argc > 1 ? argc - 1 : 0;
    ArgumentText arguments[2] = {};
    for (int i = 0; i < count && i < 2; ++i) {
        arguments[i] = ToAnsi(argv[i + 1], convertedArguments[i], static_cast<int>(kLongestPath));
    }
    const ExplainArguments parsed = ParseExplainArguments(count, arguments);
    if (parsed.request == ExplainRequest::Help) {
        std::fputs(kExplainUsage, stdout);
        return 0;
    }
    if (parsed.request == ExplainRequest::UsageError) {
        return UsageError(parsed.problem);
    }

    WindowsServices os = {};
    FillSystemServices(os);
    const WCHAR* path = parsed.path;
    if (parsed.request == ExplainRequest::OwnFolder) {
        // As Windows holds it: the ANSI form of a folder the code page cannot
        // write would name a look-alike folder.
        const DWORD length = GetModuleFileNameW(nullptr, ownPath, kLongestPath);
        if (length == 0 || length >= kLongestPath || !LauncherBeside(ownPath, launcherPath, kLongestPath)) {
            std::fputs("launcher-explain: cannot tell this program's own folder; give the launcher's PATH\n", stderr);
            return 1;
        }
        path = launcherPath;
    }
    AnswerModulePathWith(os, path);
    ExplainRun(os, GetModuleHandleA(nullptr), trace);
    WriteExplanation(trace, TextSink{&WriteToStream, stdout});
    std::fflush(stdout);
    return 0;
}
