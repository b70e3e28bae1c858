// One table of situations for the launcher and its explanation alike: each
// row sets up the in-memory Windows, and says which outcome the launcher
// tells, what it then starts, and the sentence launcher-explain.exe puts the
// outcome into. Every outcome has a row, or is listed below as one that no
// run can reach.
#include "explain/text/outcome_words.h"
#include "launcher/product_version.h"
#include "launcher/run_launcher.h"

#include "tests/support/expect_tidy.h"
#include "tests/support/explained.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kApp[] = "C:\\Program Files\\Pictavera\\Pictavera.exe";
constexpr char kBad[] = "C:\\bad\\app.exe";
constexpr char kInstaller[] = "D:\\Pictavera\\Setup.exe";
// Under code page 1252 the č has only the look-alike c.
const std::wstring kNotInCodePage = L"C:\\Účty\\app.exe";
const std::wstring kOwnPathNotInCodePage = L"D:\\Účty\\launcher.exe";

using Setup = std::function<void(FakeWindows&)>;
using Spoil = std::function<void(FakeWindows&, FakeKey& badEntry)>;

// An entry "bad" spoiled as the row says, then a qualifying one: the bad one
// is passed over and the scan goes on to start the good one.
Setup BadEntry(const Spoil& spoil)
{
    return [spoil](FakeWindows& w) {
        FakeKey& bad = w.AddInstallEntry("bad", kBad);
        spoil(w, bad);
        w.AddInstallEntry("good-entry-with-a-longer-name", kApp);
        w.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    };
}

Spoil WithAppName(const std::string& bytes, DWORD type = REG_SZ)
{
    return [bytes, type](FakeWindows&, FakeKey& entry) { entry.values["AppName"] = {type, bytes}; };
}

Spoil WithResource(VersionResource resource)
{
    return
        [resource](FakeWindows& w, FakeKey&) { w.AddExecutable(kBad, PackVersion(2, 0, 24, 0)).resource = resource; };
}

Spoil WithProductVersion(PackedVersion product, PackedVersion file = {0, 0})
{
    return [product, file](FakeWindows& w, FakeKey&) { w.AddExecutable(kBad, product, file); };
}

// A string AppName the code page cannot write, whose look-alike is there and passes the gate.
void LookAlikeThere(FakeWindows& w, FakeKey& entry)
{
    entry.values["AppName"] = {REG_SZ, "", kNotInCodePage + L'\0'};
    w.AddExecutable(w.BestFitAnsi(kNotInCodePage), PackVersion(2, 0, 24, 0));
}

void WithShortPath(FakeWindows& w)
{
    w.shortPaths[kNotInCodePage] = L"C:\\UCTY~1\\APP.EXE";
    w.AddExecutable("C:\\UCTY~1\\APP.EXE", PackVersion(2, 0, 24, 0));
}

// A copy of Pictavera known only by its path as Windows holds it: the
// ANSI services cannot name it.
void WideExecutable(FakeWindows& w, const std::wstring& path)
{
    const PackedVersion version = PackVersion(2, 0, 24, 0);
    FakeFile& file = w.wideFiles[path];
    file.resource = VersionResource::Valid;
    file.productVersionMS = version.ms;
    file.productVersionLS = version.ls;
}

// The launcher's own path as Windows holds it, in a code page whose ANSI form
// of it takes more than 259 bytes: 200 characters of two bytes each.
void LongInAnsi(FakeWindows& w, UINT codePage, wchar_t character, const wchar_t* shortPath)
{
    w.ansiCodePage = codePage;
    w.modulePathWide = L"D:\\" + std::wstring(200, character) + L"\\launcher.exe";
    if (shortPath != nullptr) {
        w.shortPaths[w.modulePathWide] = shortPath;
    }
}

void Qualifying(FakeWindows& w)
{
    w.AddInstallEntry("{8E1C}", kApp);
    w.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
}

const std::string kCutPath = "D:\\" + std::string(300, 'a') + "\\l.exe";
// The installer beside kOwnPathNotInCodePage, as the wide services are given
// it (UTF-8 in the model's log) and as the explanation shows it.
const std::string kWideInstaller = "D:\\\xC3\x9A\xC4\x8Dty\\Pictavera\\Setup.exe";
const std::string kShownInstaller = "D:\\\xC3\x9A\xC4\x8Dty\\Pictavera\\Setup.exe";
const std::string kOwnPathWideWords =
    "the path as Windows holds it, through Windows' wide services, since code page {page} cannot write it "
    "exactly in 259 bytes and Windows has no short path for it that it can; the installer beside it is started "
    "through those services too";

// A sentence with its code page.
std::string InPage(std::string sentence, const std::string& page)
{
    return sentence.replace(sentence.find("{page}"), 6, page);
}

