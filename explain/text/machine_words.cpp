/*
 * Writes the head of the explanation: the date, the Windows name and bitness, the version programs
 * are told when it differs, and the display language. It then gives the release of this program
 * and of the launcher, and a warning when those releases differ. WriteMachineHeader calls the line
 * writers in that fixed order; each one starts with PutLabel and ends its line with '\n'.
 * PutWindowsName takes its name from kNames, where a later matching row overrides an earlier one,
 * and falls back to the bare numbers. PutDateAndTime and PutWindowsName are also declared for use
 * by other text.
 */
#include "explain/text/machine_words.h"

#include <cstring>

namespace {

// A row matches on major, minor and the server flag, and only when the build is at least
// fromBuild.
struct WindowsName {
    const char* name;
    DWORD major;
    DWORD minor;
    DWORD fromBuild;  // the first build of that name; a later row of the same version takes over
    bool server;
    bool withBuild;  // named by its build too: one name has had many releases
};

// In order of version and build: the last row that matches names it.
constexpr WindowsName kNames[] = {
    {"Windows 2000", 5, 0, 0, false, false},
    {"Windows 2000 Server", 5, 0, 0, true, false},
    {"Windows XP", 5, 1, 0, false, false},
    {"Windows XP Professional x64 Edition", 5, 2, 0, false, false},
    {"Windows Server 2003", 5, 2, 0, true, false},
    {"Windows Vista", 6, 0, 0, false, false},
    {"Windows Server 2008", 6, 0, 0, true, false},
    {"Windows 7", 6, 1, 0, false, false},
    {"Windows Server 2008 R2", 6, 1, 0, true, false},
    {"Windows 8", 6, 2, 0, false, false},
    {"Windows Server 2012", 6, 2, 0, true, false},
    {"Windows 8.1", 6, 3, 0, false, false},
    {"Windows Server 2012 R2", 6, 3, 0, true, false},
    {"Windows 10", 10, 0, 0, false, true},
    {"Windows 11", 10, 0, 22000, false, true},
    {"Windows Server", 10, 0, 0, true, true},
    {"Windows Server 2016", 10, 0, 14393, true, true},
    {"Windows Server 2019", 10, 0, 17763, true, true},
    {"Windows Server 2022", 10, 0, 20348, true, true},
    {"Windows Server 2025", 10, 0, 26100, true, true},
};

// Numbers only, e.g. "6.2 build 9200", used where no name is wanted.
void PutVersionNumbers(const TextSink& out, const WindowsRelease& windows)
{
    PutNumber(out, windows.major);
    Put(out, ".");
    PutNumber(out, windows.minor);
    Put(out, " build ");
    PutNumber(out, windows.build);
}

void PutRelease(const TextSink& out, const DWORD (&version)[4])
{
    Put(out, "release ");
    for (int i = 0; i < 4; ++i) {
        Put(out, i > 0 ? "." : "");
        PutNumber(out, version[i]);
    }
}

bool SameRelease(const ProgramVersion& a, const ProgramVersion& b)
{
    // Compares the whole version array and nothing else, so product and company do not count.
    return std::memcmp(a.version, b.version, sizeof a.version) == 0;
}

void PutDigits(const TextSink& out, unsigned value, std::size_t digits)
{
    char text[kLongestNumber];
    const std::size_t count = FormatNumber(value, text);
    // Pads on the left only: 7 with two digits gives "07", while a value longer than `digits` is
    // written in full.
    for (std::size_t pad = count; pad < digits; ++pad) {
        Put(out, "0");
    }
    out.write(out.context, text, count);
}

void WriteDate(const MachineFacts& facts, const TextSink& out)
{
    PutLabel(out, "Date:");
    PutDateAndTime(out, facts.localTime, ':');
    Put(out, " (this machine's clock)\n");
}

bool SameVersion(const WindowsRelease& a, const WindowsRelease& b)
{
    return a.major == b.major && a.minor == b.minor && a.build == b.build;
}

void WriteWindows(const MachineFacts& facts, const TextSink& out)
{
    // Where the true version cannot be had, what Windows tells is the best there is.
    const WindowsRelease& windows = facts.windows.known ? facts.windows : facts.told;
    PutLabel(out, "Windows:");
    // Reached only when neither the true version nor the told version is known.
    if (!windows.known) {
        Put(out, "not told by Windows");
    } else {
        PutWindowsName(out, windows);
    }
    // The bitness follows on the same line even when the version is unknown.
    Put(out, facts.bits == WindowsBits::Bits64   ? ", 64-bit\n"
             : facts.bits == WindowsBits::Bits32 ? ", 32-bit\n"
                                                 : ", 32- or 64-bit not told\n");
    // The second line appears only when both versions are known and differ. When only the told
    // version is known, it has already been shown above as the Windows line.
    if (!facts.windows.known || !facts.told.known || SameVersion(facts.windows, facts.told)) {
        return;
    }
    PutLabel(out, "Programs see:");
    PutVersionNumbers(out, facts.told);
    // Windows tells a program only a version older than its own, so a 6.2 told
    // here comes from 8.1 or later.
    const bool manifestRule = facts.told.major == 6 && facts.told.minor == 2;
    // Any told version other than 6.2 is put down to a compatibility setting.
    Put(out, manifestRule ? ": Windows 8.1 and later tell that to every program without a manifest, the launcher "
                            "among them, so its \"Windows version\" below says so\n"
                          : ": a compatibility setting makes Windows tell that to this program, and so to the "
                            "launcher, so its \"Windows version\" below says so\n");
}

void WriteLanguage(const MachineFacts& facts, const TextSink& out)
{
    PutLabel(out, "Language:");
    // Falls back from the name Windows gives, to the raw language number written in hex, to saying
    // nothing was told.
    if (facts.languageName[0] != '\0') {
        Put(out, facts.languageName);
    } else if (facts.language != 0) {
        char hex[kLongestNumber];
        Put(out, "language 0x");
        out.write(out.context, hex, FormatHex(facts.language, 4, hex));
        Put(out, ", which Windows gives no name");
    } else {
        Put(out, "not told by Windows");
    }
    Put(out, " (Windows' display language)\n");
}

void PutProgram(const TextSink& out, const ProgramVersion& program)
{
    // A found value outside these four cases writes only the line's end.
    switch (program.found) {
        case ProgramFound::Ours:
            PutRelease(out, program.version);
            break;
        case ProgramFound::NoFile:
            Put(out, "not found");
            break;
        case ProgramFound::NoVersionBlock:
            Put(out, "no version information: not a program of any Pictavera release");
            break;
        case ProgramFound::Another:
            Put(out, "not of any Pictavera release: version ");
            for (int i = 0; i < 4; ++i) {
                Put(out, i > 0 ? "." : "");
                PutNumber(out, program.version[i]);
            }
            // Product and company are added only when they are not empty, each in quotes.
            if (program.product[0] != '\0') {
                Put(out, " of \"");
                Put(out, program.product);
                Put(out, "\"");
            }
            if (program.company[0] != '\0') {
                Put(out, " by \"");
                Put(out, program.company);
                Put(out, "\"");
            }
            break;
    }
    Put(out, "\n");
}

// "this explanation is from release 2.0.24.5 but the launcher.exe beside it is ...: it may not do what this text says"
void WriteWarning(const MachineFacts& facts, const TextSink& out)
{
    const ProgramVersion& own = facts.explanation;
    const ProgramVersion& launcher = facts.launcher;
    // There is nothing to warn of when this program's own release is unknown, or when both
    // releases are known and equal.
    if (own.found != ProgramFound::Ours || (launcher.found == ProgramFound::Ours && SameRelease(own, launcher))) {
        return;
    }
    // `which` is used only past the missing-launcher branch, and it follows whether a path was
    // given, as that branch's wording does.
    const char* which = facts.launcherGiven ? "the launcher at the path given" : "the launcher.exe beside it";
    PutLabel(out, "Warning:");
    Put(out, "this explanation is from ");
    PutRelease(out, own.version);
    // A missing launcher gets its own ending: the text then describes this release's launcher, not
    // a differing one.
    if (launcher.found == ProgramFound::NoFile) {
        Put(out, facts.launcherGiven ? " but there is no launcher at the path given"
                                     : " but there is no launcher.exe beside it");
        Put(out, ": this text says what the launcher of this release would do there\n");
        return;
    }
    Put(out, " but ");
    Put(out, which);
    if (launcher.found == ProgramFound::Ours) {
        Put(out, " is ");
        PutRelease(out, launcher.version);
    } else {
        Put(out, " is not of any Pictavera release");
    }
    Put(out, ": it may not do what this text says\n");
}

}  // namespace

