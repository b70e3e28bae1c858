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

bool CanReadOneKey(const ConsoleServices& console)
{
    HANDLE input = console.GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && console.GetConsoleMode(input, &mode) != 0;
}

bool AskToSave(const ConsoleServices& console, StandardOutput& out)
{
    static const char kPrompt[] = "Press S to save this text to your Desktop, or Enter to close.";
    WriteOutputLine(&out, kPrompt, sizeof kPrompt - 1, true);
    HANDLE input = console.GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || console.GetConsoleMode(input, &mode) == 0) {
        return false;
    }
    // Without line mode a read answers at each key; without echo the key is not shown.
    const auto lineMode = static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    console.SetConsoleMode(input, (mode | static_cast<DWORD>(ENABLE_PROCESSED_INPUT)) & ~lineMode);
    bool save = false;
    for (;;) {
        WCHAR key = 0;
        DWORD read = 0;
        if (console.ReadConsoleW(input, &key, 1, &read, nullptr) == 0 || read == 0 || key == '\r' || key == '\n') {
            break;
        }
        if (key == 's' || key == 'S') {
            save = true;
            break;
        }
    }
    console.SetConsoleMode(input, mode);
    return save;
}
