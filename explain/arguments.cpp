#include "explain/arguments.h"

#include <cstring>

const char kExplainUsage[] =
    "Usage: launcher-explain.exe [PATH]\n"
    "\n"
    "Says what launcher.exe would start on this machine and why, starting nothing.\n"
    "It runs the launcher's own decisions against this machine's registry, files and\n"
    "Windows version, with the two ways of starting a program left out.\n"
    "\n"
    "  (no PATH)   explain for launcher.exe in the folder of this program\n"
    "  PATH        explain for a launcher at PATH (at most 259 bytes in the ANSI code\n"
    "              page), e.g. D:\\launcher.exe while running from another drive\n"
    "  -- PATH     the same, for a PATH that starts with '-'\n"
    "  --help      show this text\n"
    "\n"
    "Exit code: 0 after an explanation, 2 for wrong arguments.\n";

namespace {

ExplainArguments UsageError(const char* problem)
{
    return {ExplainRequest::UsageError, nullptr, problem};
}

ExplainArguments PathArgument(const ArgumentText& argument)
{
    if (argument.ansi == nullptr || argument.ansiLength > kLongestLauncherPath) {
        return UsageError(
            "PATH is longer than 259 bytes in the ANSI code page; the launcher could not be given "
            "such a path");
    }
    if (argument.ansiLength == 0) {
        return UsageError("PATH is empty");
    }
    return {ExplainRequest::GivenPath, argument.wide, nullptr};
}

bool IsOption(const ArgumentText& argument)
{
    return argument.ansi != nullptr && argument.ansi[0] == '-';
}

}  // namespace

ExplainArguments ParseExplainArguments(int count, const ArgumentText* arguments)
{
    if (count <= 0) {
        return {ExplainRequest::OwnFolder, nullptr, nullptr};
    }
    const ArgumentText& first = arguments[0];
    const bool endOfOptions = first.ansi != nullptr && std::strcmp(first.ansi, "--") == 0;
    if (endOfOptions) {
        if (count != 2) {
            return UsageError(count < 2 ? "-- must be followed by PATH" : "too many arguments: give at most one PATH");
        }
        return PathArgument(arguments[1]);
    }
    if (count > 1) {
        return UsageError("too many arguments: give at most one PATH");
    }
    if (first.ansi != nullptr && (std::strcmp(first.ansi, "--help") == 0 || std::strcmp(first.ansi, "-h") == 0 ||
                                  std::strcmp(first.ansi, "/?") == 0)) {
        return {ExplainRequest::Help, nullptr, nullptr};
    }
    if (IsOption(first)) {
        return UsageError("unknown option; the only option is --help");
    }
    return PathArgument(first);
}
