#include "explain/text/explanation.h"

#include "explain/text/gate_words.h"
#include "explain/text/outcome_words.h"
#include "explain/text/windows_answers.h"
#include "launcher/registered_copy_launch.h"

#include <cstring>

namespace {

// What an outcome's sentence may quote: the code page always, the rest
// where the outcome is about it.
struct Quotes {
    UINT codePage;
    const char* path = nullptr;
    DWORD code = 0;
    DWORD lastError = 0;
    DWORD index = 0;
    const DWORD* version = nullptr;
    const GateWords* gate = nullptr;
};

void PutEscapedText(const TextSink& out, const char* text)
{
    PutEscaped(out, text, std::strlen(text));
}

// Windows' answer: for a refused start the reason it left, with what the
// start service answered where that differs; else the code.
void PutQuotedAnswer(const TextSink& out, const Quotes& quotes)
{
    PutAnswer(out, quotes.lastError != 0 ? quotes.lastError : quotes.code);
    if (quotes.lastError != 0 && quotes.code != quotes.lastError) {
        Put(out, ", answer ");
        PutNumber(out, quotes.code);
    }
}

// `text`, a sentence of the table, with its marks replaced by what they quote.
void PutQuoted(const TextSink& out, const char* text, const Quotes& quotes)
{
    while (*text != '\0') {
        const char* mark = std::strchr(text, '{');
        const char* end = mark != nullptr ? std::strchr(mark, '}') : nullptr;
        if (end == nullptr) {
            Put(out, text);
            return;
        }
        out.write(out.context, text, static_cast<std::size_t>(mark - text));
        const std::size_t length = static_cast<std::size_t>(end - mark + 1);
        const auto is = [&](const char* name) { return std::strncmp(mark, name, length) == 0; };
        if (is("{path}")) {
            PutEscapedText(out, quotes.path != nullptr ? quotes.path : "");
        } else if (is("{page}")) {
            PutNumber(out, quotes.codePage);
        } else if (is("{answer}")) {
            PutQuotedAnswer(out, quotes);
        } else if (is("{index}")) {
            PutNumber(out, quotes.index);
        } else if (is("{version}") && quotes.gate != nullptr && quotes.version != nullptr) {
            PutVersion(out, *quotes.gate, quotes.version);
        } else if (is("{accepted}") && quotes.gate != nullptr && quotes.version != nullptr) {
            PutWhatWouldPass(out, *quotes.gate, quotes.version);
        } else {
            out.write(out.context, mark, length);
        }
        text = end + 1;
    }
}

void PutSentence(const TextSink& out, Outcome outcome, const Quotes& quotes)
{
    PutQuoted(out, WordsFor(outcome).sentence, quotes);
}

void PutLine(const TextSink& out, const char* label, const char* text)
{
    PutLabel(out, label);
    Put(out, text);
    Put(out, "\n");
}

void PutSentenceLine(const TextSink& out, const char* label, Outcome outcome, const Quotes& quotes)
{
    PutLabel(out, label);
    PutSentence(out, outcome, quotes);
    Put(out, "\n");
}

void PutOrNone(const TextSink& out, const char* label, const char* text, const char* none)
{
    PutLabel(out, label);
    if (text[0] != '\0') {
        PutEscapedText(out, text);
    } else {
        Put(out, none);
    }
    Put(out, "\n");
}

void PutValueType(const TextSink& out, DWORD type)
{
    static const char* const kTypes[] = {"REG_NONE",   "REG_SZ",      "REG_EXPAND_SZ",
                                         "REG_BINARY", "REG_DWORD",   "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",   "REG_MULTI_SZ"};
    if (type < sizeof kTypes / sizeof kTypes[0]) {
        Put(out, kTypes[type]);
        return;
    }
    Put(out, "type ");
    PutNumber(out, type);
}

void WriteWindowsVersion(const RunAccount& run, const TextSink& out)
{
    Quotes quotes = {run.codePage};
    quotes.version = run.osVersion;
    quotes.gate = &kShellLaunchWords;
    PutLabel(out, "Windows version:");
    if (run.windowsVersion == Outcome::None) {
        Put(out, "not asked: the run did not come to the installer\n");
        return;
    }
    PutQuoted(out, WordsFor(run.windowsVersion).detail, quotes);
    Put(out, "\n");
    PutSentenceLine(out, "Installer start:", run.windowsVersion, quotes);
}

void WriteCodePage(const RunAccount& run, const TextSink& out)
{
    PutLabel(out, "ANSI code page:");
    PutNumber(out, run.codePage);
    bool doubleByte = false;
    for (unsigned first = 0; first < 256; ++first) {
        if (!run.leadBytes.isLead[first] || (first > 0 && run.leadBytes.isLead[first - 1])) {
            continue;
        }
        unsigned last = first;
        while (last + 1 < 256 && run.leadBytes.isLead[last + 1]) {
            ++last;
        }
        Put(out, doubleByte ? ", " : ", double-byte: lead bytes ");
        doubleByte = true;
        PutHexByte(out, first);
        if (last != first) {
            Put(out, "-");
            PutHexByte(out, last);
        }
    }
    Put(out, doubleByte ? "\n" : ", single-byte\n");
}

// The launcher's path as the support person should read it: as Windows holds
// it where Windows gave it so (the ANSI form of a name the code page cannot
// write is a look-alike), else as the ANSI interface gave it.
const char* ShownLauncherPath(const RunAccount& run)
{
    return run.modulePathShown[0] != '\0' ? run.modulePathShown : run.modulePath;
}

// Nothing is at the launcher's path, or a folder: there is no launcher there to run.
bool IsNoLauncher(const RunAccount& run)
{
    return run.launcherChecked &&
           (IsMissing(run.launcherAttributes) || (run.launcherAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

// The folder the launcher's run uses: in the ANSI code page, or as Windows
// holds it after the drive the line above shows.
const char* ShownFolder(const RunAccount& run)
{
    if (run.wideFolderShown[0] == '\0') {
        return run.folder;
    }
    const std::size_t driveLength = std::strlen(run.drive);
    const bool afterDrive = std::strncmp(run.wideFolderShown, run.drive, driveLength) == 0;
    return run.wideFolderShown + (afterDrive ? driveLength : 0);
}

void WriteLauncherPath(const RunAccount& run, const TextSink& out)
{
    Quotes quotes = {run.codePage};
    quotes.path = run.ownPathUsed;
    if (run.ownPath == Outcome::OwnPathNone) {
        PutSentenceLine(out, "Launcher path:", run.ownPath, quotes);
    } else {
        PutLabel(out, "Launcher path:");
        PutEscapedText(out, ShownLauncherPath(run));
        Put(out, "\n");
        // The route the run took for it, exact one included.
        PutSentenceLine(out, "Written as:", run.ownPath, quotes);
    }
    if (IsNoLauncher(run)) {
        PutLine(out, "Launcher file:",
                IsMissing(run.launcherAttributes)
                    ? "not found: no launcher is there, so nothing starts; below is what a launcher there would do"
                    : "a folder, not the launcher, so nothing starts; below is what a launcher there would do");
    }
    const char* detail = WordsFor(run.ownPath).detail;
    const char* noFolder = detail != nullptr ? detail : "(none)";
    PutOrNone(out, "Drive:", run.drive, "(none)");
    PutOrNone(out, "Folder:", ShownFolder(run), noFolder);
    PutOrNone(out, "Command string:", run.commandParameters, "(empty)");
}

void WriteApplicationKey(const RunAccount& run, const TextSink& out)
{
    Quotes quotes = {run.codePage};
    quotes.code = run.applicationKeyCode;
    PutLabel(out, "Application key:");
    Put(out, "HKEY_LOCAL_MACHINE\\");
    Put(out, kApplicationKey);
    Put(out, " (32-bit view): ");
    PutSentence(out, run.applicationKey, quotes);
    Put(out, "\n");
}

// AppName as the query gave it: its text, or how much there was, and its type.
void PutAppName(const EntryAccount& entry, const TextSink& out)
{
    PutLabel(out, "  AppName:");
    if (entry.verdict == Outcome::AppNameTooLong) {
        Put(out, "too long: ");
        PutNumber(out, entry.valueSize);
        Put(out, " bytes, more than the 260 that a path may take");
    } else if (entry.verdict == Outcome::AppNameUnreadable) {
        Put(out, "not read");
    } else {
        Put(out, "\"");
        if (entry.valueShown[0] != '\0') {
            PutEscapedText(out, entry.valueShown);
        } else {
            // What the query wrote, up to its terminator: a value without one shows whole.
            const void* terminator = std::memchr(entry.value, '\0', entry.valueKept);
            const std::size_t length =
                terminator != nullptr ? static_cast<std::size_t>(static_cast<const char*>(terminator) - entry.value)
                                      : entry.valueKept;
            PutEscaped(out, entry.value, length);
        }
        Put(out, "\"");
        if (entry.verdict == Outcome::AppNameUnterminated) {
            Put(out, " (");
            PutNumber(out, entry.valueSize);
            Put(out, " bytes, no terminating zero)");
        }
    }
    if (entry.valueType != REG_SZ && entry.verdict != Outcome::AppNameUnreadable) {
        Put(out, " (a ");
        PutValueType(out, entry.valueType);
        if (entry.form == Outcome::AppNameAsStored) {
            Put(out, " value, not a string: used as stored)");
        } else if (WordsFor(entry.form).converted && entry.valueType == REG_EXPAND_SZ) {
            Put(out, " value: a string whose environment references the launcher does not expand)");
        } else {
            Put(out, " value)");
        }
    }
    Put(out, "\n");
}

void WriteEntry(const RunAccount& run, const EntryAccount& entry, const TextSink& out)
{
    // "Entry 12:" as a label, so that its value lines up with the others.
    char label[24] = "Entry ";
    std::size_t at = std::strlen(label);
    at += FormatNumber(entry.index, label + at);
    label[at++] = ':';
    label[at] = '\0';
    PutLabel(out, label);
    Put(out, "\"");
    PutEscapedText(out, entry.name);
    Put(out, "\"\n");
    if (entry.valueAsked) {
        PutAppName(entry, out);
    }
    Quotes quotes = {run.codePage};
    quotes.path = entry.formPath;
    quotes.code = entry.code;
    quotes.lastError = entry.lastError;
    quotes.version = entry.version;
    quotes.gate = &kProductVersionWords;
    // The route the run took for AppName, exact one included.
    if (entry.form != Outcome::None) {
        PutSentenceLine(out, "  Written as:", entry.form, quotes);
    }
    if (entry.verdict != Outcome::None) {
        PutSentenceLine(out, "  Verdict:", entry.verdict, quotes);
    }
}

void WriteEntries(const RunAccount& run, const TextSink& out)
{
    if (run.applicationKey != Outcome::ApplicationKeyOpened) {
        return;
    }
    const DWORD kept = run.entriesVisited < kKeptEntries ? run.entriesVisited : kKeptEntries;
    for (DWORD i = 0; i < kept; ++i) {
        if (i == kKeptEntries - 1 && run.entriesVisited > kKeptEntries) {
            PutLabel(out, "...");
            PutNumber(out, run.entriesVisited - kKeptEntries);
            Put(out, " more entries visited and passed over, not shown\n");
        }
        WriteEntry(run, run.entries[i], out);
    }
    if (run.scanEnd == Outcome::None) {
        PutLine(out, "Enumeration:", "stopped after the entry above; later entries are not visited");
        return;
    }
    Quotes quotes = {run.codePage};
    quotes.code = run.scanEndCode;
    quotes.index = run.scanEndIndex;
    PutSentenceLine(out, "Enumeration:", run.scanEnd, quotes);
}

void WriteInstaller(const RunAccount& run, const TextSink& out)
{
    Quotes quotes = {run.codePage};
    quotes.code = run.installerCode;
    quotes.lastError = run.installerLastError;
    PutLabel(out, "Installer:");
    if (run.installer == Outcome::None) {
        Put(out, "not looked for: a registered copy ended the run\n");
        return;
    }
    const OutcomeWords& words = WordsFor(run.installer);
    if (words.way == StartWay::None) {
        Put(out, "not started: ");
        PutSentence(out, run.installer, quotes);
        Put(out, "\n");
        return;
    }
    PutEscapedText(out, run.start.program);
    Put(out, IsMissing(run.start.programAttributes) ? " (not found), " : ", ");
    PutSentence(out, run.installer, quotes);
    Put(out, "\n");
    if (words.way == StartWay::CommandLine) {
        PutLabel(out, "Command line:");
        PutEscapedText(out, run.start.file);
        Put(out, "\n");
    }
}

// The outcome the run ended with: the installer's, or the verdict of the
// entry that ended the scan.
Outcome LastOutcome(const RunAccount& run, Quotes& quotes)
{
    if (run.installer != Outcome::None) {
        quotes.code = run.installerCode;
        quotes.lastError = run.installerLastError;
        return run.installer;
    }
    const EntryAccount& entry = run.entries[KeptEntrySlot(run.entriesVisited - 1)];
    quotes.code = entry.code;
    quotes.lastError = entry.lastError;
    quotes.version = entry.version;
    quotes.gate = &kProductVersionWords;
    return entry.verdict;
}

void WriteVerdict(const RunAccount& run, const TextSink& out)
{
    if (IsNoLauncher(run)) {
        PutLine(out, "Would start:", "nothing");
        PutLabel(out, "Reason:");
        Put(out, IsMissing(run.launcherAttributes) ? "there is no launcher at "
                                                   : "there is a folder, not the launcher, at ");
        PutEscapedText(out, ShownLauncherPath(run));
        Put(out, "\n");
        return;
    }
    Quotes quotes = {run.codePage};
    const Outcome last = LastOutcome(run, quotes);
    const OutcomeWords& words = WordsFor(last);
    if (!words.started) {
        PutLine(out, "Would start:", "nothing");
        PutLabel(out, "Reason:");
        // A start Windows refused: the program it was asked for, then why.
        if (words.way != StartWay::None) {
            PutEscapedText(out, run.start.program);
            Put(out, ": ");
        }
        PutSentence(out, last, quotes);
        Put(out, "\n");
        return;
    }
    const StartAccount& start = run.start;
    PutLabel(out, "Would start:");
    PutEscapedText(out, start.program);
    Put(out, "\n");
    PutLine(out, "How:", words.way == StartWay::Shell ? "through the shell" : "as a command line");
    PutOrNone(out, "Parameters:", start.parametersGiven ? start.parameters : "", "(none)");
    PutOrNone(out, "Working folder:", start.directoryGiven ? start.directory : "", "(not set)");
}

}  // namespace

void WriteExplanation(const RunAccount& run, const TextSink& out)
{
    Put(out, "What the launcher would do on this machine: its own run, with every start left out.\n\n");
    WriteWindowsVersion(run, out);
    WriteCodePage(run, out);
    WriteLauncherPath(run, out);
    WriteApplicationKey(run, out);
    WriteEntries(run, out);
    WriteInstaller(run, out);
    Put(out, "\n");
    WriteVerdict(run, out);
}
