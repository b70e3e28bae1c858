/*
 * Turns the command line of launcher-explain.exe, with each argument given both as Windows holds
 * it and in the ANSI code page, into one ExplainArguments request. ParseExplainArguments walks the
 * arguments once. In the ANSI form, an argument starting with '-' is an option unless "--" came
 * before it. It accepts at most one PATH and one --save FILE. Help counts only when it stands
 * alone, and each problem ends the walk with a UsageError that carries a message. PathArgument
 * then checks the PATH's length in UTF-16 units against kLongestLauncherPath.
 */
#include "explain/arguments.h"

#include "explain/text/wide_text.h"

#include <cstring>

// Shown for --help; it describes the same options, limits and exit codes that the parser and its
// caller apply.
const char kExplainUsage[] =
    "Usage: launcher-explain.exe [--save FILE] [PATH]\n"
    "\n"
    "Says what launcher.exe would start on this machine and why, starting nothing.\n"
    "It runs the launcher's own decisions against this machine's registry, files and\n"
    "Windows version, with every way of starting a program left out.\n"
    "\n"
    "  (no PATH)    explain for launcher.exe in the folder of this program\n"
    "  PATH         explain for a launcher at PATH (at most 259 characters, however\n"
    "               many bytes the ANSI code page takes for them), e.g. D:\\launcher.exe\n"
    "               while running from another drive\n"
    "  -- PATH      the same, for a PATH that starts with '-'\n"
    "  --save FILE  also write the explanation to FILE, as UTF-8 that Notepad opens\n"
    "               on any Windows; written whole or not at all\n"
    "  --help       show this text\n"
    "\n"
    "Started on its own in a console window (double-clicked), it waits for Enter\n"
    "before the window closes.\n"
    "\n"
    "Exit code: 0 after an explanation (and FILE saved), 1 when no explanation is\n"
    "possible or FILE could not be saved (the explanation is still shown), 2 for\n"
    "wrong arguments.\n";

namespace {

// A usage error keeps only its message: any PATH or --save FILE seen so far is dropped.
ExplainArguments UsageError(const char* problem)
{
    return {ExplainRequest::UsageError, nullptr, problem, nullptr};
}

// Compares the ANSI form only. An argument whose ANSI form was not kept (nullptr) matches no
// option name.
bool Is(const ArgumentText& argument, const char* text)
{
    return argument.ansi != nullptr && std::strcmp(argument.ansi, text) == 0;
}

bool IsHelp(const ArgumentText& argument)
{
    return Is(argument, "--help") || Is(argument, "-h") || Is(argument, "/?");
}

// An argument with no ANSI form is never an option, so it is taken as PATH and judged by its
// UTF-16 length.
bool IsOption(const ArgumentText& argument)
{
    return argument.ansi != nullptr && argument.ansi[0] == '-';
}

// Counted as Windows holds the path, in UTF-16 units: the launcher asks for
// its path in that form too, and takes it whole when the units fit, however
// many bytes its ANSI form would take.
ExplainArguments PathArgument(const ArgumentText& argument, const WCHAR* saveFile)
{
    // Counted in UTF-16 units: 259 units pass and 260 fail, whatever the ANSI byte count.
    const std::size_t length = WideLength(argument.wide);
    if (length > kLongestLauncherPath) {
        return UsageError("PATH is longer than 259 characters; the launcher could not be given such a path whole");
    }
    // Checked after the length, so an empty PATH is reported as empty.
    if (length == 0) {
        return UsageError("PATH is empty");
    }
    return {ExplainRequest::GivenPath, argument.wide, nullptr, saveFile};
}

}  // namespace

ExplainArguments ParseExplainArguments(int count, const ArgumentText* arguments)
{
    // Help is honoured only as the sole argument. "--help --save x" reaches the loop and fails
    // there.
    if (count == 1 && IsHelp(arguments[0])) {
        return {ExplainRequest::Help, nullptr, nullptr, nullptr};
    }
    const ArgumentText* path = nullptr;
    const WCHAR* saveFile = nullptr;
    bool endOfOptions = false;
    for (int i = 0; i < count; ++i) {
        const ArgumentText& argument = arguments[i];
        // After "--", every argument is PATH, even one starting with '-': "-- -x" gives the PATH
        // "-x".
        if (endOfOptions || !IsOption(argument)) {
            if (path != nullptr) {
                return UsageError("too many arguments: give at most one PATH");
            }
            path = &argument;
        } else if (Is(argument, "--")) {
            // A trailing "--" is an error, so endOfOptions is only set when an argument follows
            // it.
            if (i + 1 >= count) {
                return UsageError("-- must be followed by PATH");
            }
            endOfOptions = true;
        } else if (Is(argument, "--save")) {
            if (saveFile != nullptr) {
                return UsageError("--save is given twice");
            }
            if (i + 1 >= count) {
                return UsageError("--save must be followed by FILE");
            }
            // The next argument is consumed as FILE whatever it looks like: "--save --help" saves
            // to a file named "--help".
            saveFile = arguments[++i].wide;
            // Tested in the UTF-16 form, the form later used to name the file.
            if (saveFile == nullptr || saveFile[0] == 0) {
                return UsageError("FILE is empty");
            }
        } else if (IsHelp(argument)) {
            // Help mixed with other arguments is a usage error, not a help request.
            return UsageError("--help takes no other arguments");
        } else {
            return UsageError("unknown option; the options are --save FILE and --help");
        }
    }
    // With no PATH, the launcher beside this program is meant, and any --save FILE is kept.
    if (path == nullptr) {
        return {ExplainRequest::OwnFolder, nullptr, nullptr, saveFile};
    }
    // PATH's length is judged only after the whole line is parsed, so an unknown option or a
    // second PATH is reported first.
    return PathArgument(*path, saveFile);
}