struct OutcomeCase {
    const char* what;
    Setup setup;
    Outcome outcome;  // told by the launcher; about the first entry, when it is an entry's
    const char* label;
    // The value of the explanation's line `label`; "(missing)" for an outcome
    // that needs no line of its own.
    std::string sentence;
    std::string started;  // the program the launcher starts, or "" for none
    // Start requests the launcher makes: one more only after Windows refused one.
    std::size_t requests = 1;
};

const std::string kCommandLineWords =
    "started as a command line; should Windows refuse it for want of elevation (code 740, as Vista does for an "
    "installer), the launcher asks the shell for it once more, which asks the user's consent";

const std::vector<OutcomeCase>& Cases()
{
    const std::string shellAccepts = "through the shell, since 6.1 build 7601 is Windows 7 or later";
    static const std::vector<OutcomeCase> cases = {
        // The launcher's own path.
        {"no own path", [](FakeWindows& w) { w.modulePath = ""; }, Outcome::OwnPathNone, "Launcher path:",
         "none: Windows gave the launcher no path of its own, so drive, folder and command string stay empty: the "
         "installer is looked for at the relative path Pictavera\\Setup.exe, and a registered copy gets an empty "
         "command string",
         "Pictavera\\Setup.exe"},
        {"own path cut short", [](FakeWindows& w) { w.modulePath = kCutPath; }, Outcome::OwnPathCut, "Written as:",
         "cut short: the path does not fit 259 bytes and Windows gave only its start; the folder that start names "
         "is not the launcher's, so no installer is started from it, while a registered copy still gets the drive "
         "root",
         ""},
        {"own path cut short as Windows XP cuts it",
         [](FakeWindows& w) {
             w.modulePath = kCutPath;
             w.cutsPathLikeWindowsXp = true;
         },
         Outcome::OwnPathCut, "Folder:", "(unknown: the path was cut short)", ""},
        {"own path not given as Windows holds it",
         [](FakeWindows& w) {
             w.failingService = "GetModuleFileNameW";
             w.failingOccurrence = -1;
         },
         Outcome::OwnPathWideUnknown, "Written as:",
         "nothing: Windows did not give the path as it holds it, so whether code page 1252 writes it exactly is "
         "unknown; no installer is started from a look-alike of it, while a registered copy still gets the command "
         "string below",
         ""},
        {"own path written exactly", [](FakeWindows&) {}, Outcome::OwnPathExact, "Written as:",
         "the path itself, which code page 1252 writes exactly", kInstaller},
        {"own path through its short path",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.shortPaths[kOwnPathNotInCodePage] = L"D:\\UCTY~1\\LAUNCHER.EXE";
         },
         Outcome::OwnPathShort, "Written as:",
         "its short path D:\\UCTY~1\\LAUNCHER.EXE, since code page 1252 cannot write the full path exactly in 259 "
         "bytes",
         "D:\\UCTY~1\\Pictavera\\Setup.exe"},
        // The model answers a path without a short path with the path itself.
        {"own path on a volume without short names", [](FakeWindows& w) { w.modulePathWide = kOwnPathNotInCodePage; },
         Outcome::OwnPathWide, "Written as:", InPage(kOwnPathWideWords, "1252"), kWideInstaller},
        {"own path on a volume without short names, its folder",
         [](FakeWindows& w) { w.modulePathWide = kOwnPathNotInCodePage; }, Outcome::OwnPathWide, "Folder:",
         "\\\xC3\x9A\xC4\x8Dty\\", kWideInstaller},
        {"own path whose short path the code page cannot write either",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.shortPaths[kOwnPathNotInCodePage] = L"D:\\\u010cTY~1\\LAUNCHER.EXE";
         },
         Outcome::OwnPathWide, "Written as:", InPage(kOwnPathWideWords, "1252"), kWideInstaller},
        {"own path whose short path does not fit 259 bytes",
         [](FakeWindows& w) {
             w.modulePathWide = L"D:\\" + std::wstring(200, L'a') + L"\\\u010dty\\launcher.exe";
             w.shortPaths[w.modulePathWide] = L"D:\\" + std::wstring(250, L'a') + L"\\CTY~1\\LAUNCHER.EXE";
         },
         Outcome::OwnPathWide, "Written as:", InPage(kOwnPathWideWords, "1252"),
         "D:\\" + std::string(200, 'a') + "\\\xC4\x8Dty\\Pictavera\\Setup.exe"},
        // Two bytes a character in ANSI, one unit as Windows holds it: the ANSI
        // path is cut, the wide one is whole and used.
        {"own path cut in code page 932 but whole in Windows, through its short path",
         [](FakeWindows& w) { LongInAnsi(w, 932, L'\u30BD', L"D:\\SOSO~1\\LAUNCHER.EXE"); }, Outcome::OwnPathShort,
         "Written as:",
         "its short path D:\\SOSO~1\\LAUNCHER.EXE, since code page 932 cannot write the full path exactly in 259 "
         "bytes",
         "D:\\SOSO~1\\Pictavera\\Setup.exe"},
        {"own path cut in code page 932 but whole in Windows, without a short path",
         [](FakeWindows& w) { LongInAnsi(w, 932, L'\u30BD', nullptr); }, Outcome::OwnPathWide, "Written as:",
         InPage(kOwnPathWideWords, "932"), "D:\\" + Utf8Of(std::wstring(200, L'\u30BD')) + "\\Pictavera\\Setup.exe"},
        {"own path cut in UTF-8 as the ANSI code page but whole in Windows, through its short path",
         [](FakeWindows& w) { LongInAnsi(w, 65001, L'\u00E9', L"D:\\EEEEEE~1\\LAUNCHER.EXE"); },
         Outcome::OwnPathShort, "Written as:",
         "its short path D:\\EEEEEE~1\\LAUNCHER.EXE, since code page 65001 cannot write the full path exactly in "
         "259 bytes",
         "D:\\EEEEEE~1\\Pictavera\\Setup.exe"},
        {"own path cut in UTF-8 as the ANSI code page but whole in Windows, without a short path",
         [](FakeWindows& w) { LongInAnsi(w, 65001, L'\u00E9', nullptr); }, Outcome::OwnPathWide, "Written as:",
         InPage(kOwnPathWideWords, "65001"),
         "D:\\" + Utf8Of(std::wstring(200, L'\u00E9')) + "\\Pictavera\\Setup.exe"},

        // The application key and the end of the scan.
        {"application key", [](FakeWindows& w) { w.Key(kApplicationKeyPath); }, Outcome::ApplicationKeyOpened,
         "Application key:", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmora\\Pictavera): opened", kInstaller},
        {"no application key", [](FakeWindows&) {}, Outcome::ApplicationKeyUnopened, "Application key:",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmora\\Pictavera): cannot be opened (not found, code 2); no "
         "installed copy is looked for",
         kInstaller},
        {"entries in the 64-bit view only", [](FakeWindows& w) { w.Key(kApplicationKeyPath, false); },
         Outcome::ApplicationKeyUnopened, "Application key:",
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera (32-bit view; regedit on 64-bit Windows shows it as HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velmora\\Pictavera): cannot be opened (not found, code 2); no "
         "installed copy is looked for",
         kInstaller},
        {"no entries", [](FakeWindows& w) { w.Key(kApplicationKeyPath); }, Outcome::EnumerationEnded,
         "Enumeration:", "ended at index 0 (no more entries, code 259)", kInstaller},
        {"enumeration error",
         [](FakeWindows& w) {
             w.AddInstallEntry("1", kBad);
             Qualifying(w);
             w.Key(kApplicationKeyPath).enumerationFailsAt = 1;
         },
         Outcome::EnumerationEnded, "Enumeration:", "ended at index 1 (access denied, code 5)", kInstaller},

        // How AppName was written.
        {"AppName written exactly", Qualifying, Outcome::AppNameExact,
         "  Written as:", "the value itself, which code page 1252 writes exactly", kApp},
        {"AppName through its short path",
         [](FakeWindows& w) {
             LookAlikeThere(w, w.AddInstallEntry("{8E1C}", ""));
             WithShortPath(w);
         },
         Outcome::AppNameShort,
         "  Written as:", "its short path C:\\UCTY~1\\APP.EXE, since code page 1252 cannot write AppName exactly",
         "C:\\UCTY~1\\APP.EXE"},
        {"REG_DWORD value", BadEntry(WithAppName(std::string("\x01\x00\x00\x00", 4), REG_DWORD)),
         Outcome::AppNameAsStored, "  Written as:", "as stored: it is not a string value, so it is not converted",
         kApp},
        {"REG_BINARY value holding a path",
         [](FakeWindows& w) {
             w.AddInstallEntry("{8E1C}", "").values["AppName"] = {REG_BINARY, std::string(kApp) + '\0'};
             w.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
         },
         Outcome::AppNameAsStored,
         "  AppName:", "\"C:\\Program Files\\Pictavera\\Pictavera.exe\" (REG_BINARY, not a string: used as stored)", kApp},

        // What became of an entry.
        {"qualifying copy", Qualifying, Outcome::EntryStarted,
         "  Verdict:", "started: its product version 2.0.24.0 is accepted", kApp},
        {"empty entry name",
         [](FakeWindows& w) {
             w.AddInstallEntry("", kApp);
             w.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
         },
         Outcome::EntryNameEmpty, "  Verdict:", "passed over: the entry has no name", kInstaller},
        {"entry that cannot be opened", BadEntry([](FakeWindows& w, FakeKey& entry) {
             w.AddExecutable(kBad, PackVersion(2, 0, 24, 0));
             entry.openFails = true;
         }),
         Outcome::EntryUnopened, "  Verdict:", "passed over: the entry cannot be opened (access denied, code 5)", kApp},
        {"no AppName value", BadEntry([](FakeWindows& w, FakeKey& entry) {
             w.AddExecutable(kBad, PackVersion(2, 0, 24, 0));
             entry.values.clear();
             entry.values["Path"] = {REG_SZ, std::string(kBad) + '\0'};
         }),
         Outcome::AppNameUnreadable, "  Verdict:", "passed over: AppName cannot be read (not found, code 2)", kApp},
        {"AppName query refused", BadEntry([](FakeWindows& w, FakeKey& entry) {
             w.AddExecutable(kBad, PackVersion(2, 0, 24, 0));
             entry.queryFails = true;
         }),
         Outcome::AppNameUnreadable, "  Verdict:", "passed over: AppName cannot be read (access denied, code 5)", kApp},
        {"AppName query refused after writing a usable path and its size", BadEntry([](FakeWindows& w, FakeKey& entry) {
             w.AddExecutable("b", PackVersion(2, 0, 24, 0));
             entry.values["AppName"] = {REG_SZ, std::string("b", 2)};
             entry.queryFailsAfterWriting = true;
         }),
         Outcome::AppNameUnreadable, "  Verdict:", "passed over: AppName cannot be read (access denied, code 5)", kApp},
        // The query reports more data than fits: the buffer holds an existing
        // path and a terminator, but its content is undefined and not used.
        {"AppName longer than the buffer", BadEntry([](FakeWindows& w, FakeKey& entry) {
             w.AddExecutable(kBad, PackVersion(2, 0, 24, 0));
             entry.values["AppName"] = {REG_SZ, std::string(kBad) + '\0' + std::string(300, 'x')};
         }),
         Outcome::AppNameTooLong, "  Verdict:", "passed over: AppName is too long to be a path", kApp},
        {"AppName longer than the buffer, its size",
         BadEntry(WithAppName(std::string(kBad) + '\0' + std::string(300, 'x'))), Outcome::AppNameTooLong,
         "  AppName:", "too long: 315 bytes, more than the 260 that a path may take", kApp},
        // 260 bytes without a terminator: cutting it anywhere would name another file.
        {"AppName fills the buffer without a terminator", BadEntry([](FakeWindows& w, FakeKey& entry) {
             const std::string full(260, 'a');
             w.AddExecutable(full.substr(0, 259), PackVersion(2, 0, 24, 0));
             w.AddExecutable(full.substr(0, 1), PackVersion(2, 0, 24, 0));
             entry.values["AppName"] = {REG_SZ, full};
         }),
         Outcome::AppNameUnterminated, "  Verdict:",
         "passed over: AppName fills all 260 bytes with no terminating zero, so no path can be taken from it", kApp},
        {"AppName fills the buffer without a terminator, as it is", BadEntry(WithAppName(std::string(260, 'a'))),
         Outcome::AppNameUnterminated,
         "  AppName:", "\"" + std::string(260, 'a') + "\" (260 bytes, no terminating zero)", kApp},
        {"bytes of another type fill the buffer without a terminator",
         BadEntry(WithAppName(std::string(260, 'a'), REG_BINARY)), Outcome::AppNameUnterminated, "  Verdict:",
         "passed over: AppName fills all 260 bytes with no terminating zero, so no path can be taken from it", kApp},
        {"empty AppName", BadEntry(WithAppName(std::string(1, '\0'))), Outcome::AppNameEmpty,
         "  Verdict:", "passed over: AppName is empty", kApp},
        {"AppName that cannot be read as Windows holds it", BadEntry([](FakeWindows& w, FakeKey& entry) {
             LookAlikeThere(w, entry);
             WithShortPath(w);
             w.failingService = "RegQueryValueExW";
         }),
         Outcome::AppNameWideUnreadable,
         "  Verdict:", "passed over: AppName cannot be read as Windows holds it (access denied, code 5)", kApp},
        {"AppName refused as Windows holds it after writing a usable path and its size",
         BadEntry([](FakeWindows& w, FakeKey& entry) {
             LookAlikeThere(w, entry);
             WithShortPath(w);
             entry.wideQueryFailsAfterWriting = true;
         }),
         Outcome::AppNameWideUnreadable,
         "  Verdict:", "passed over: AppName cannot be read as Windows holds it (access denied, code 5)", kApp},
        // 130 characters beyond one UTF-16 unit: 130 bytes for the ANSI query, 260 wide units without a terminator.
        {"AppName as Windows holds it fills its buffer without a terminator",
         BadEntry([](FakeWindows& w, FakeKey& entry) {
             std::wstring held;
             for (int i = 0; i < 130; ++i) {
                 held += wchar_t(0xD83D);
                 held += wchar_t(0xDE00);
             }
             entry.values["AppName"] = {REG_SZ, "", held};
             w.AddExecutable(w.BestFitAnsi(held), PackVersion(2, 0, 24, 0));
         }),
         Outcome::AppNameWideTooLong, "  Verdict:",
         "passed over: AppName, as Windows holds it, does not fit 260 characters with a terminator", kApp},
        {"AppName the code page cannot write, without a short path", BadEntry(LookAlikeThere), Outcome::AppNameWide,
         "  Written as:",
         "the value as Windows holds it, through Windows' wide services, since code page 1252 cannot write it "
         "exactly and Windows has no short path for the file that it can; the file is checked and started through "
         "those services",
         kApp},
        // Only the look-alike is there: the real file, asked for as Windows holds it, is not.
        {"AppName as Windows holds it names no file", BadEntry(LookAlikeThere), Outcome::FileMissing,
         "  Verdict:", "passed over: no file is at that path", kApp},
        {"AppName the code page cannot write, shown as Windows holds it", BadEntry(LookAlikeThere),
         Outcome::AppNameWide, "  AppName:", "\"C:\\\xC3\x9A\xC4\x8Dty\\app.exe\"", kApp},
        {"AppName started as Windows holds it",
         [](FakeWindows& w) {
             w.AddInstallEntryWide("{8E1C}", kNotInCodePage);
             WideExecutable(w, kNotInCodePage);
         },
         Outcome::AppNameWide, "Would start:", "C:\\\xC3\x9A\xC4\x8Dty\\app.exe", "C:\\\xC3\x9A\xC4\x8Dty\\app.exe"},
        {"AppName names a missing file", BadEntry([](FakeWindows&, FakeKey&) {}), Outcome::FileMissing,
         "  Verdict:", "passed over: no file is at that path", kApp},
        {"environment reference is not expanded", BadEntry([](FakeWindows& w, FakeKey& entry) {
             w.AddExecutable("C:\\Program Files\\bad.exe", PackVersion(2, 0, 24, 0));
             entry.values["AppName"] = {REG_EXPAND_SZ, std::string("%ProgramFiles%\\bad.exe") + '\0'};
         }),
         Outcome::FileMissing, "  AppName:", "\"%ProgramFiles%\\bad.exe\" (REG_EXPAND_SZ: the launcher does not expand its %...% references)",
         kApp},
        {"AppName names a folder", BadEntry([](FakeWindows& w, FakeKey&) {
             w.AddExecutable(kBad, PackVersion(2, 0, 24, 0)).attributes = FILE_ATTRIBUTE_DIRECTORY;
         }),
         Outcome::FileIsFolder, "  Verdict:", "passed over: it is a folder, not a file", kApp},
        {"no version resource", BadEntry([](FakeWindows& w, FakeKey&) { w.files[kBad] = FakeFile{}; }),
         Outcome::VersionNoResource, "  Verdict:", "passed over: no readable version resource (the file has none)",
         kApp},
        {"no memory for the version block", BadEntry([](FakeWindows& w, FakeKey&) {
             w.AddExecutable(kBad, PackVersion(2, 0, 24, 0));
             w.failingService = "HeapAlloc";
         }),
         Outcome::VersionNoMemory,
         "  Verdict:", "passed over: no readable version resource (no memory to read it into)", kApp},
        {"unreadable version resource", BadEntry(WithResource(VersionResource::Unreadable)), Outcome::VersionUnreadable,
         "  Verdict:", "passed over: no readable version resource (it cannot be read)", kApp},
        {"version resource without root record", BadEntry(WithResource(VersionResource::NoRootRecord)),
         Outcome::VersionNoRootRecord,
         "  Verdict:", "passed over: no readable version resource (it has no root record)", kApp},
        {"root record running past the block", BadEntry(WithResource(VersionResource::RootRunsPastBlockEnd)),
         Outcome::VersionRootDamaged,
         "  Verdict:", "passed over: no readable version resource (its root record is damaged)", kApp},
        {"root record reported shorter than it is", BadEntry(WithResource(VersionResource::ShortRootLength)),
         Outcome::VersionRootDamaged,
         "  Verdict:", "passed over: no readable version resource (its root record is damaged)", kApp},
        {"root record outside the block", BadEntry(WithResource(VersionResource::RootOutsideBlock)),
         Outcome::VersionRootDamaged,
         "  Verdict:", "passed over: no readable version resource (its root record is damaged)", kApp},
        {"root record just past the block", BadEntry(WithResource(VersionResource::RootPastBlock)),
         Outcome::VersionRootDamaged,
         "  Verdict:", "passed over: no readable version resource (its root record is damaged)", kApp},
        {"root record just before the block", BadEntry(WithResource(VersionResource::RootBeforeBlock)),
         Outcome::VersionRootDamaged,
         "  Verdict:", "passed over: no readable version resource (its root record is damaged)", kApp},
        {"revision too low", BadEntry(WithProductVersion(PackVersion(1, 5, 24, 503))), Outcome::VersionRejected,
         "  Verdict:",
         "passed over: product version 1.5.24.503 is not accepted; it would be with major version 2 or more, or "
         "with revision 504 or more",
         kApp},
        {"file version accepted, product version not",
         BadEntry(WithProductVersion(PackVersion(2, 0, 25, 0), PackVersion(2, 0, 24, 5))), Outcome::VersionRejected,
         "  Verdict:",
         "passed over: product version 2.0.25.0 is not accepted; it would be with build 24",
         kApp},
        {"wrong minor version for 1.x", BadEntry(WithProductVersion(PackVersion(1, 4, 24, 504))),
         Outcome::VersionRejected, "  Verdict:",
         "passed over: product version 1.4.24.504 is not accepted; it would be with major version 2 or more, or "
         "with minor version 5",
         kApp},
        {"major version 0", BadEntry(WithProductVersion(PackVersion(0, 5, 24, 504))), Outcome::VersionRejected,
         "  Verdict:",
         "passed over: product version 0.5.24.504 is not accepted; it would be with major version 1 or more", kApp},
        {"two numbers wrong", BadEntry(WithProductVersion(PackVersion(1, 4, 23, 504))), Outcome::VersionRejected,
         "  Verdict:",
         "passed over: product version 1.4.23.504 is not accepted; it would be as e.g. 1.5.24.504, or as e.g. "
         "2.4.24.504",
         kApp},

        // The Windows version and the installer.
        {"Windows 7", [](FakeWindows&) {}, Outcome::ShellGateAccepts, "Installer start:", shellAccepts, kInstaller},
        {"Vista", [](FakeWindows& w) { w.versionAnswers = {{156, {6, 0, 6002}}}; }, Outcome::ShellGateRejects,
         "Installer start:",
         "as a command line, since 6.0 build 6002 is older than Windows 7 (the shell would be used with major "
         "version 7 or more, or as e.g. 6.1 build 7000)",
         kInstaller},
        {"pre-release Windows 7", [](FakeWindows& w) { w.versionAnswers = {{148, {6, 1, 6999}}}; },
         Outcome::ShellGateRejects, "Installer start:",
         "as a command line, since 6.1 build 6999 is older than Windows 7 (the shell would be used with major "
         "version 7 or more, or with build 7000 or more)",
         kInstaller},
        {"Windows version refused", [](FakeWindows& w) { w.versionAnswers.clear(); }, Outcome::WindowsVersionUnknown,
         "Installer start:", "as a command line, since the version is unknown", kInstaller},
        {"installer through the shell", [](FakeWindows&) {}, Outcome::InstallerStartedThroughShell,
         "Installer:", "D:\\Pictavera\\Setup.exe, started through the shell", kInstaller},
        {"installer as a command line", [](FakeWindows& w) { w.versionAnswers = {{156, {5, 1, 2600}}}; },
         Outcome::InstallerStartedAsCommandLine, "Installer:", "D:\\Pictavera\\Setup.exe, " + kCommandLineWords,
         kInstaller},
        {"installer as a command line through the wide services",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.versionAnswers = {{156, {6, 0, 6002}}};
         },
         Outcome::InstallerStartedAsCommandLine, "Command line:", "\"" + kShownInstaller + "\"", kWideInstaller},
        // What an earlier call left for GetLastError is read only after a refusal.
        {"installer as a command line through the wide services, an earlier refusal for elevation left behind",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.versionAnswers = {{156, {6, 0, 6002}}};
             w.lastError = ERROR_ELEVATION_REQUIRED;
         },
         Outcome::InstallerStartedAsCommandLine, "Installer:", kShownInstaller + ", " + kCommandLineWords,
         kWideInstaller},
        // Vista refuses an installer that needs elevation to every start but the
        // shell's. The explanation's run starts nothing, so Windows never refuses
        // it: its line says what the launcher does when Windows does.
        // Any other refusal is told, and nothing more is tried.
        {"installer refused as a command line for another reason",
         [](FakeWindows& w) {
             w.versionAnswers = {{156, {6, 0, 6002}}};
             w.winExecResult = 2;
         },
         Outcome::InstallerCommandLineRefused, "Installer:", "D:\\Pictavera\\Setup.exe, " + kCommandLineWords,
         kInstaller},
        {"installer refused for want of elevation",
         [](FakeWindows& w) {
             w.versionAnswers = {{156, {6, 0, 6002}}};
             w.winExecResult = 2;
             w.startRefusal = ERROR_ELEVATION_REQUIRED;
         },
         Outcome::InstallerConsentAsked, "Installer:", "D:\\Pictavera\\Setup.exe, " + kCommandLineWords, kInstaller,
         2},
        {"installer refused for want of elevation through the wide services",
         [](FakeWindows& w) {
             w.modulePathWide = kOwnPathNotInCodePage;
             w.versionAnswers = {{156, {6, 0, 6002}}};
             w.createProcessFails = true;
             w.startRefusal = ERROR_ELEVATION_REQUIRED;
         },
         Outcome::InstallerConsentAsked, "Installer:", kShownInstaller + ", " + kCommandLineWords, kWideInstaller, 2},
        {"installer from a cut own path", [](FakeWindows& w) { w.modulePath = kCutPath; },
         Outcome::InstallerFolderUnknown, "Reason:",
         "the launcher's own path gave no folder to look for it in (see the launcher's path above)", ""},
        {"installer from an own path not given as Windows holds it",
         [](FakeWindows& w) {
             w.failingService = "GetModuleFileNameW";
             w.failingOccurrence = -1;
         },
         Outcome::InstallerFolderUnknown, "Installer:",
         "not started: the launcher's own path gave no folder to look for it in (see the launcher's path above)",
         ""},
        // Windows' answer to a start through the shell is read: a copy it will not
        // run gives way to the next entry, the installer is told as refused.
        {"registered copy Windows will not run",
         BadEntry([](FakeWindows& w, FakeKey&) { w.AddExecutable(kBad, PackVersion(2, 0, 24, 0)).runs = false; }),
         Outcome::EntryRefused, "  Verdict:",
         "passed over: its product version 2.0.24.0 is accepted, but Windows refused to start it (not a program for "
         "this Windows, code 193, answer 11); the scan goes on",
         kApp, 2},
        {"registered copy the user declines to let start",
         [](FakeWindows& w) {
             Qualifying(w);
             w.shellExecuteResult = 5;
             w.shellRefusal = ERROR_CANCELLED;
         },
         Outcome::EntryDeclined, "Would start:", kApp, kApp},
        {"installer the shell refuses", [](FakeWindows& w) { w.shellExecuteResult = 2; },
         Outcome::InstallerShellRefused, "Would start:", kInstaller, kInstaller},
        {"installer built for another processor",
         [](FakeWindows& w) { w.files["D:\\Pictavera\\Setup.exe"].runs = false; },
         Outcome::InstallerShellRefused, "Installer:",
         std::string(kInstaller) +
             ", refused by Windows through the shell (not a program for this Windows, code 193, answer 11)",
         kInstaller},
        {"installer the user declines to let start",
         [](FakeWindows& w) {
             w.shellExecuteResult = 5;
             w.shellRefusal = ERROR_CANCELLED;
         },
         Outcome::InstallerDeclined, "Would start:", kInstaller, kInstaller},
        {"installer path too long", [](FakeWindows& w) { w.modulePath = "D:\\" + std::string(240, 'a') + "\\l.exe"; },
         Outcome::InstallerPathTooLong, "Reason:", "the installer's path would not fit 259 bytes", ""},
    };
    return cases;
}

