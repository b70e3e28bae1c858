#include "explain/text/explanation.h"

#include "explain/text/gate_words.h"
#include "explain/text/machine_words.h"
#include "explain/text/outcome_words.h"
#include "explain/text/quoting.h"
#include "explain/text/situations.h"
#include "launcher/registered_copy_launch.h"

#include <cstring>

namespace {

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

void PutShownLine(const TextSink& out, const char* label, const char* text)
{
    PutLabel(out, label);
    PutShown(out, text);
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
    PutShownLine(out, label, text[0] != '\0' ? text : none);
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

void WriteLauncherPath(const RunAccount& run, const TextSink& out)
{
    Quotes quotes = {run.codePage};
    quotes.path = run.ownPathUsedShown;
    if (run.ownPath == Outcome::OwnPathNone) {
        PutSentenceLine(out, "Launcher path:", run.ownPath, quotes);
    } else {
        PutShownLine(out, "Launcher path:", run.launcherShown);
        // The route the run took for it, exact one included.
        PutSentenceLine(out, "Written as:", run.ownPath, quotes);
    }
    if (SituationOf(run).ending == Ending::NoLauncher) {
        PutLine(out, "Launcher file:",
                IsMissing(run.launcherAttributes)
                    ? "not found: no launcher is there, so nothing starts; below is what a launcher there would do"
                    : "a folder, not the launcher, so nothing starts; below is what a launcher there would do");
    }
    const char* detail = WordsFor(run.ownPath).detail;
    PutOrNone(out, "Drive:", run.drive, "(none)");
    PutOrNone(out, "Folder:", run.folderShown, detail != nullptr ? detail : "(none)");
    PutOrNone(out, "Command string:", run.commandParameters, "(empty)");
}

void WriteApplicationKey(const RunAccount& run, const TextSink& out)
{
    Quotes quotes = {run.codePage};
    quotes.code = run.applicationKeyCode;
    PutLabel(out, "Application key:");
    Put(out, "HKEY_LOCAL_MACHINE\\");
    Put(out, kApplicationKey);
    // Where regedit shows it: a 32-bit program's view of the key lies elsewhere on 64-bit Windows.
    Put(out, " (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\");
    Put(out, kApplicationKey + std::strlen("SOFTWARE\\"));
    Put(out, "): ");
    PutSentence(out, run.applicationKey, quotes);
    Put(out, "\n");
}

// A number stored as AppName: the value of its bytes, lowest first.
unsigned long NumberOf(const EntryAccount& entry)
{
    unsigned long value = 0;
    const DWORD bytes = entry.valueKept < 4 ? entry.valueKept : 4;
    for (DWORD i = bytes; i > 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(entry.value[i - 1]);
    }
    return value;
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
    } else if (entry.valueType == REG_DWORD) {
        Put(out, "a number, ");
        PutNumber(out, NumberOf(entry));
        Put(out, " (REG_DWORD), not a path\n");
        return;
    } else {
        Put(out, "\"");
        PutShown(out, entry.valueShown);
        Put(out, "\"");
        if (entry.verdict == Outcome::AppNameUnterminated) {
            Put(out, " (");
            PutNumber(out, entry.valueSize);
            Put(out, " bytes, no terminating zero)");
        }
    }
    if (entry.valueType != REG_SZ && entry.verdict != Outcome::AppNameUnreadable) {
        Put(out, " (");
        PutValueType(out, entry.valueType);
        if (entry.form == Outcome::AppNameAsStored) {
            Put(out, ", not a string: used as stored)");
        } else if (entry.form != Outcome::None && WordsFor(entry.form).converted && entry.valueType == REG_EXPAND_SZ) {
            Put(out, ": the launcher does not expand its %...% references)");
        } else {
            Put(out, ")");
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
    PutShown(out, entry.nameShown);
    Put(out, "\"\n");
    if (entry.valueAsked) {
        PutAppName(entry, out);
    }
    Quotes quotes = {run.codePage};
    quotes.path = entry.formPathShown;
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
    for (DWORD i = 0; i < KeptEntries(run); ++i) {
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
    PutShown(out, run.start.programShown);
    Put(out, IsMissing(run.start.programAttributes) ? " (not found), " : ", ");
    PutSentence(out, run.installer, quotes);
    Put(out, "\n");
    if (words.way == StartWay::CommandLine) {
        PutShownLine(out, "Command line:", run.start.fileShown);
    }
}

// The outcome the run ended with, with what its sentence quotes: the
// installer's, or the verdict of the entry that ended the scan.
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

// The closing block, which scripts read: what would start and how, or
// "nothing" and why.
void WriteClosingBlock(const RunAccount& run, const TextSink& out)
{
    if (SituationOf(run).ending == Ending::NoLauncher) {
        PutLine(out, "Would start:", "nothing");
        PutLabel(out, "Reason:");
        Put(out, IsMissing(run.launcherAttributes) ? "there is no launcher at "
                                                   : "there is a folder, not the launcher, at ");
        PutShown(out, run.launcherShown);
        Put(out, "\n");
        return;
    }
    Quotes quotes = {run.codePage};
    const Outcome last = LastOutcome(run, quotes);
    const OutcomeWords& words = WordsFor(last);
    const StartAccount& start = run.start;
    if (!words.started) {
        PutLine(out, "Would start:", "nothing");
        PutLabel(out, "Reason:");
        // A start Windows refused: the program it was asked for, then why.
        if (words.way != StartWay::None) {
            PutShown(out, start.programShown);
            Put(out, ": ");
        }
        PutSentence(out, last, quotes);
        Put(out, "\n");
        return;
    }
    PutShownLine(out, "Would start:", start.programShown);
    PutLine(out, "How:", words.way == StartWay::Shell ? "through the shell" : "as a command line");
    PutOrNone(out, "Parameters:", start.parametersGiven ? start.parametersShown : "", "(none)");
    PutOrNone(out, "Working folder:", start.directoryGiven ? start.directoryShown : "", "(not set)");
}

}  // namespace

void WriteExplanation(const RunAccount& run, const MachineFacts& machine, const TextSink& out)
{
    Put(out, "Pictavera launcher: what it does on this machine, and why\n");
    WriteSummary(run, out);
    Put(out, "\n");
    WriteMachineHeader(machine, out);
    Put(out, "\nFor the publisher and developers: the launcher's own run, its starts held back\n");
    WriteWindowsVersion(run, out);
    WriteCodePage(run, out);
    WriteLauncherPath(run, out);
    WriteApplicationKey(run, out);
    WriteEntries(run, out);
    WriteInstaller(run, out);
    Put(out, "\n");
    WriteClosingBlock(run, out);
}
