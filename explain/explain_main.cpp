// launcher-explain.exe: a console program for the people who support users.
// It fills the Windows services exactly as the launcher does (same narrowed DLL
// search), answers the launcher's own path with a launcher.exe beside it or
// with the PATH given, runs the launcher's own run with the starts left out and
// shows what that run would have started and why: on the console, redirected,
// or saved to a file (show_explanation.h).
#include "explain/arguments.h"
#include "explain/output/code_page_text.h"
#include "explain/output/console_services.h"
#include "explain/output/show_explanation.h"
#include "explain/run/explain_run.h"
#include "explain/run/machine_facts.h"
#include "explain/run/module_path.h"
#include "explain/text/wide_text.h"
#include "platform/system_services.h"

namespace {

// Windows paths reach 32767 characters; this program's own path may be long
// even where the launcher's is cut.
WCHAR explainPath[kLongestWideText];
WCHAR launcherPath[kLongestWideText];
char convertedArguments[4][kLongestWideText];
RunAccount run;
MachineFacts machineFacts;

// The argument in the ANSI code page, as Windows' ANSI interfaces would give
// the path to the launcher: best-fit where the code page lacks a character.
ArgumentText ToAnsi(const ConsoleServices& console, const WCHAR* argument, char* buffer, std::size_t capacity)
{
    const std::size_t units = WideLength(argument);
    const std::size_t length = WideToAnsi(console, argument, units, buffer, capacity - 1);
    if (units > 0 && length == 0) {
        return {nullptr, argument};  // more than is ever kept
    }
    buffer[length] = '\0';
    return {buffer, argument};
}

// "launcher-explain: PROBLEM" and where to read on, for standard error.
void ComposeUsageError(char* message, std::size_t capacity, const char* problem)
{
    static const char kHead[] = "launcher-explain: ";
    static const char kTail[] = "\nTry launcher-explain.exe --help\n";
    message[0] = '\0';
    const char* parts[] = {kHead, problem, kTail};
    std::size_t at = 0;
    for (const char* part : parts) {
        for (; *part != '\0' && at + 1 < capacity; ++part) {
            message[at++] = *part;
        }
    }
    message[at] = '\0';
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv)
{
    ConsoleServices console = {};
    FillConsoleServices(console);

    // The most a valid command line has: --save FILE -- PATH.
    constexpr int kMostArguments = 4;
    const int count = argc > 1 ? argc - 1 : 0;
    if (count > kMostArguments) {
        return EndWithMessage(console, "launcher-explain: too many arguments\nTry launcher-explain.exe --help\n", true,
                              2);
    }
    ArgumentText arguments[kMostArguments] = {};
    for (int i = 0; i < count; ++i) {
        arguments[i] = ToAnsi(console, argv[i + 1], convertedArguments[i], kLongestWideText);
    }
    const ExplainArguments parsed = ParseExplainArguments(count, arguments);
    if (parsed.request == ExplainRequest::Help) {
        return EndWithMessage(console, kExplainUsage, false, 0);
    }
    if (parsed.request == ExplainRequest::UsageError) {
        char message[512];
        ComposeUsageError(message, sizeof message, parsed.problem);
        return EndWithMessage(console, message, true, 2);
    }

    WindowsServices os = {};
    FillSystemServices(os);
    // shell32 is loaded now, from the system folder, with the DLL search narrowed.
    FillShellFolderService(console);
    // As Windows holds it: the ANSI form of a folder the code page cannot
    // write would name a look-alike folder.
    const DWORD explainLength = GetModuleFileNameW(nullptr, explainPath, kLongestWideText);
    if (explainLength == 0 || explainLength >= kLongestWideText) {
        explainPath[0] = 0;
    }
    const WCHAR* path = parsed.path;
    if (parsed.request == ExplainRequest::OwnFolder) {
        if (explainPath[0] == 0 || !LauncherBeside(explainPath, launcherPath, kLongestWideText)) {
            return EndWithMessage(console,
                                  "launcher-explain: cannot tell this program's own folder; give the launcher's PATH\n",
                                  true, 1);
        }
        path = launcherPath;
    }
    AnswerModulePathWith(os, path);
    ExplainRun(os, SystemProgramReader(), GetModuleHandleA(nullptr), run);
    // Facts for the reader, gathered beside the run and never given to it.
    MachineServices machine = {};
    FillMachineServices(machine, os);
    const bool given = parsed.request == ExplainRequest::GivenPath;
    GatherMachineFacts(machine, {explainPath, path, given, sizeof(void*) == 8}, machineFacts);
    // The closing lines' command names both paths as Windows holds them: as the user sees them.
    const ShowRequest request = {parsed.saveFile, explainPath, given ? parsed.path : nullptr, &machineFacts};
    return ShowExplanation(console, run, request);
}
