#include "explain/explain_run.h"

#include "explain/recorder.h"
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
    BuildLaunchContext(recorder, trace.leadBytes, module, trace.context);
    trace.osVersionRead = ReadOsVersion(recorder, trace.osVersion) == 1;
    const DWORD kept = trace.entriesVisited < kKeptEntries ? trace.entriesVisited : kKeptEntries;
    for (DWORD i = 0; i < kept; ++i) {
        EntryTrace& entry = trace.entries[i];
        if (entry.rootFound) {
            entry.productVersionKnown = ReadProductVersion(recorder, entry.path, entry.productVersion) == 0;
        }
    }
    if (trace.modulePath[0] != '\0' && !trace.context.ownPathCut) {
        trace.launcherFile = CheckFile(recorder, trace.modulePath);
    }
    if (trace.startRequests > 0) {
        ProgramOfStart(trace.start, trace.startedProgram, sizeof trace.startedProgram);
        trace.startedFile = CheckFile(recorder, trace.startedProgram);
    }
    EndRecording();
    return exitCode;
}