void KeepFinding(void* findings, const Finding& finding)
{
    static_cast<std::vector<Finding>*>(findings)->push_back(finding);
}

bool IsAboutAnEntry(Outcome outcome)
{
    const Subject subject = WordsFor(outcome).subject;
    return subject == Subject::AppNameForm || subject == Subject::EntryVerdict;
}

TEST(OutcomeCases, TheLauncherTellsItsOutcomeAndStartsWhatItSays)
{
    for (const OutcomeCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        windows.LayOutDisc(DiscContents::Whole);
        std::vector<Finding> findings;
        const RunReport report = {&KeepFinding, &findings};
        EXPECT_EQ(0, RunLauncher(windows.Services(), windows.Module(), &report));
        const bool told = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.outcome == c.outcome && (!IsAboutAnEntry(c.outcome) || f.entryIndex == 0);
        });
        EXPECT_TRUE(told);
        if (c.started.empty()) {
            EXPECT_TRUE(windows.starts.empty());
        } else {
            // The last start is the one the run ends with: a second follows only
            // a refusal.
            ASSERT_EQ(c.requests, windows.starts.size());
            std::string program = windows.starts.back().file;
            if (program.size() >= 2 && program.front() == '"') {
                program = program.substr(1, program.size() - 2);
            }
            EXPECT_EQ(c.started, program);
        }
        ExpectTidy(windows);
    }
}

