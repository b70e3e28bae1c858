#include "explain/run/explain_run.h"

#include "explain/run/recorder.h"
#include "explain/text/bounded_copy.h"
#include "explain/text/outcome_words.h"
#include "explain/text/shown_path.h"
#include "explain/text/utf8_text.h"
#include "launcher/launch_context.h"
#include "launcher/run_launcher.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

void CopyVersion(DWORD (&target)[kMostVersionNumbers], const DWORD (&version)[kMostVersionNumbers])
{
    std::copy(std::begin(version), std::end(version), std::begin(target));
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
            CopyVersion(entry.version, finding.version);
            break;
        case Subject::ScanEnd:
            run.scanEnd = finding.outcome;
            run.scanEndIndex = finding.entryIndex;
            run.scanEndCode = finding.code;
            break;
        case Subject::WindowsVersion:
            run.windowsVersion = finding.outcome;
            CopyVersion(run.osVersion, finding.version);
            break;
        case Subject::Installer:
            run.installer = finding.outcome;
            run.installerCode = finding.code;
            run.installerLastError = finding.lastError;
            break;
    }
}

template <std::size_t N>
void Show(const WindowsServices& os, const char (&ansi)[N], ShownPath& shown)
{
    ShowAnsi(os, ansi, N, shown, sizeof shown);
}

template <std::size_t N>
void Show(const WCHAR (&wide)[N], ShownPath& shown)
{
    CopyAsUtf8(shown, sizeof shown, wide, BoundedLength(wide, N));
}

// Every name the text quotes as it shows them: in UTF-8, as Windows holds
// them where the run had them so, else as the ANSI interfaces gave them.
void ShowNames(const WindowsServices& os, RunAccount& run)
{
    if (run.modulePathWideKept) {
        Show(run.modulePathWide, run.launcherShown);
    } else {
        Show(os, run.modulePath, run.launcherShown);
    }
    Show(os, run.ownPathUsed, run.ownPathUsedShown);
    if (run.wideFolder[0] != 0) {
        // After the drive, which has its own line.
        const std::size_t drive = run.drive[0] != '\0' ? 2 : 0;
        const WCHAR* folder = run.wideFolder + drive;
        CopyAsUtf8(run.folderShown, sizeof run.folderShown, folder, BoundedLength(folder, kPathBufferSize - drive));
    } else {
        Show(os, run.folder, run.folderShown);
    }
    StartAccount& start = run.start;
    if (start.wide) {
        Show(start.programWide, start.programShown);
        Show(start.fileWide, start.fileShown);
        Show(start.parametersWide, start.parametersShown);
        Show(start.directoryWide, start.directoryShown);
    } else {
        Show(os, start.program, start.programShown);
        Show(os, start.file, start.fileShown);
        Show(os, start.parameters, start.parametersShown);
        Show(os, start.directory, start.directoryShown);
    }
    // Every slot: those the run did not reach are empty.
    for (EntryAccount& entry : run.entries) {
        Show(os, entry.name, entry.nameShown);
        if (entry.valueWideKept) {
            Show(entry.valueWide, entry.valueShown);
        } else {
            ShowAnsi(os, entry.value, entry.valueKept, entry.valueShown, sizeof entry.valueShown);
        }
        Show(os, entry.formPath, entry.formPathShown);
    }
}

}  // namespace

int ExplainRun(const WindowsServices& os, const ProgramReader& programs, HMODULE module, RunAccount& run)
{
    const WindowsServices recorder = StartRecording(os, programs, run);
    // Every run tells its own path and the application key; these it may not reach.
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
    ShowNames(os, run);
    return exitCode;
}
