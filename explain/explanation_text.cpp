/*
 * Renders the RunTrace of one explained launcher run as labelled lines for a support person,
 * written through a TextSink with PutLabel, Put, PutNumber and PutEscaped. WriteExplanation writes
 * the sections in a fixed order: Windows version and the installer-start gate, ANSI code page, the
 * launcher's path with the drive, folder and command string derived from it, the application key,
 * each registry entry with its verdict, the installer, and finally what would start. For a
 * rejected version, the gate probes give the number values that would be accepted, which are
 * printed in words. The trace is only read; all output goes to the sink.
 */
#include "explain/explanation_text.h"

#include "explain/gate_probe.h"

#include <cstring>

namespace {

// Printed on the "Application key:" line; the registry view is appended after it separately.
constexpr char kApplicationKeyName[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera";

void PutLine(const TextSink& out, const char* label, const char* text)
{
    PutLabel(out, label);
    Put(out, text);
    Put(out, "\n");
}

// Passes the whole zero-terminated text to PutEscaped with its length.
void PutEscapedText(const TextSink& out, const char* text)
{
    PutEscaped(out, text, std::strlen(text));
}

void PutQuoted(const TextSink& out, const char* text)
{
    Put(out, "\"");
    PutEscapedText(out, text);
    Put(out, "\"");
}

// Prints a byte as "0x" and two uppercase hex digits, e.g. 0xE0 gives "0xE0". Only the low eight
// bits of value are used.
void PutHexByte(const TextSink& out, unsigned value)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char text[5] = {'0', 'x', kHex[(value >> 4) & 0xF], kHex[value & 0xF], '\0'};
    Put(out, text);
}

// Windows' answer codes that the launcher's calls meet, in words.
void PutError(const TextSink& out, LSTATUS code)
{
    // Codes not listed print as "error". The number always follows, e.g. "not found, code 2".
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            Put(out, "not found");
            break;
        case ERROR_ACCESS_DENIED:
            Put(out, "access denied");
            break;
        case ERROR_INVALID_HANDLE:
            Put(out, "invalid handle");
            break;
        case ERROR_MORE_DATA:
            Put(out, "more data than fits");
            break;
        case ERROR_NO_MORE_ITEMS:
            Put(out, "no more entries");
            break;
        default:
            Put(out, "error");
            break;
    }
    Put(out, ", code ");
    PutNumber(out, static_cast<unsigned long>(code));
}

void PutValueType(const TextSink& out, DWORD type)
{
    // Types not named here print as "type" and their number.
    switch (type) {
        case REG_SZ:
            Put(out, "REG_SZ");
            break;
        case REG_EXPAND_SZ:
            Put(out, "REG_EXPAND_SZ");
            break;
        case REG_BINARY:
            Put(out, "REG_BINARY");
            break;
        case REG_DWORD:
            Put(out, "REG_DWORD");
            break;
        case REG_MULTI_SZ:
            Put(out, "REG_MULTI_SZ");
            break;
        default:
            Put(out, "type ");
            PutNumber(out, type);
            break;
    }
}

// Three numbers as major, minor and build: {6, 1, 7601} prints "6.1 build 7601".
void PutOsVersion(const TextSink& out, const DWORD* fields)
{
    PutNumber(out, fields[0]);
    Put(out, ".");
    PutNumber(out, fields[1]);
    Put(out, " build ");
    PutNumber(out, fields[2]);
}

// Four numbers joined by dots, e.g. 1.2.0.504.
void PutProductVersion(const TextSink& out, const DWORD* fields)
{
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            Put(out, ".");
        }
        PutNumber(out, fields[i]);
    }
}

// "revision 504 or more", "build 24", ...: the values of one number the gate accepts.
void PutAcceptedValues(const TextSink& out, const char* name, const AcceptedValues& values)
{
    Put(out, name);
    Put(out, " ");
    // A single accepted value is printed alone, e.g. "build 24".
    if (values.count == 1) {
        PutNumber(out, values.lowest);
        return;
    }
    // A set with gaps gives its size before its bounds: "at one of 3 values from 2 to 9".
    if (!values.contiguous) {
        Put(out, "at one of ");
        PutNumber(out, values.count);
        Put(out, " values ");
    }
    // A contiguous run that reaches the top swept value is shown as open upward, and one that
    // starts at zero as open downward. Any other set is shown as "from .. to".
    if (values.contiguous && values.highest == kSweptValues - 1) {
        PutNumber(out, values.lowest);
        Put(out, " or more");
    } else if (values.contiguous && values.lowest == 0) {
        PutNumber(out, values.highest);
        Put(out, " or less");
    } else {
        Put(out, "from ");
        PutNumber(out, values.lowest);
        Put(out, " to ");
        PutNumber(out, values.highest);
    }
}

