#include "explain/explain_run.h"

#include "explain/recorder.h"
#include "explain/shown_path.h"
#include "launcher/run_launcher.h"

int ExplainRun(const WindowsServices& os, HMODULE module, RunTrace& trace)
{
    const WindowsServices recorder = StartRecording(os, trace);
    const int exitCode = RunLauncher(recorder, module);

    StopNoting();
    trace.leadBytes = LeadBytesForAnsiCodePage(recorder);
    ReadOwnPath(recorder, module, trace.ownPath);
    if (trace.ownPath.found && !trace.ownPath.cut && trace.ownPath.form != PathForm::Exact &&
        trace.modulePathWideCount != 0) {
        ShowWidePath(recorder, trace.modulePathWide, trace.modulePathShown, sizeof trace.modulePathShown);
    }
    BuildLaunchContext(recorder, trace.leadBytes, module, trace.context);
    trace.osVersionRead = ReadOsVersion(recorder, trace.osVersion) == 1;
    const DWORD kept = trace.entriesVisited < kKeptEntries ? trace.entriesVisited : kKeptEntries;
    for (DWORD i = 0; i < kept; ++i) {
        EntryTrace& entry = trace.entries[i];
        if (entry.rootFound) {
            entry.productVersionKnown = ReadProductVersion(recorder, entry.path, entry.productVersion) == 0;
        }
        if (AppNameForm(entry) != PathForm::Exact && entry.valueWideResult == ERROR_SUCCESS) {
            ShowWidePath(recorder, entry.valueWide, entry.valueShown, sizeof entry.valueShown);
        }
    }
    EndRecording();
    return exitCode;
}
