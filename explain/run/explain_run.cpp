#include "explain/run/explain_run.h"

#include "explain/run/recorder.h"
#include "explain/text/bounded_copy.h"
#include "explain/text/outcome_words.h"
#include "explain/text/shown_path.h"
#include "launcher/launch_context.h"
#include "launcher/run_launcher.h"

#include <cstring>

namespace {

void CopyVersion(DWORD* target, const DWORD* version, int count)
{
    for (int i = 0; i < count; ++i) {
        target[i] = version[i];
    }
}

// The report's listener: each outcome goes where its subject says.
void Keep(void* listener, const Finding& finding)
{
    RunAccount& run = *static_cast<RunAccount*>(listener);
    EntryAccount& entry = run.entries[KeptEntrySlot(finding.entryIndex)];
    switch (WordsFor(finding.outcome).subject) {
        case Subject::OwnPath:
            run.ownPath = finding.outcome;
            CopyText(run.ownPathUsed, sizeof run.ownPathUsed, finding.path.ansi);
            run.ownPathUsedWide = finding.path.wide != nullptr;
            run.leadBytes = *finding.leadBytes;
            CopyText(run.drive, sizeof run.drive, finding.context->drive);
            CopyText(run.folder, sizeof run.folder, finding.context->folder);
            CopyText(run.wideFolder, kPathBufferSize, finding.context->wideFolder);
            CopyText(run.commandParameters, sizeof run.commandParameters, finding.context->commandParameters);
            break;
        case Subject::ApplicationKey:
            run.applicationKey = finding.outcome;
            run.applicationKeyCode = finding.code;
            break;
        case Subject::AppNameForm:
            entry.form = finding.outcome;
            CopyText(entry.formPath, sizeof entry.formPath, finding.path.ansi);
            break;
        case Subject::EntryVerdict:
            entry.verdict = finding.outcome;
            entry.code = finding.code;
            entry.lastError = finding.lastError;
            CopyVersion(entry.version, finding.version, kMostVersionNumbers);
            break;
        case Subject::ScanEnd:
            run.scanEnd = finding.outcome;
            run.scanEndIndex = finding.entryIndex;
            run.scanEndCode = finding.code;
            break;
        case Subject::WindowsVersion:
            run.windowsVersion = finding.outcome;
            CopyVersion(run.osVersion, finding.version, 3);
            break;
        case Subject::Installer:
            run.installer = finding.outcome;
            run.installerCode = finding.code;
            run.installerLastError = finding.lastError;
            break;
    }
}

// Paths as Windows holds them, where the run had them so: shown with the
// characters the code page cannot write as \u+XXXX.
void ShowWidePaths(const WindowsServices& os, RunAccount& run)
{
    if (run.modulePathWideKept) {
        ShowWidePath(os, run.modulePathWide, run.modulePathShown, sizeof run.modulePathShown);
    }
    ShowWidePath(os, run.wideFolder, run.wideFolderShown, sizeof run.wideFolderShown);
    StartAccount& start = run.start;
    if (run.startRequests > 0 && start.wide) {
        ShowWidePath(os, start.fileWide, start.file, sizeof start.file);
        ShowWidePath(os, start.parametersWide, start.parameters, sizeof start.parameters);
        ShowWidePath(os, start.directoryWide, start.directory, sizeof start.directory);
        ShowWidePath(os, start.programWide, start.program, sizeof start.program);
    }
    const DWORD kept = run.entriesVisited < kKeptEntries ? run.entriesVisited : kKeptEntries;
    for (DWORD i = 0; i < kept; ++i) {
        EntryAccount& entry = run.entries[i];
        if (entry.valueWideKept) {
            ShowWidePath(os, entry.valueWide, entry.valueShown, sizeof entry.valueShown);
        }
    }
}

}  // namespace

int ExplainRun(const WindowsServices& os, HMODULE module, RunAccount& run)
{
    const WindowsServices recorder = StartRecording(os, run);
    run.ownPath = Outcome::None;
    run.applicationKey = Outcome::None;
    run.scanEnd = Outcome::None;
    run.windowsVersion = Outcome::None;
    run.installer = Outcome::None;
    const RunReport report = {&Keep, &run};
    const int exitCode = RunLauncher(recorder, module, &report);
    EndRecording();

    // Whether a launcher is at its path, looked for in the form the run used
    // (the best-fit form of a path the code page cannot write would name a
    // look-alike): a fact of what the explanation was given, not of the run.
    const FilePath used = run.ownPathUsedWide ? WidePath(run.modulePathWide) : AnsiPath(run.ownPathUsed);
    run.launcherChecked = run.ownPathUsedWide || run.ownPathUsed[0] != '\0';
    if (run.launcherChecked) {
        run.launcherAttributes = FileAttributes(os, used);
    }
    ShowWidePaths(os, run);
    return exitCode;
}
