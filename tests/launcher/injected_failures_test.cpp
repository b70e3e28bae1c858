// Every Windows call a whole run makes is made to fail, one at a time, in
// several starting situations. A failed call must leave the run exactly where
// the matching condition of the system would: a failed attribute query where
// the file is missing, a failed entry open where the entry cannot be opened,
// and so on. So each injected run is compared with a run, without injection,
// of the situation changed to that condition. Whatever fails, the run makes at
// most one start request, closes every key, releases the version block and
// returns 0.
#include "launcher/run_launcher.h"

#include "tests/support/expect_tidy.h"
#include "tests/support/fake_code_pages.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>

namespace {

// setUp runs on a fresh FakeWindows three times for each injected call (the plain run, the
// injected run and the matching run), so it must build the same state every time and touch nothing
// but the fake it is given.
struct Situation {
    const char* name;
    std::function<void(FakeWindows&)> setUp;
};

// Looks the entry up by name among the subkeys of the application key and returns a pointer into
// that map, or null when no subkey has that name.
FakeKey* Entry(FakeWindows& windows, const std::string& name)
{
    for (auto& [entryName, entry] : windows.Key(kApplicationKeyPath).subkeys) {
        if (entryName == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Changes the situation so that, without any injection, the call `service`
// about `subject` fails as the injected one did.
void ApplyMatchingCondition(FakeWindows& windows, const std::string& service, const std::string& subject)
{
    // Clearing both forms leaves the run with no module path at all, as a failed query would.
    if (service == "GetModuleFileNameA") {
        windows.modulePath.clear();
        windows.modulePathWide.clear();
    } else if (service == "GetModuleFileNameW") {
        // As for a path too long even as Windows holds it, on the same drive.
        windows.modulePathWide = windows.ModulePathWide() + std::wstring(300, L'x');
    } else if (service == "WideCharToMultiByte" || service == "MultiByteToWideChar") {
        // Named after the text written, or read back: the code page cannot write
        // it, and a file there is known by its path as Windows holds it.
        const std::wstring text = WideOfUtf8(subject);
        // A file the run found by the converted path is copied under the wide path, so the wide
        // attribute and version queries the run falls back to still find it.
        if (const FakeFile* file = windows.FindWide(text)) {
            windows.wideFiles[text] = *file;
        }
        // Marking the text unwritable makes the conversion fail without injection.
        windows.unwritable.insert(text);
    } else if (service == "GetShortPathNameW") {
        // With no short path recorded, the fake answers with the path itself. As ChoosePathForm's
        // tests show, that path is not exact, so the run ends with the Wide form, just as after a
        // failed call.
        windows.shortPaths.erase(WideOfUtf8(subject));
    } else if (service == "GetCPInfo") {
        // Without the ANSI code page's entry, GetCPInfo refuses the query as the injected failure
        // did.
        windows.codePages.erase(windows.ansiCodePage);
    } else if (service == "GetVersionExA") {
        // The subject is the decimal key under which versionAnswers holds the answer, as 156 and
        // 148 in the situations; erasing it leaves that request unanswered.
        windows.versionAnswers.erase(static_cast<DWORD>(std::stoul(subject)));
    } else if (service == "RegOpenKeyExA") {
        // A subject naming no entry means the application key itself was being opened, so that key
        // fails to open instead.
        FakeKey* entry = Entry(windows, subject);
        (entry != nullptr ? *entry : windows.Key(kApplicationKeyPath)).openFails = true;
    } else if (service == "RegEnumKeyExA") {
        // The subject is the index of the enumeration step that failed, so enumeration stops at
        // that same step.
        windows.Key(kApplicationKeyPath).enumerationFailsAt = std::stol(subject);
    } else if (service == "RegQueryValueExA" || service == "RegQueryValueExW") {
        // The subject names the entry whose value was queried.
        Entry(windows, subject)->queryFails = true;
    } else if (service == "GetFileAttributesA") {
        // Erasing the file answers the attribute query as for a missing file; the wide form below
        // does the same for a path had as Windows holds it.
        windows.files.erase(subject);
    } else if (service == "GetFileAttributesW") {
        windows.wideFiles.erase(WideOfUtf8(subject));
    } else if (service == "GetFileVersionInfoSizeA" || service == "GetFileVersionInfoA" ||
               service == "GetProcessHeap" || service == "HeapAlloc" || service == "VerQueryValueA" ||
               service == "GetFileVersionInfoSizeW" || service == "GetFileVersionInfoW" ||
               service == "VerQueryValueW") {
        // Named after the file by the path the version is read from, in either form.
        auto wide = windows.wideFiles.find(WideOfUtf8(subject));
        (wide != windows.wideFiles.end() ? wide->second : windows.files[subject]).resource = VersionResource::None;
    } else if (service == "ShellExecuteA" || service == "ShellExecuteW") {
        // The file is refused by the shell in both the ANSI and the wide form.
        windows.refusedByShell.insert(subject);
    } else if (service == "WinExec") {
        // WinExec answers of 31 and below are refusals (see the StartAnswer test), so 0 refuses
        // the start.
        windows.winExecResult = 0;
    } else if (service == "CreateProcessW") {
        windows.createProcessFails = true;
    } else if (service == "HeapFree" || service == "RegCloseKey" || service == "CloseHandle") {
        // Nothing follows from these results.
    } else {
        // Any service missing from the branches above fails the test here, so a service added to
        // the record needs its own matching condition.
        ADD_FAILURE() << "no matching condition for a failing " << service;
    }
}

// Starts must match one for one and in the same order; a difference in any field, including
// whether parameters or a directory were given at all, counts as a different run.
bool SameStarts(const std::vector<StartRequest>& a, const std::vector<StartRequest>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].service != b[i].service || a[i].wide != b[i].wide || a[i].file != b[i].file ||
            a[i].parameters != b[i].parameters || a[i].parametersGiven != b[i].parametersGiven ||
            a[i].directory != b[i].directory || a[i].directoryGiven != b[i].directoryGiven ||
            a[i].showCommand != b[i].showCommand) {
            return false;
        }
    }
    return true;
}

// Renders the starts for a failure message, with "nothing" for a run that made no start.
std::string Describe(const std::vector<StartRequest>& starts)
{
    std::string text;
    for (const StartRequest& s : starts) {
        const char* service = s.service == StartRequest::Service::Shell         ? "shell "
                              : s.service == StartRequest::Service::CommandLine ? "command line "
                                                                                : "process ";
        text += (s.wide ? "wide " : "") + std::string(service) + s.file + " [" + s.parameters + "] in [" + s.directory +
                "]; ";
    }
    return text.empty() ? "nothing" : text;
}

// Registers the entry and puts a versioned executable at its path, so the entry can pass the file
// and version checks.
void AddApp(FakeWindows& windows, const std::string& entry, const std::string& path, PackedVersion version)
{
    windows.AddInstallEntry(entry, path);
    windows.AddExecutable(path, version);
}

const Situation kSituations[] = {
    {"nothing installed, Windows 7", [](FakeWindows&) {}},
    {"nothing installed, Windows XP",
     [](FakeWindows& w) {
         // Both version requests, keyed 156 and 148, answer Windows XP 5.1.2600.
         w.versionAnswers = {{156, {5, 1, 2600}}, {148, {5, 1, 2600}}};
     }},
    {"extended version record refused",
     [](FakeWindows& w) {
         // Only the 148 request is answered, so the extended request keyed 156 is refused and the
         // run must manage with the other answer.
         w.versionAnswers = {{148, {6, 1, 7601}}};
     }},
    {"empty application key", [](FakeWindows& w) { w.Key(kApplicationKeyPath); }},
    {"one qualifying entry", [](FakeWindows& w) { AddApp(w, "{A}", "C:\\a\\app.exe", PackVersion(2, 0, 24, 0)); }},
    {"entries passed over for different reasons, then a qualifying one",
     [](FakeWindows& w) {
         w.AddInstallEntry("1-missing", "C:\\missing\\app.exe");
         w.AddInstallEntry("2-folder", "C:\\folder");
         // The path exists but is a folder, so the attribute check alone rejects it.
         w.files["C:\\folder"].attributes = FILE_ATTRIBUTE_DIRECTORY;
         w.AddInstallEntry("3-text", "C:\\readme.txt");
         w.files["C:\\readme.txt"] = FakeFile{};
         AddApp(w, "4-old", "C:\\old\\app.exe", PackVersion(1, 5, 24, 503));
         AddApp(w, "5-damaged", "C:\\damaged\\app.exe", PackVersion(2, 0, 24, 0));
         w.files["C:\\damaged\\app.exe"].resource = VersionResource::RootRunsPastBlockEnd;
         AddApp(w, "6-good", "C:\\good\\app.exe", PackVersion(1, 5, 24, 504));
         AddApp(w, "7-later", "C:\\later\\app.exe", PackVersion(2, 0, 24, 0));
     }},
    {"rejected entries only, Windows XP, launcher in a folder with a blank",
     [](FakeWindows& w) {
         // The blank in the launcher's folder makes QuoteCommandLine put quotes round the path.
         w.modulePath = "E:\\my disc\\start.exe";
         w.versionAnswers = {{156, {5, 1, 2600}}};
         AddApp(w, "a", "C:\\a\\app.exe", PackVersion(2, 0, 25, 0));
         AddApp(w, "b", "C:\\b\\app.exe", PackVersion(0, 5, 24, 504));
     }},
    {"launcher and installed copies at paths the code page cannot write",
     [](FakeWindows& w) {
         w.modulePathWide = L"D:\\Účty\\launcher.exe";
         w.shortPaths[w.modulePathWide] = L"D:\\UCTY~1\\LAUNCHER.EXE";
         w.AddInstallEntryWide("1-no-short-path", L"C:\\Česky\\app.exe");
         // Only the look-alike path holds a file, so a run that fell back to a look-alike would
         // wrongly find a qualifying copy here.
         w.AddExecutable("C:\\Cesky\\app.exe", PackVersion(2, 0, 24, 0));  // the look-alike
         w.AddInstallEntryWide("2-short-path", L"C:\\Účty\\app.exe");
         w.shortPaths[L"C:\\Účty\\app.exe"] = L"C:\\UCTY~1\\APP.EXE";
         // The copy exists only under its short path, so it can be reached only through
         // GetShortPathNameW.
         w.AddExecutable("C:\\UCTY~1\\APP.EXE", PackVersion(1, 5, 24, 504));
     }},
    {"launcher at a path the code page cannot write, nothing installed, Windows XP",
     [](FakeWindows& w) {
         w.versionAnswers = {{156, {5, 1, 2600}}, {148, {5, 1, 2600}}};
         w.modulePathWide = L"E:\\Česky disk\\start.exe";
         w.shortPaths[w.modulePathWide] = L"E:\\ESKYDI~1\\START.EXE";
     }},
    {"double-byte code page from GetCPInfo",
     [](FakeWindows& w) {
         // A code page outside the single-byte set, whose lead bytes come from GetCPInfo, with a
         // module path that holds a double-byte character.
         w.ansiCodePage = 20932;
         w.modulePath = "D:\\\xA4\xA2\\launcher.exe";
     }},
    // Short names switched off: the launcher and the copies are had as Windows holds them.
    {"installed copies on a volume without short names, the first rejected",
     [](FakeWindows& w) {
         w.modulePathWide = L"D:\\Účty\\launcher.exe";
         w.AddInstallEntryWide("1-old", L"E:\\Česky\\old.exe");
         // These copies exist only under wide paths with no short paths, so they can be reached
         // only in the Wide form.
         FakeFile& old = w.wideFiles[L"E:\\Česky\\old.exe"];
         old.resource = VersionResource::Valid;
         old.productVersionMS = PackVersion(1, 5, 24, 503).ms;
         old.productVersionLS = PackVersion(1, 5, 24, 503).ls;
         w.AddInstallEntryWide("2-good", L"E:\\Česky\\app.exe");
         FakeFile& good = w.wideFiles[L"E:\\Česky\\app.exe"];
         good.resource = VersionResource::Valid;
         good.productVersionMS = PackVersion(2, 0, 24, 0).ms;
         good.productVersionLS = PackVersion(2, 0, 24, 0).ls;
     }},
    {"launcher on a volume without short names, nothing installed, Windows XP",
     [](FakeWindows& w) {
         w.versionAnswers = {{156, {5, 1, 2600}}};
         w.modulePathWide = L"E:\\Česky disk\\start.exe";
     }},
    {"launcher on a volume without short names, Vista refusing the installer without consent",
     [](FakeWindows& w) {
         w.versionAnswers = {{156, {6, 0, 6002}}};
         w.modulePathWide = L"E:\\Česky disk\\start.exe";
         // CreateProcessW fails with ERROR_ELEVATION_REQUIRED, which the run may answer with one
         // more start (see the bound further on).
         w.createProcessFails = true;
         w.startRefusal = ERROR_ELEVATION_REQUIRED;
     }},
    {"Vista refusing the installer without consent",
     [](FakeWindows& w) {
         w.versionAnswers = {{156, {6, 0, 6002}}};
         // An answer of 11 is a refusal, and together with the elevation error it is read as a
         // refusal for want of consent.
         w.winExecResult = 11;
         w.startRefusal = ERROR_ELEVATION_REQUIRED;
     }},
};

// Every service of the record, so that a service the situations never call,
// and so never make fail, is noticed.
const char* const kServices[] = {
    "GetModuleFileNameA",
    "GetACP",
    "GetCPInfo",
    "GetVersionExA",
    "GetFileAttributesA",
    "WinExec",
    "GetProcessHeap",
    "HeapAlloc",
    "HeapFree",
    "GetModuleFileNameW",
    "GetShortPathNameW",
    "WideCharToMultiByte",
    "MultiByteToWideChar",
    "GetFileAttributesW",
    "CreateProcessW",
    "CloseHandle",
    "GetLastError",
    "RegOpenKeyExA",
    "RegEnumKeyExA",
    "RegQueryValueExA",
    "RegQueryValueExW",
    "RegCloseKey",
    "ShellExecuteA",
    "ShellExecuteW",
    "GetFileVersionInfoSizeA",
    "GetFileVersionInfoA",
    "VerQueryValueA",
    "GetFileVersionInfoSizeW",
    "GetFileVersionInfoW",
    "VerQueryValueW",
};
// Counting the record's members by dividing its size by the size of a pointer holds only while
// every member of WindowsServices is one pointer-sized service; the list must then name exactly as
// many services.
static_assert(sizeof kServices / sizeof kServices[0] == sizeof(WindowsServices) / sizeof(void*),
              "every service of the record is listed");

TEST(InjectedFailures, EveryCallFailingLeavesTheRunWhereTheMatchingConditionWould)
{
    int injectedRuns = 0;
    std::set<std::string> called;
    for (const Situation& situation : kSituations) {
        // calls and subjects are filled side by side, so subjects[i] names what calls[i] was
        // about.
        std::vector<std::string> calls;
        std::vector<std::string> subjects;
        {
            FakeWindows plain;
            situation.setUp(plain);
            plain.LayOutDisc(DiscContents::Whole);
            EXPECT_EQ(0, RunLauncher(plain.Services(), plain.Module())) << situation.name;
            ExpectTidy(plain);
            calls = plain.calls;
            subjects = plain.callSubjects;
        }
        called.insert(calls.begin(), calls.end());

        // Each index gets its own fresh run. This relies on the injected run making the same calls
        // as the plain run up to index i, which the ASSERT_EQ below checks.
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] == "GetACP" || calls[i] == "GetLastError") {
                continue;  // they have no way to fail
            }
            SCOPED_TRACE(std::string(situation.name) + ": call " + std::to_string(i) + " " + calls[i] + "(" +
                         subjects[i] + ") fails");
            std::vector<StartRequest> injectedStarts;
            {
                FakeWindows injected;
                situation.setUp(injected);
                injected.LayOutDisc(DiscContents::Whole);
                injected.failingCall = static_cast<long>(i);
                EXPECT_EQ(0, RunLauncher(injected.Services(), injected.Module()));
                // Makes sure the injected failure hit the same service the plain run made at that
                // index.
                ASSERT_EQ(calls[i], injected.calls.at(i));
                // One start more only after a refusal: of a registered copy (the
                // installer follows), or of a command line for want of elevation.
                const bool startRefused = calls[i] == "ShellExecuteA" || calls[i] == "ShellExecuteW" ||
                                          calls[i] == "WinExec" || calls[i] == "CreateProcessW";
                const bool elevation = injected.startRefusal == static_cast<DWORD>(ERROR_ELEVATION_REQUIRED);
                // The bound allows one start, one more after a refused start, and one more when
                // elevation was refused.
                EXPECT_LE(injected.starts.size(), 1u + (startRefused ? 1u : 0u) + (elevation ? 1u : 0u));
                ExpectTidy(injected);
                injectedStarts = injected.starts;
                ++injectedRuns;
            }
            // The same situation, without injection, changed to the condition that matches the
            // failed call.
            FakeWindows matching;
            situation.setUp(matching);
            matching.LayOutDisc(DiscContents::Whole);
            ApplyMatchingCondition(matching, calls[i], subjects[i]);
            EXPECT_EQ(0, RunLauncher(matching.Services(), matching.Module()));
            EXPECT_TRUE(SameStarts(matching.starts, injectedStarts))
                << "injected: " << Describe(injectedStarts) << "\nexpected: " << Describe(matching.starts);
        }
    }
    std::cout << "injected-failure runs: " << injectedRuns << "\n";
    // called is a set, so each count is 0 or 1: 0 means no situation reaches that service and its
    // failure is never tried.
    for (const char* service : kServices) {
        EXPECT_EQ(1u, called.count(service)) << service << " is called in no situation";
    }
}

}  // namespace
