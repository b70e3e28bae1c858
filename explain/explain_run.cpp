#include "explain/explain_run.h"

#include "explain/recorder.h"
#include "explain/shown_path.h"
#include "launcher/run_launcher.h"

#include <cstring>

namespace {

// The program a start request names: the file handed to the shell, or the
// command line without the quotes the launcher puts around a path with a blank.
void ProgramOfStart(const StartTrace& start, char* program, std::size_t capacity)
{
    const char* from = start.file;
    std::size_t length = std::strlen(from);
    if (!start.throughShell && length >= 2 && from[0] == '"' && from[length - 1] == '"') {
        ++from;
        length -= 2;
    }
    length = length < capacity ? length : capacity - 1;
    std::memcpy(program, from, length);
    program[length] = '\0';
}

FileCheck CheckFile(const WindowsServices& os, const char* path)
{
    return {true, os.GetFileAttributesA(path)};
}

}  // namespace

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
    FillLaunchContext(trace.leadBytes, trace.ownPath, trace.context);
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
    // Looked for in the form the launcher used: the best-fit form of a path
    // the code page cannot write would name a look-alike, and one with no
    // exact form cannot be looked for through the ANSI interface at all.
    if (trace.ownPath.found && !trace.ownPath.cut && trace.ownPath.form != PathForm::None) {
        trace.launcherFile = CheckFile(recorder, trace.ownPath.path);
    }
    if (trace.startRequests > 0) {
        ProgramOfStart(trace.start, trace.startedProgram, sizeof trace.startedProgram);
        trace.startedFile = CheckFile(recorder, trace.startedProgram);
    }
    EndRecording();
    return exitCode;
}