TEST(OutcomeCases, TheExplanationPutsTheOutcomeIntoItsSentence)
{
    for (const OutcomeCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        const std::string text = Explain(windows);
        EXPECT_EQ(c.sentence, ValueOf(text, c.label)) << text;
    }
}

TEST(OutcomeCases, EveryOutcomeHasARow)
{
    std::set<Outcome> covered;
    for (const OutcomeCase& c : Cases()) {
        covered.insert(c.outcome);
    }
    for (int i = 0; i < kOutcomeCount; ++i) {
        EXPECT_EQ(1u, covered.count(static_cast<Outcome>(i)))
            << "no row for outcome " << i << ": " << WordsFor(static_cast<Outcome>(i)).sentence;
    }
}

// What a finding carries besides its outcome. A field its subject does not
// carry is zero: the report's promise, which the explanation relies on.
enum class Field { Code, LastError, Path, EntryIndex, Version, Context };

TEST(OutcomeCases, AFindingCarriesNothingItsSubjectDoesNot)
{
    const std::map<Subject, std::set<Field>> carried = {
        {Subject::OwnPath, {Field::Path, Field::Context}},
        {Subject::ApplicationKey, {Field::Code}},
        {Subject::AppNameForm, {Field::Path, Field::EntryIndex}},
        {Subject::EntryVerdict, {Field::Code, Field::LastError, Field::EntryIndex, Field::Version}},
        {Subject::ScanEnd, {Field::Code, Field::EntryIndex}},
        {Subject::WindowsVersion, {Field::Version}},
        {Subject::Installer, {Field::Code, Field::LastError}},
    };
    for (const OutcomeCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        c.setup(windows);
        std::vector<Finding> findings;
        const RunReport report = {&KeepFinding, &findings};
        RunLauncher(windows.Services(), windows.Module(), &report);
        for (const Finding& f : findings) {
            const Subject subject = WordsFor(f.outcome).subject;
            const std::set<Field>& may = carried.at(subject);
            SCOPED_TRACE(WordsFor(f.outcome).sentence);
            const bool hasVersion =
                std::any_of(std::begin(f.version), std::end(f.version), [](DWORD n) { return n != 0; });
            EXPECT_TRUE(may.count(Field::Code) == 1 || f.code == 0);
            EXPECT_TRUE(may.count(Field::LastError) == 1 || f.lastError == 0);
            EXPECT_TRUE(may.count(Field::Path) == 1 || (f.path.ansi == nullptr && f.path.wide == nullptr));
            EXPECT_TRUE(may.count(Field::EntryIndex) == 1 || f.entryIndex == 0);
            EXPECT_TRUE(may.count(Field::Version) == 1 || !hasVersion);
            EXPECT_EQ(subject == Subject::OwnPath, f.context != nullptr);
            EXPECT_EQ(subject == Subject::OwnPath, f.leadBytes != nullptr);
        }
    }
}

}  // namespace

