// What launcher-explain.exe was asked to do, from its command line.
#pragma once

#include "platform/windows_types.h"

#include <cstddef>

// One argument as the program received it, and in the ANSI code page as
// Windows' ANSI interfaces would give it (best-fit where the code page lacks
// a character).
struct ArgumentText {
    const char* ansi;   // the converted bytes, zero-terminated; nullptr when they were too many to keep
    const WCHAR* wide;  // as Windows holds it
};

enum class ExplainRequest {
    OwnFolder,   // no argument: a launcher.exe beside this program
    GivenPath,   // one PATH, which takes the place of the launcher's own path
    Help,        // --help
    UsageError,  // `problem` says what is wrong
};

struct ExplainArguments {
    ExplainRequest request;
    const WCHAR* path;      // for GivenPath, as Windows holds it
    const char* problem;    // for UsageError
    const WCHAR* saveFile;  // --save FILE, for OwnFolder and GivenPath; nullptr without
};

// The longest path the launcher can be given whole, in characters as Windows
// holds them (UTF-16 units), without the terminator.
constexpr std::size_t kLongestLauncherPath = 259;

ExplainArguments ParseExplainArguments(int count, const ArgumentText* arguments);

extern const char kExplainUsage[];
