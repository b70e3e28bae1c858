// Windows starts a program only when its header names a processor this
// Windows runs: a program built for another processor, or a file that is no
// program at all, is refused with ERROR_BAD_FORMAT, and ERROR_BAD_EXE_FORMAT
// as the last error, whichever way it is asked for. The explanation's held-back
// starts answer so too, from the first bytes of the file.
#pragma once

#include "platform/windows_types.h"

#include <cstddef>

// Bytes of a file's start that hold its headers: a program's PE header lies
// within them.
constexpr std::size_t kProgramHeaderBytes = 4096;

// What a program's first bytes say Windows would do with it.
enum class ProgramVerdict : unsigned char {
    Runs,          // a program for a processor this Windows runs
    OtherMachine,  // a program for another processor
    NotAProgram,   // no program Windows starts: no "MZ" at its start
    Unknown,       // too short to tell, or an older kind of program: taken as one that runs
};

// `native` is the processor of Windows itself (GetNativeSystemInfo's
// wProcessorArchitecture).
ProgramVerdict JudgeProgram(const unsigned char* bytes, std::size_t size, WORD native);
