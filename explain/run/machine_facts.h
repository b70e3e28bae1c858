// The machine as the user knows it, for the head of the explanation: the
// date and time, the Windows they would name (read from Windows' true
// version, with what Windows tells a program without a manifest beside it),
// 32- or 64-bit, the display language, and the versions of this program and
// of the launcher it explains. Facts for the reader, gathered beside the
// launcher's run and never given to it.
#pragma once

#include "explain/run/machine_services.h"

#include <cstddef>

struct WindowsRelease {
    bool known;
    DWORD major;
    DWORD minor;
    DWORD build;
    WORD servicePack;  // its major number; 0 for none
    BYTE productType;  // VER_NT_WORKSTATION, or a server's
};

enum class WindowsBits { Unknown, Bits32, Bits64 };

enum class ProgramFound {
    NoFile,          // nothing at the path, or a folder
    NoVersionBlock,  // a file without a version block, or one that cannot be read
    Another,         // a version block, but not of a Pictavera release
    Ours,            // a version block naming Velmora's Pictavera
};

constexpr std::size_t kLongestVersionName = 64;

struct ProgramVersion {
    ProgramFound found;
    DWORD version[4];                   // the product version, for Another and Ours
    char company[kLongestVersionName];  // UTF-8, for Another: what its block names, cut to fit
    char product[kLongestVersionName];
};

struct MachineFacts {
    SYSTEMTIME localTime;
    WindowsRelease windows;  // the true version: RtlGetVersion
    WindowsRelease told;     // what GetVersionExA tells this program, as it tells the launcher
    WindowsBits bits;
    LANGID language;             // 0: not told
    char languageName[128];      // "English (United States)", UTF-8; empty where Windows gives no name
    ProgramVersion explanation;  // this program's own version block
    ProgramVersion launcher;     // the launcher's at the path explained
    bool launcherGiven;          // that path was given, not the launcher.exe beside this program
};

struct MachineQuestion {
    const WCHAR* explainPath;   // this program, as Windows holds its path
    const WCHAR* launcherPath;  // the launcher explained
    bool launcherGiven;
    bool programIs64Bit;  // this build: a 64-bit program runs only on 64-bit Windows
};

void GatherMachineFacts(const MachineServices& machine, const MachineQuestion& question, MachineFacts& facts);
