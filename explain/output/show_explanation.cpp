#include "explain/output/show_explanation.h"

#include "explain/output/ansi_explanation.h"
#include "explain/output/console_output.h"
#include "explain/output/keep_open.h"
#include "explain/output/saved_text.h"
#include "explain/output/text_lines.h"
#include "explain/text/utf8_text.h"

namespace {

// The file of --save, being written: one at a time, and too large for the stack.
SavedText saved;

constexpr char kSuggestedFile[] = "explanation.txt";

struct Destinations {
    StandardOutput* screen;
    SavedText* saved;  // nullptr without --save
};

void ToDestinations(void* context, const char* utf8, std::size_t length, bool ended)
{
    const Destinations& to = *static_cast<Destinations*>(context);
    WriteOutputLine(to.screen, utf8, length, ended);
    if (to.saved != nullptr) {
        SaveLine(to.saved, utf8, length, ended);
    }
}

void PutQuotedPath(const TextSink& out, const WCHAR* path)
{
    Put(out, "\"");
    PutWideText(out, path);
    Put(out, "\"");
}

// The closing lines of a run alone on its console, above the wait for Enter.
void PutHowToKeep(const TextSink& out, const ShowRequest& request, bool savedWhole)
{
    Put(out, "\n");
    if (savedWhole) {
        Put(out, "This text is saved in ");
        PutSaveTarget(saved, out);
        Put(out, ", a file to send to support.\n");
        return;
    }
    Put(out, "To keep this text in a file to send to support, run from a command prompt:\n    ");
    if (request.ownPath != nullptr && request.ownPath[0] != 0) {
        PutQuotedPath(out, request.ownPath);
    } else {
        Put(out, "\"launcher-explain.exe\"");
    }
    Put(out, " --save ");
    Put(out, kSuggestedFile);
    if (request.givenPath != nullptr) {
        Put(out, " ");
        PutQuotedPath(out, request.givenPath);
    }
    Put(out, "\n");
}

}  // namespace

int ShowExplanation(const ConsoleServices& console, const RunAccount& run, const ShowRequest& request)
{
    StandardOutput screen = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
    const bool saving = request.saveFile != nullptr;
    if (saving) {
        BeginSaving(saved, console, request.saveFile);
    }
    Destinations to = {&screen, saving ? &saved : nullptr};
    LineSink lines;
    StartLines(lines, &ToDestinations, &to);
    WriteAnsiExplanationAsUtf8(console, run, *request.machine, TextInto(lines));
    FinishLines(lines);
    const bool savedWhole = saving && FinishSaving(saved);

    if (saving && !savedWhole) {
        StandardOutput error = OpenStandardOutput(console, STD_ERROR_HANDLE);
        StartLines(lines, &WriteOutputLine, &error);
        const TextSink text = TextInto(lines);
        Put(text, "launcher-explain: ");
        PutSaveProblem(saved, text);
        Put(text, "\n");
    }
    if (IsAloneOnConsole(console, screen)) {
        StartLines(lines, &WriteOutputLine, &screen);
        PutHowToKeep(TextInto(lines), request, savedWhole);
        WaitForEnter(console, screen);
    }
    return saving && !savedWhole ? 1 : 0;
}

int EndWithMessage(const ConsoleServices& console, const char* message, bool toError, int exitCode)
{
    StandardOutput screen = OpenStandardOutput(console, STD_OUTPUT_HANDLE);
    StandardOutput error = toError ? OpenStandardOutput(console, STD_ERROR_HANDLE) : screen;
    WriteOutputText(toError ? error : screen, message);
    if (IsAloneOnConsole(console, screen)) {
        WriteOutputLine(&screen, "", 0, true);
        WaitForEnter(console, screen);
    }
    return exitCode;
}
