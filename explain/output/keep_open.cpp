#include "explain/output/keep_open.h"

namespace {

// Room for a few; only the count the call returns matters.
constexpr DWORD kListedProcesses = 4;

}  // namespace

bool IsAloneOnConsole(const ConsoleServices& console, const StandardOutput& out)
{
    if (!out.isConsole || out.failed) {
        return false;
    }
    DWORD processes[kListedProcesses] = {};
    // The count of attached processes, even when more than the list holds; 0 on failure.
    return console.GetConsoleProcessList(processes, kListedProcesses) == 1;
}

void WaitForEnter(const ConsoleServices& console, StandardOutput& out)
{
    static const char kPrompt[] = "Press Enter to close this window.";
    WriteOutputLine(&out, kPrompt, sizeof kPrompt - 1, true);
    HANDLE input = console.GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return;
    }
    // A console in its usual line mode answers once Enter is pressed, with the line and CR LF.
    for (;;) {
        char bytes[64];
        DWORD read = 0;
        if (console.ReadFile(input, bytes, sizeof bytes, &read, nullptr) == 0 || read == 0) {
            return;
        }
        for (DWORD i = 0; i < read; ++i) {
            if (bytes[i] == '\n' || bytes[i] == '\r') {
                return;
            }
        }
    }
}
