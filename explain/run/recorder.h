// A record of Windows services that forwards every call to another record,
// except those that start programs: ShellExecuteA, ShellExecuteW, WinExec and
// CreateProcessW are held back and start nothing. Each answers as Windows
// would: a program that is not there, or not one this Windows runs (built for
// another processor, no program at all; program_check.h), is refused with
// Windows' reason, which GetLastError then gives; any other is answered as started (CreateProcessW
// with handles of its own, which CloseHandle takes back). So what follows a
// start in the run is the launcher's own outcome. On the way it keeps, in a
// RunAccount, the values the explanation quotes: the code page, the launcher's
// path, each entry's name and AppName, and the last start held back. Why the
// run did what it did comes from the run's own report, not from here.
#pragma once

#include "explain/run/run_account.h"
#include "platform/windows_services.h"

#include <cstddef>

// How the recorder learns whether Windows would run a program it holds back:
// the first bytes of the file at `path` (as Windows holds it), and how many
// could be read (0 for none); and the processor of Windows itself.
struct ProgramReader {
    std::size_t (*readStart)(const WCHAR* path, unsigned char* bytes, std::size_t capacity);
    WORD nativeArchitecture;
};

// Begins keeping values into `account` from the calls made through the
// returned record, which forwards to `real`. One recording at a time:
// function pointers carry no context, so the record finds its state in this file.
WindowsServices StartRecording(const WindowsServices& real, const ProgramReader& programs, RunAccount& account);

// The reader of the running system (Windows builds only).
ProgramReader SystemProgramReader();

// Ends the recording; the record returned by StartRecording must not be used
// afterwards.
void EndRecording();