using VersionFieldNames = const char* const[kMaxVersionFields];

// What would make a rejected version acceptable to its gate: each number that
// alone could, with the values it would need; and an example with two numbers
// changed, when no single one can or when `alsoExample` asks for it.
void PutWhatTheGateWouldAccept(const TextSink& out, const GateProbe& probe, VersionFieldNames& names,
                               void (*putVersion)(const TextSink&, const DWORD*), bool alsoExample)
{
    // Tracks whether anything was printed yet, so the first choice reads " with " and each later
    // one ", or ".
    bool any = false;
    for (int field = 0; field < probe.fieldCount; ++field) {
        const AcceptedValues values = AcceptedValuesOf(probe, field);
        // A number that no value of its own can make acceptable is skipped.
        if (values.count == 0) {
            continue;
        }
        Put(out, any ? ", or " : " with ");
        PutAcceptedValues(out, names[field], values);
        any = true;
    }
    DWORD example[kMaxVersionFields] = {};
    // The two-number example is tried only when no single number suffices, or when the caller asks
    // for it. AcceptedWithTwoChanged fills the example.
    if ((!any || alsoExample) && AcceptedWithTwoChanged(probe, example)) {
        Put(out, any ? ", or as e.g. " : " as e.g. ");
        putVersion(out, example);
        any = true;
    }
    // Printed only when neither a single number nor two changed ones lead to an accepted version.
    if (!any) {
        Put(out, " with no nearby version");
    }
}

void WriteWindowsVersion(const RunTrace& trace, const TextSink& out)
{
    // With no version known, the start is always described as a command line.
    if (!trace.osVersionRead) {
        PutLine(out, "Windows version:", "not reported: Windows refused both version requests");
        PutLine(out, "Installer start:", "as a command line, since the version is unknown");
        return;
    }
    const OsVersion& version = trace.osVersion;
    const DWORD fields[3] = {version.major, version.minor, version.build};
    PutLabel(out, "Windows version:");
    PutOsVersion(out, fields);
    // No version request during the run means the version shown was read afterwards, only for this
    // report.
    if (trace.versionRequests == 0) {
        Put(out, " (asked after the run, which did not need it)");
    }
    Put(out, "\n");

    PutLabel(out, "Installer start:");
    // NeedsShellLaunch is the same gate that decides how the installer is started.
    if (NeedsShellLaunch(version)) {
        Put(out, "through the shell: the launcher's Windows 7 gate accepts ");
        PutOsVersion(out, fields);
        Put(out, "\n");
        return;
    }
    Put(out, "as a command line: the launcher's Windows 7 gate does not accept ");
    PutOsVersion(out, fields);
    Put(out, "; it would");
    // The fourth name stays empty because the Windows version has only three numbers.
    static VersionFieldNames kNames = {"major version", "minor version", "build", ""};
    // Here the two-number example is always tried, even when a single number would already be
    // accepted.
    PutWhatTheGateWouldAccept(out, ShellLaunchProbe(version.major, version.minor, version.build), kNames, &PutOsVersion,
                              true);
    Put(out, "\n");
}

