// The head of the explanation: the machine as the user knows it, in plain
// words, with the labels of the rest of the text, for example
//
//     Date:            2026-12-13 14:05
//     Windows:         Windows 10 (build 19045), 64-bit
//     Programs see:    6.2 build 9200: Windows 8.1 and later tell that to every program without a manifest, ...
//     Language:        English (United States)
//     This program:    release 2.0.24.5
//     Launcher:        release 2.0.24.5
//
// and a warning when the launcher explained is not of this program's
// release: "this explanation is from release 2.0.24.5 but the launcher.exe
// beside it is ...: it may not do what this text says".
#pragma once

#include "explain/run/machine_facts.h"
#include "explain/text/text_sink.h"

// Writes the header lines, each ended by '\n', in UTF-8.
void WriteMachineHeader(const MachineFacts& facts, const TextSink& out);

// "2026-12-13 14:05", with `betweenHourAndMinute` in place of the colon
// (a file name cannot hold one).
void PutDateAndTime(const TextSink& out, const SYSTEMTIME& time, char betweenHourAndMinute);

// "Windows XP Service Pack 3", "Windows 10 (build 19045)", "Windows Server
// 2019 (build 17763)", or, for a version this program does not know, its
// numbers: the Windows a user would name.
void PutWindowsName(const TextSink& out, const WindowsRelease& windows);