namespace {

// Every mark a sentence holds is one the text fills in for its subject.
TEST(OutcomeCases, EverySentenceQuotesOnlyWhatItsSubjectGives)
{
    const std::set<std::string> everywhere = {"{page}"};
    const std::map<Subject, std::set<std::string>> given = {
        {Subject::OwnPath, {"{path}"}},
        {Subject::ApplicationKey, {"{answer}"}},
        {Subject::AppNameForm, {"{path}"}},
        {Subject::EntryVerdict, {"{answer}", "{version}", "{accepted}"}},
        {Subject::ScanEnd, {"{answer}", "{index}"}},
        {Subject::WindowsVersion, {"{version}", "{accepted}"}},
        {Subject::Installer, {"{answer}"}},
    };
    for (int i = 0; i < kOutcomeCount; ++i) {
        const OutcomeWords& words = WordsFor(static_cast<Outcome>(i));
        EXPECT_EQ(i, static_cast<int>(words.outcome));
        const std::string sentence = words.sentence;
        for (std::size_t at = sentence.find('{'); at != std::string::npos; at = sentence.find('{', at + 1)) {
            const std::string mark = sentence.substr(at, sentence.find('}', at) + 1 - at);
            EXPECT_TRUE(everywhere.count(mark) == 1 || given.at(words.subject).count(mark) == 1)
                << "outcome " << i << " quotes " << mark << ": " << sentence;
        }
    }
}

}  // namespace
