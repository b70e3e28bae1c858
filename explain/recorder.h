// A record of Windows services that forwards every call to another record and
// notes the call and its answer in a RunTrace, except the two that start
// programs: ShellExecuteA and WinExec are noted and answer success without
// starting anything. The launcher run against it is the very run it would make
// on this machine, minus the start.
#pragma once

#include "explain/trace.h"
#include "platform/windows_services.h"

// Begins noting into `trace` (zero-filled first) the calls made through the
// returned record, which forwards to `real`. One recording at a time: function
// pointers carry no context, so the record finds its state in this file.
WindowsServices StartRecording(const WindowsServices& real, RunTrace& trace);

// From now on calls are forwarded but no longer noted (starts are still never
// made): the explanation asks the launcher's own functions a few more
// questions, and they are not part of the run.
void StopNoting();

// Ends the recording; the record returned by StartRecording must not be used
// afterwards.
void EndRecording();
