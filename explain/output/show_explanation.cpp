#include "explain/output/show_explanation.h"

#include "explain/output/console_output.h"
#include "explain/output/desktop_save.h"
#include "explain/output/keep_open.h"
#include "explain/output/saved_text.h"
#include "explain/output/text_lines.h"
#include "explain/text/explanation.h"
#include "explain/text/utf8_text.h"

namespace {

// The file of --save or of the desktop, being written: one at a time, and too large for the stack.
SavedText saved;
DesktopSave desktop;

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

// How to keep the text from a command prompt: with --save, and the paths as the user sees them.
void PutSaveCommand(const TextSink& out, const ShowRequest& request)
{
    Put(out, "    ");
    if (request.explainPath != nullptr && request.explainPath[0] != 0) {
        PutQuotedPath(out, request.explainPath);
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

struct TextToSave {
    const ConsoleServices* console;
    const RunAccount* run;
    const MachineFacts* machine;
};

// The same text as was shown, made again from the same run and facts.
void WriteTextAgain(void* context, const TextSink& out)
{
    const TextToSave& text = *static_cast<TextToSave*>(context);
    WriteExplanation(*text.run, *text.machine, out);
}

// The closing lines of a run alone on its console: where the text is saved,
// or S to save it on the desktop; then the wait for Enter.
void CloseAlone(const ConsoleServices& console, const RunAccount& run, const ShowRequest& request,
                StandardOutput& screen, bool savedWhole)
{
    LineSink lines;
    StartLines(lines, &WriteOutputLine, &screen);
    const TextSink out = TextInto(lines);
    Put(out, "\n");
    if (savedWhole) {
        Put(out, "This text is saved in ");
        PutSaveTarget(saved, out);
        Put(out, ", a file to send to support.\n");
    } else if (!CanReadOneKey(console)) {
        // Input from a file or a pipe: no key to read, so the old way.
        Put(out, "To keep this text in a file to send to support, run from a command prompt:\n");
        PutSaveCommand(out, request);
    } else {
        if (!AskToSave(console, screen)) {
            return;
        }
        TextToSave text = {&console, &run, request.machine};
        SaveToDesktop(console, request.machine->localTime, &WriteTextAgain, &text, saved, desktop);
        if (desktop.saved) {
            Put(out, "This text is saved in ");
            PutDesktopSave(desktop, saved, out);
            Put(out, ", a file to send to support.\n");
        } else {
            Put(out, "This text could not be saved to your Desktop: ");
            PutDesktopSave(desktop, saved, out);
            Put(out,
                ".\nTo keep it, copy it from this window (click the icon at the top left of the window, then "
                "Edit, Select All, and press Enter), or run from a command prompt:\n");
            PutSaveCommand(out, request);
        }
    }
    WaitForEnter(console, screen);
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
    WriteExplanation(run, *request.machine, TextInto(lines));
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
        CloseAlone(console, run, request, screen, savedWhole);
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