void WriteCodePage(const RunTrace& trace, const TextSink& out)
{
    PutLabel(out, "ANSI code page:");
    PutNumber(out, trace.codePage);
    bool doubleByte = false;
    // Prints each run of lead bytes once. A byte starts a run only if the byte before it is not a
    // lead byte; e.g. leads 0x81 to 0x9F print "0x81-0x9F".
    for (unsigned first = 0; first < 256; ++first) {
        if (!trace.leadBytes.isLead[first] || (first > 0 && trace.leadBytes.isLead[first - 1])) {
            continue;
        }
        unsigned last = first;
        while (last + 1 < 256 && trace.leadBytes.isLead[last + 1]) {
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
    // No lead byte at all means a single-byte code page.
    if (!doubleByte) {
        Put(out, ", single-byte");
    }
    Put(out, "\n");
}

void PutOrNone(const TextSink& out, const char* label, const char* text, const char* none)
{
    PutLabel(out, label);
    // An empty text counts as absent and prints the `none` wording instead.
    if (text[0] != '\0') {
        PutEscapedText(out, text);
    } else {
        Put(out, none);
    }
    Put(out, "\n");
}

void PutCodePage(const TextSink& out, const RunTrace& trace)
{
    Put(out, "code page ");
    PutNumber(out, trace.codePage);
}

// "its short path D:\UCTY~1\LAUNCHER.EXE, since code page 1252 cannot write the full path exactly"
void PutShortPathUsed(const TextSink& out, const RunTrace& trace, const char* path, const char* what)
{
    Put(out, "its short path ");
    PutEscapedText(out, path);
    Put(out, ", since ");
    PutCodePage(out, trace);
    Put(out, " cannot write ");
    Put(out, what);
    Put(out, " exactly\n");
}

// Why and how the launcher's own path was not used as Windows' ANSI interface gave it.
void WriteOwnPathForm(const RunTrace& trace, const TextSink& out)
{
    // Reached only for a path that was not cut and has no exact form, so it is either a short path
    // or nothing.
    const OwnPath& own = trace.ownPath;
    PutLabel(out, "Written as:");
    if (own.form == PathForm::ShortPath) {
        PutShortPathUsed(out, trace, own.path, "the full path");
        return;
    }
    Put(out, "nothing: ");
    // A zero wide count means the UTF-16 path was never obtained, so exactness cannot be judged.
    if (trace.modulePathWideCount == 0) {
        Put(out, "Windows did not give the path as it holds it, so whether ");
        PutCodePage(out, trace);
        Put(out, " writes it exactly is unknown");
    } else {
        PutCodePage(out, trace);
        Put(out, " cannot write the path exactly and Windows has no short path for it that it can");
    }
    Put(out, "; no installer is started from a look-alike of it, while a registered copy still gets ");
    // Whether the ANSI path is empty decides what a registered copy receives: the drive root or a
    // command string without a drive.
    Put(out, own.path[0] != '\0' ? "the drive root\n" : "the command string without a drive\n");
}

// The launcher's path as the support person should read it: as Windows holds
// it where the launcher could not use it as the ANSI interface gave it (that
// form is a look-alike).
const char* ShownLauncherPath(const RunTrace& trace)
{
    // A cut or exact path is shown as the launcher used it; otherwise the UTF-16 rendering is
    // shown, if one was made.
    const bool usedAsGiven = trace.ownPath.cut || trace.ownPath.form == PathForm::Exact;
    return usedAsGiven || trace.modulePathShown[0] == '\0' ? trace.modulePath : trace.modulePathShown;
}

// The path the launcher was given names no file, or a folder: there is no
// launcher there to run.
bool IsNoLauncher(const RunTrace& trace)
{
    // True when the launcher file is missing, or when it was checked and its attributes mark a
    // folder.
    return IsMissing(trace.launcherFile) ||
           (trace.launcherFile.checked && (trace.launcherFile.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

void WriteLauncherPath(const RunTrace& trace, const TextSink& out)
{
    const LaunchContext& context = trace.context;
    // With no module path at all, every derived field is empty; the lines below would add nothing,
    // so the section ends here.
    if (trace.modulePath[0] == '\0') {
        PutLine(out, "Launcher path:", "none: Windows gave the launcher no path of its own");
        PutLine(out, "Consequence:",
                "drive, folder and command string stay empty: the installer is looked for at the relative "
                "path Pictavera\\Setup.exe, and a registered copy gets an empty command string");
        return;
    }
    PutLabel(out, "Launcher path:");
    PutEscapedText(out, ShownLauncherPath(trace));
    Put(out, "\n");
    // The same condition WriteOwnPathForm assumes: not cut and not exact.
    if (!trace.ownPath.cut && trace.ownPath.form != PathForm::Exact) {
        WriteOwnPathForm(trace, out);
    }
    if (IsNoLauncher(trace)) {
        PutLine(out, "Launcher file:",
                IsMissing(trace.launcherFile)
                    ? "not found: no launcher is there, so nothing starts; below is what a launcher there would do"
                    : "a folder, not the launcher, so nothing starts; below is what a launcher there would do");
    }
    if (context.ownPathCut) {
        PutLine(out, "Cut short:",
                "yes: the path does not fit 259 bytes and Windows gave only its start; the folder that start "
                "names is not the launcher's, so no installer is started from it, while a registered copy "
                "still gets the drive root");
    }
    // The folder's placeholder says why it is empty: a cut path, then no usable form, otherwise
    // plain "(none)".
    const char* noFolder = context.ownPathCut                      ? "(unknown: the path was cut short)"
                           : context.ownPathForm == PathForm::None ? "(unknown: no form of the path can be used)"
                                                                   : "(none)";
    PutOrNone(out, "Drive:", context.drive, "(none)");
    PutOrNone(out, "Folder:", context.folder, noFolder);
    PutOrNone(out, "Command string:", context.commandParameters, "(empty)");
}

void WriteApplicationKey(const RunTrace& trace, const TextSink& out)
{
    PutLabel(out, "Application key:");
    Put(out, kApplicationKeyName);
    // The 32-bit view applies when the key was opened with KEY_WOW64_32KEY, or when this is a
    // 32-bit build that sees only that view.
    const bool view32 = (trace.applicationKeyAccess & KEY_WOW64_32KEY) != 0 || sizeof(void*) == 4;
    Put(out, view32 ? " (32-bit view): " : " (64-bit view): ");
    if (trace.applicationKeyResult == ERROR_SUCCESS) {
        Put(out, "opened\n");
        return;
    }
    Put(out, "cannot be opened (");
    PutError(out, trace.applicationKeyResult);
    Put(out, "); no installed copy is looked for\n");
}

void PutAppName(const EntryTrace& entry, const TextSink& out)
{
    PutLabel(out, "  AppName:");
    // Missing and too long are named apart; any other failure prints its code.
    if (entry.valueResult == ERROR_FILE_NOT_FOUND) {
        Put(out, "none");
    } else if (entry.valueResult == ERROR_MORE_DATA) {
        Put(out, "too long: ");
        PutNumber(out, entry.valueSize);
        Put(out, " bytes, more than the 260 that a path may take");
    } else if (entry.valueResult != ERROR_SUCCESS) {
        Put(out, "cannot be read (");
        PutError(out, entry.valueResult);
        Put(out, ")");
    } else {
        // An exact AppName is shown in the form the launcher used; otherwise its UTF-16 rendering
        // is shown.
        PutQuoted(out, AppNameForm(entry) == PathForm::Exact ? entry.path : entry.valueShown);
        // A value type other than REG_SZ is noted, since the value is still used as a path.
        if (entry.valueType != REG_SZ) {
            Put(out, " (a ");
            PutValueType(out, entry.valueType);
            Put(out, " value, used as it is)");
        }
    }
    Put(out, "\n");
}

// How the launcher wrote an AppName that the code page cannot write exactly.
void PutAppNameForm(const RunTrace& trace, const EntryTrace& entry, const TextSink& out)
{
    const PathForm form = AppNameForm(entry);
    if (form == PathForm::Exact) {
        return;
    }
    PutLabel(out, "  Written as:");
    if (form == PathForm::ShortPath) {
        PutShortPathUsed(out, trace, entry.path, "AppName");
        return;
    }
    // With no exact or short form, the reason depends on whether the UTF-16 read succeeded.
    if (entry.valueWideResult != ERROR_SUCCESS) {
        Put(out, "nothing: the value cannot be read as Windows holds it (");
        PutError(out, entry.valueWideResult);
        Put(out, ")\n");
        return;
    }
    Put(out, "nothing: ");
    PutCodePage(out, trace);
    Put(out, " cannot write AppName exactly and Windows has no short path for the file that it can\n");
}

void PutRejectedVersion(const EntryTrace& entry, const TextSink& out)
{
    const ProductVersion& version = entry.productVersion;
    const DWORD fields[4] = {version.major, version.minor, version.build, version.revision};
    Put(out, "passed over: product version ");
    PutProductVersion(out, fields);
    Put(out, " is not accepted; it would be");
    static VersionFieldNames kNames = {"major version", "minor version", "build", "revision"};
    // Here the two-number example appears only when no single number can make the version
    // acceptable.
    PutWhatTheGateWouldAccept(out, ProductVersionProbe(version.major, version.minor, version.build, version.revision),
                              kNames, &PutProductVersion, false);
}

void PutVerdict(const EntryTrace& entry, const TextSink& out)
{
    // The checks run in order and the first one that matches names the reason. The "Asked" flags
    // make sure only a step that was actually reached is blamed.
    if (entry.started) {
        Put(out, "started");
        if (entry.productVersionKnown) {
            const ProductVersion& v = entry.productVersion;
            const DWORD fields[4] = {v.major, v.minor, v.build, v.revision};
            Put(out, ": its product version ");
            PutProductVersion(out, fields);
            Put(out, " is accepted");
        }
    } else if (entry.name[0] == '\0') {
        Put(out, "passed over: the entry has no name");
    } else if (entry.openAsked && entry.openResult != ERROR_SUCCESS) {
        Put(out, "passed over: the entry cannot be opened (");
        PutError(out, entry.openResult);
        Put(out, ")");
    } else if (entry.valueAsked && entry.valueResult == ERROR_FILE_NOT_FOUND) {
        Put(out, "passed over: no AppName");
    } else if (entry.valueAsked && entry.valueResult == ERROR_MORE_DATA) {
        Put(out, "passed over: AppName is too long to be a path");
    } else if (entry.valueAsked && entry.valueResult != ERROR_SUCCESS) {
        Put(out, "passed over: AppName cannot be read");
    } else if (AppNameForm(entry) == PathForm::None && entry.valueWideResult != ERROR_SUCCESS) {
        Put(out, "passed over: AppName cannot be read as Windows holds it");
    } else if (AppNameForm(entry) == PathForm::None) {
        Put(out,
            "passed over: AppName cannot be written exactly in the ANSI code page, and its look-alike is not tried");
    } else if (!entry.pathChecked || entry.path[0] == '\0') {
        Put(out, "passed over: AppName is empty");
    } else if (entry.attributes == INVALID_FILE_ATTRIBUTES) {
        Put(out, "passed over: the file does not exist");
    } else if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Put(out, "passed over: it is a folder, not a file");
    } else if (entry.versionSizeAsked && entry.versionSize == 0) {
        // A version size of zero, once asked, means the file has no version resource.
        Put(out, "passed over: no readable version resource (the file has none)");
    } else if (entry.blockAsked && !entry.blockAcquired) {
        Put(out, "passed over: no readable version resource (no memory to read it into)");
    } else if (entry.versionReadAsked && !entry.versionRead) {
        Put(out, "passed over: no readable version resource (it cannot be read)");
    } else if (entry.rootAsked && !entry.rootFound) {
        Put(out, "passed over: no readable version resource (it has no root record)");
    } else if (!entry.productVersionKnown) {
        Put(out, "passed over: no readable version resource (its root record is damaged)");
    } else {
        // Every step passed and the entry still was not started, so its product version was
        // rejected.
        PutRejectedVersion(entry, out);
    }
    Put(out, "\n");
}

void WriteEntry(const RunTrace& trace, const EntryTrace& entry, const TextSink& out)
{
    // "Entry 12:" as a label, so that its value lines up with the others.
    char label[24] = "Entry ";
    char digits[12];
    std::size_t count = 0;
    DWORD index = entry.index;
    do {
        digits[count++] = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index != 0);
    std::size_t at = std::strlen(label);
    while (count > 0) {
        label[at++] = digits[--count];
    }
    label[at++] = ':';
    label[at] = '\0';
    PutLabel(out, label);
    PutQuoted(out, entry.name);
    Put(out, "\n");
    // The AppName lines are shown only when the launcher got as far as reading the value.
    if (entry.valueAsked) {
        PutAppName(entry, out);
        PutAppNameForm(trace, entry, out);
    }
    PutLabel(out, "  Verdict:");
    PutVerdict(entry, out);
}

void WriteEntries(const RunTrace& trace, const TextSink& out)
{
    if (trace.applicationKeyResult != ERROR_SUCCESS) {
        return;
    }
    // Only the first kKeptEntries visits are stored; the rest are counted but not shown.
    const DWORD kept = trace.entriesVisited < kKeptEntries ? trace.entriesVisited : kKeptEntries;
    for (DWORD i = 0; i < kept; ++i) {
        // When more entries were visited than kept, a note counting the unshown ones is placed
        // just before the last kept entry.
        if (i == kKeptEntries - 1 && trace.entriesVisited > kKeptEntries) {
            PutLabel(out, "...");
            PutNumber(out, trace.entriesVisited - kKeptEntries);
            Put(out, " more entries visited and passed over, not shown\n");
        }
        WriteEntry(trace, trace.entries[i], out);
    }
    PutLabel(out, "Enumeration:");
    // A started registered copy ends the enumeration, so no end result from the registry applies.
    if (trace.start.registeredCopy && trace.startRequests > 0) {
        Put(out, "stopped after the entry that is started; later entries are not visited\n");
    } else if (trace.enumerationEndResult == ERROR_NO_MORE_ITEMS) {
        Put(out, "ended at index ");
        PutNumber(out, trace.enumerationEndIndex);
        Put(out, ": no more entries\n");
    } else {
        Put(out, "ended at index ");
        PutNumber(out, trace.enumerationEndIndex);
        Put(out, " by an error (");
        PutError(out, trace.enumerationEndResult);
        Put(out, "); later entries are not visited\n");
    }
}

// The reasons are tested in order; a path that is neither cut nor unusable leaves the installer
// path's length as the reason.
const char* WhyNothingStarts(const RunTrace& trace)
{
    if (trace.context.ownPathCut) {
        return "the launcher's own path was cut short, so the folder of the installer beside it is unknown";
    }
    if (trace.context.ownPathForm == PathForm::None) {
        return "no form of the launcher's own path can be used in the ANSI code page, so the folder of the "
               "installer beside it is unknown";
    }
    return "the installer's path would not fit 259 bytes";
}

void WriteInstaller(const RunTrace& trace, const TextSink& out)
{
    const StartTrace& start = trace.start;
    PutLabel(out, "Installer:");
    if (trace.startRequests == 0) {
        Put(out, "not started: ");
        Put(out, WhyNothingStarts(trace));
        Put(out, "\n");
        return;
    }
    // A registered copy being started means the installer beside the launcher was never looked
    // for.
    if (start.registeredCopy) {
        Put(out, "not looked for: a registered copy is started\n");
        return;
    }
    PutEscapedText(out, trace.startedProgram);
    Put(out, IsMissing(trace.startedFile) ? " (not found)\n" : "\n");
    // A start through the shell names the program itself, so no separate command line is shown.
    if (start.throughShell) {
        return;
    }
    PutLabel(out, "Command line:");
    PutEscapedText(out, start.file);
    Put(out, "\n");
}

void WriteVerdict(const RunTrace& trace, const TextSink& out)
{
    const StartTrace& start = trace.start;
    // Priority: no launcher at the path, then no start request, then a requested program that is
    // missing. Only when none of these applies is a program named.
    if (IsNoLauncher(trace)) {
        PutLine(out, "Would start:", "nothing");
        PutLabel(out, "Reason:");
        Put(out,
            IsMissing(trace.launcherFile) ? "there is no launcher at " : "there is a folder, not the launcher, at ");
        PutEscapedText(out, ShownLauncherPath(trace));
        Put(out, "\n");
        return;
    }
    if (trace.startRequests == 0) {
        PutLine(out, "Would start:", "nothing");
        PutLine(out, "Reason:", WhyNothingStarts(trace));
        return;
    }
    // A start request for a file that is not there starts nothing.
    if (IsMissing(trace.startedFile)) {
        PutLine(out, "Would start:", "nothing");
        PutLabel(out, "Reason:");
        Put(out, "the launcher asks to start ");
        PutEscapedText(out, trace.startedProgram);
        Put(out, ", which does not exist\n");
        return;
    }
    PutLabel(out, "Would start:");
    PutEscapedText(out, trace.startedProgram);
    Put(out, "\n");
    PutLine(out, "How:", start.throughShell ? "through the shell" : "as a command line");
    // Parameters and the working folder print only when the start request gave them.
    PutOrNone(out, "Parameters:", start.parametersGiven ? start.parameters : "", "(none)");
    PutOrNone(out, "Working folder:", start.directoryGiven ? start.directory : "", "(not set)");
}

}  // namespace

// Sections follow a fixed order, and the final verdict comes after a blank line. When several
// start requests were made, only the first is described.
void WriteExplanation(const RunTrace& trace, const TextSink& out)
{
    Put(out, "What the launcher would do on this machine: its own run, with every start left out.\n\n");
    WriteWindowsVersion(trace, out);
    WriteCodePage(trace, out);
    WriteLauncherPath(trace, out);
    WriteApplicationKey(trace, out);
    WriteEntries(trace, out);
    WriteInstaller(trace, out);
    if (trace.startRequests > 1) {
        PutLabel(out, "Note:");
        PutNumber(out, static_cast<unsigned long>(trace.startRequests));
        Put(out, " start requests were made; the first is the one shown\n");
    }
    Put(out, "\n");
    WriteVerdict(trace, out);
}
