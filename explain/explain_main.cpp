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
char ownPath[kLongestPath];
char launcherPath[kLongestPath];
char convertedArguments[2][kLongestPath];
RunTrace trace;

void WriteToStream(void* stream, const char* bytes, std::size_t length)
{
    std::fwrite(bytes, 1, length, static_cast<FILE*>(stream));
}

// The argument in the ANSI code page, as the launcher would see the path; and
// whether any character had no exact ANSI form.
ArgumentText ToAnsi(const wchar_t* argument, char* buffer, int capacity)
{
    const bool utf8 = GetACP() == CP_UTF8;  // where no character is lost and the flags are refused
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* lossy = utf8 ? nullptr : &usedDefault;
    const int needed = WideCharToMultiByte(CP_ACP, flags, argument, -1, nullptr, 0, nullptr, lossy);
    if (needed <= 0 || needed > capacity) {
        return {nullptr, needed > 0 ? static_cast<std::size_t>(needed - 1) : kLongestPath, usedDefault == FALSE};
    }
    WideCharToMultiByte(CP_ACP, flags, argument, -1, buffer, capacity, nullptr, lossy);
    return {buffer, static_cast<std::size_t>(needed - 1), usedDefault == FALSE};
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
    const char* path = parsed.path;
    if (parsed.request == ExplainRequest::OwnFolder) {
        const DWORD length = GetModuleFileNameA(nullptr, ownPath, kLongestPath);
        if (length == 0 || length >= kLongestPath ||
            !LauncherBeside(LeadBytesForAnsiCodePage(os), ownPath, launcherPath, kLongestPath)) {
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
