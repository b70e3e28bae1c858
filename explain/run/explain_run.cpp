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
        target[i] = version != nullptr ? version[i] : 0;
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
            CopyText(run.ownPathUsed, sizeof run.ownPathUsed, finding.path);
            if (finding.leadBytes != nullptr && finding.context != nullptr) {
                run.leadBytes = *finding.leadBytes;
                CopyText(run.drive, sizeof run.drive, finding.context->drive);
                CopyText(run.folder, sizeof run.folder, finding.context->folder);
                if (finding.outcome == Outcome::OwnPathWide) {
                    CopyText(run.wideFolder, kPathBufferSize, finding.context->wideFolder);
                }
                CopyText(run.commandParameters, sizeof run.commandParameters, finding.context->commandParameters);
            }
            break;
        case Subject::ApplicationKey:
            run.applicationKey = finding.outcome;
            run.applicationKeyCode = finding.code;
            break;
        case Subject::AppNameForm:
            entry.form = finding.outcome;
            CopyText(entry.formPath, sizeof entry.formPath, finding.path);
            break;
        case Subject::EntryVerdict:
            entry.verdict = finding.outcome;
            entry.code = finding.code;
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
            break;
    }
}

// Paths the run could not use in their ANSI form: shown as Windows holds them.
void ShowWidePaths(const WindowsServices& os, RunAccount& run)
{
    const bool ownPathAsGiven = run.ownPath == Outcome::OwnPathExact || run.ownPath == Outcome::OwnPathCut;
    if (!ownPathAsGiven && run.modulePathWideKept) {
        ShowWidePath(os, run.modulePathWide, run.modulePathShown, sizeof run.modulePathShown);
    }
    if (run.ownPath == Outcome::OwnPathWide) {
        ShowWidePath(os, run.wideFolder, run.wideFolderShown, sizeof run.wideFolderShown);
    }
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
        if (entry.valueWideKept && entry.form != Outcome::AppNameExact) {
            ShowWidePath(os, entry.valueWide, entry.valueShown, sizeof entry.valueShown);
        }
    }
}

}  // namespace

int ExplainRun(const WindowsServices& os, HMODULE module, RunAccount& run)
{
    const WindowsServices recorder = StartRecording(os, run);
    run.ownPath = kNotTold;
    run.applicationKey = kNotTold;
    run.scanEnd = kNotTold;
    run.windowsVersion = kNotTold;
    run.installer = kNotTold;
    const RunReport report = {&Keep, &run};
    const int exitCode = RunLauncher(recorder, module, &report);
    EndRecording();

    // Looked for in the form the launcher used: the best-fit form of a path
    // the code page cannot write would name a look-alike, so one with no
    // ANSI form is looked for as Windows holds it.
    if (run.ownPath == Outcome::OwnPathExact || run.ownPath == Outcome::OwnPathShort) {
        run.launcherChecked = true;
        run.launcherAttributes = os.GetFileAttributesA(run.ownPathUsed);
    } else if (run.ownPath == Outcome::OwnPathWide && run.modulePathWideKept) {
        run.launcherChecked = true;
        run.launcherAttributes = os.GetFileAttributesW(run.modulePathWide);
    }
    ShowWidePaths(os, run);
    return exitCode;
}