void PutDateAndTime(const TextSink& out, const SYSTEMTIME& time, char betweenHourAndMinute)
{
    PutDigits(out, time.wYear, 4);
    Put(out, "-");
    PutDigits(out, time.wMonth, 2);
    Put(out, "-");
    PutDigits(out, time.wDay, 2);
    Put(out, " ");
    PutDigits(out, time.wHour, 2);
    out.write(out.context, &betweenHourAndMinute, 1);
    PutDigits(out, time.wMinute, 2);
}

void PutWindowsName(const TextSink& out, const WindowsRelease& windows)
{
    // Both server kinds select server rows; every other product type selects client rows.
    const bool server = windows.productType == VER_NT_SERVER || windows.productType == VER_NT_DOMAIN_CONTROLLER;
    const WindowsName* found = nullptr;
    // Every row is scanned so the last match wins. Client 10.0 build 22631 matches Windows 10 and
    // Windows 11 and gets Windows 11. Server build 17763 matches Windows Server, 2016 and 2019 and
    // gets 2019, while server build 14000 stays plain Windows Server.
    for (const WindowsName& name : kNames) {
        if (name.major == windows.major && name.minor == windows.minor && name.server == server &&
            windows.build >= name.fromBuild) {
            found = &name;
        }
    }
    // Only the last row's major and minor decide the "newer" wording: 11.0 reads as newer, while
    // 6.4 reads as "Windows version 6.4 build ...". Version 10.0 always finds a row, since it has
    // client and server rows from build 0.
    const WindowsName& newest = kNames[sizeof kNames / sizeof kNames[0] - 1];
    if (found == nullptr) {
        const bool newer =
            windows.major > newest.major || (windows.major == newest.major && windows.minor > newest.minor);
        Put(out, newer ? "a Windows newer than this program knows, version " : "Windows version ");
        PutVersionNumbers(out, windows);
        return;
    }
    Put(out, found->name);
    if (windows.servicePack > 0) {
        Put(out, " Service Pack ");
        PutNumber(out, windows.servicePack);
    }
    if (found->withBuild) {
        Put(out, " (build ");
        PutNumber(out, windows.build);
        Put(out, ")");
    }
}

void WriteMachineHeader(const MachineFacts& facts, const TextSink& out)
{
    // The lines follow the order the header shows; the warning comes last and is written only when
    // needed.
    WriteDate(facts, out);
    WriteWindows(facts, out);
    WriteLanguage(facts, out);
    PutLabel(out, "This program:");
    PutProgram(out, facts.explanation);
    PutLabel(out, "Launcher:");
    PutProgram(out, facts.launcher);
    WriteWarning(facts, out);
}
