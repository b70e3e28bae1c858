// Fuzzes whole runs of the launcher against the in-memory Windows, with the
// input deciding everything the launcher reads: its own path (as ANSI bytes,
// or as Windows holds it, with or without a short path), the code page,
// the version answers, the install entries (names, value types and bytes of
// any length), the files they name (attributes, version resources, damaged
// ones included, known by their ANSI path or as Windows holds it), the results
// of the start requests and one failing call. Whatever the input, the run
// returns 0, makes one start request at most (two only when Windows refused a
// command line for want of elevation), closes every key, process handle and
// block, and what it tells its report agrees with what it did: one verdict per
// entry visited, a start told exactly when one is made, through the wide
// services exactly where the report says the path was used as Windows holds it.
// AddressSanitizer watches every read and write.
#include "launcher/run_launcher.h"
#include "tests/support/fake_windows.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kCodePages[] = {932, 936, 949, 950, 1361, 1252, 20932, 437, 65001};
constexpr DWORD kValueTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_NONE};
constexpr DWORD kRefusals[] = {ERROR_ELEVATION_REQUIRED, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_CANCELLED};
constexpr VersionResource kResources[] = {VersionResource::None,
                                          VersionResource::Valid,
                                          VersionResource::Unreadable,
                                          VersionResource::NoRootRecord,
                                          VersionResource::RootRunsPastBlockEnd,
                                          VersionResource::ShortRootLength,
                                          VersionResource::RootOutsideBlock,
                                          VersionResource::RootPastBlock,
                                          VersionResource::RootBeforeBlock};

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Wide text of any 16-bit units, surrogates and terminators among them.
std::wstring ConsumeWide(FuzzedDataProvider& input, std::size_t longest)
{
    std::wstring text;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, longest);
    for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
        text += static_cast<wchar_t>(input.ConsumeIntegral<std::uint16_t>());
    }
    return text;
}

// A short path for `path`, sometimes, of any content.
void MaybeShortPath(FuzzedDataProvider& input, FakeWindows& windows, const std::wstring& path)
{
    if (input.ConsumeBool()) {
        windows.shortPaths[path] = ConsumeWide(input, 300);
    }
}

void BuildSystem(FuzzedDataProvider& input, FakeWindows& windows)
{
    windows.modulePath = input.ConsumeRandomLengthString(400);
    if (input.ConsumeBool()) {
        windows.modulePathWide = ConsumeWide(input, 300);
        MaybeShortPath(input, windows, windows.modulePathWide);
        if (input.ConsumeBool()) {
            // The installer beside it, as Windows holds its path.
            const std::wstring& own = windows.modulePathWide;
            const std::size_t folderEnd = own.find_last_of(L"\\/");
            const std::wstring folder = folderEnd == std::wstring::npos ? L"" : own.substr(0, folderEnd + 1);
            windows.wideFiles[folder + L"Pictavera\\Setup.exe"].attributes = input.ConsumeIntegral<DWORD>();
        }
    }
    windows.cutsPathLikeWindowsXp = input.ConsumeBool();
    windows.ansiCodePage = input.PickValueInArray(kCodePages);
    windows.versionAnswers.clear();
    for (DWORD size : {156u, 148u}) {
        if (input.ConsumeBool()) {
            windows.versionAnswers[size] = {input.ConsumeIntegral<DWORD>(), input.ConsumeIntegral<DWORD>(),
                                            input.ConsumeIntegral<DWORD>()};
        }
    }
    windows.shellExecuteResult = input.ConsumeIntegralInRange<std::uintptr_t>(0, 64);
    windows.winExecResult = input.ConsumeIntegralInRange<UINT>(0, 64);
    windows.createProcessFails = input.ConsumeBool();
    windows.startRefusal = input.PickValueInArray(kRefusals);
    windows.shellRefusal = input.PickValueInArray(kRefusals);

    if (input.ConsumeBool()) {
        FakeKey& application = windows.Key("SOFTWARE\\Velmora\\Pictavera");
        application.openFails = input.ConsumeIntegralInRange(0, 15) == 0;
        application.enumerationFailsAt = input.ConsumeIntegralInRange<long>(-1, 8);
        const int entries = input.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < entries; ++i) {
            FakeKey& entry = windows.Key("SOFTWARE\\Velmora\\Pictavera");
            entry.subkeys.push_back({input.ConsumeRandomLengthString(300), FakeKey{}});
            FakeKey& added = entry.subkeys.back().second;
            added.openFails = input.ConsumeIntegralInRange(0, 7) == 0;
            added.queryFails = input.ConsumeIntegralInRange(0, 7) == 0;
            const std::string value = input.ConsumeRandomLengthString(600);
            const std::wstring held = input.ConsumeBool() ? ConsumeWide(input, 300) : std::wstring();
            MaybeShortPath(input, windows, held.substr(0, held.find(L'\0')));
            added.values[input.ConsumeBool() ? "AppName" : "Other"] = {input.PickValueInArray(kValueTypes), value,
                                                                       held};
            if (input.ConsumeBool()) {
                // A file at the path the value names, as the launcher would read it
                // through the ANSI services, or as Windows holds it.
                FakeFile& file = input.ConsumeBool() ? windows.wideFiles[held.substr(0, held.find(L'\0'))]
                                                     : windows.files[value.substr(0, value.find('\0'))];
                file.attributes = input.ConsumeIntegral<DWORD>();
                file.resource = input.PickValueInArray(kResources);
                file.productVersionMS = input.ConsumeIntegral<DWORD>();
                file.productVersionLS = input.ConsumeIntegral<DWORD>();
                file.fileVersionMS = input.ConsumeIntegral<DWORD>();
                file.fileVersionLS = input.ConsumeIntegral<DWORD>();
                file.runs = input.ConsumeIntegralInRange(0, 3) != 0;
            }
        }
    }
    windows.failingCall = input.ConsumeIntegralInRange<long>(-1, 90);
}

bool Between(Outcome outcome, Outcome first, Outcome last)
{
    return outcome >= first && outcome <= last;
}

void Keep(void* findings, const Finding& finding)
{
    static_cast<std::vector<Finding>*>(findings)->push_back(finding);
}

int Count(const std::vector<Finding>& findings, Outcome first, Outcome last)
{
    int count = 0;
    for (const Finding& finding : findings) {
        count += Between(finding.outcome, first, last) ? 1 : 0;
    }
    return count;
}

bool Told(const std::vector<Finding>& findings, Outcome outcome)
{
    return Count(findings, outcome, outcome) > 0;
}

// Start requests the installer's outcome tells of: the retry through the
// shell after a command line refused for elevation is the second.
int InstallerStarts(const std::vector<Finding>& findings)
{
    if (Count(findings, Outcome::InstallerStartedThroughShell, Outcome::InstallerCommandLineRefused) == 0) {
        return 0;
    }
    const bool throughShell = Told(findings, Outcome::ShellGateAccepts);
    const bool retried =
        Told(findings, Outcome::InstallerConsentAsked) ||
        (!throughShell && Count(findings, Outcome::InstallerShellRefused, Outcome::InstallerDeclined) > 0);
    return retried ? 2 : 1;
}

// The report names one way the run went, and a start exactly where one was
// made, through the services of the form the report says the path was used in.
void CheckReport(const std::vector<Finding>& findings, const FakeWindows& windows)
{
    Check(Count(findings, Outcome::OwnPathNone, Outcome::OwnPathWide) == 1);
    Check(Count(findings, Outcome::ApplicationKeyOpened, Outcome::ApplicationKeyUnopened) == 1);
    // A copy started, or declined by the user, ends the run: no installer follows.
    const int ended = Count(findings, Outcome::EntryStarted, Outcome::EntryStarted) +
                      Count(findings, Outcome::EntryDeclined, Outcome::EntryDeclined);
    const int scanEnds = Count(findings, Outcome::EnumerationEnded, Outcome::EnumerationEnded);
    const int installer = Count(findings, Outcome::InstallerFolderUnknown, Outcome::InstallerCommandLineRefused);
    Check(ended <= 1 && scanEnds <= 1 && ended + installer == 1 && ended + scanEnds <= 1);
    // Every entry visited gets one verdict, in the order of the enumeration;
    // each start requested for one goes through the shell in the form told.
    DWORD next = 0;
    std::size_t starts = 0;
    Outcome lastForm = Outcome::None;
    for (const Finding& finding : findings) {
        if (Between(finding.outcome, Outcome::AppNameAsStored, Outcome::AppNameWide)) {
            lastForm = finding.outcome;
        }
        if (Between(finding.outcome, Outcome::EntryNameEmpty, Outcome::EntryDeclined)) {
            Check(finding.entryIndex == next++);
            if (Between(finding.outcome, Outcome::EntryStarted, Outcome::EntryDeclined)) {
                Check(starts < windows.starts.size() && windows.starts[starts].service == StartRequest::Service::Shell);
                Check(windows.starts[starts].wide == (lastForm == Outcome::AppNameWide));
                ++starts;
            }
            lastForm = Outcome::None;
        }
        if (finding.outcome == Outcome::EnumerationEnded) {
            Check(finding.entryIndex == next);
        }
    }
    const int installerStarts = InstallerStarts(findings);
    Check(windows.starts.size() == starts + static_cast<std::size_t>(installerStarts));
    if (installerStarts > 0) {
        const bool wide = Told(findings, Outcome::OwnPathWide);
        const StartRequest& first = windows.starts[starts];
        const bool throughShell = Told(findings, Outcome::ShellGateAccepts);
        const StartRequest::Service commandLine =
            wide ? StartRequest::Service::Process : StartRequest::Service::CommandLine;
        Check(first.service == (throughShell ? StartRequest::Service::Shell : commandLine));
        for (std::size_t i = starts; i < windows.starts.size(); ++i) {
            Check(windows.starts[i].wide == wide);
        }
        // The second start, through the shell, only after Windows asked for elevation.
        Check(installerStarts == 1 || (windows.starts[starts + 1].service == StartRequest::Service::Shell &&
                                       windows.startRefusal == static_cast<DWORD>(ERROR_ELEVATION_REQUIRED)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FakeWindows windows;
    BuildSystem(input, windows);
    std::vector<Finding> findings;
    const RunReport report = {&Keep, &findings};
    Check(RunLauncher(windows.Services(), windows.Module(), &report) == 0);
    CheckReport(findings, windows);
    Check(windows.openKeys == 0 && windows.badCloses == 0 && windows.mostOpenKeys <= 2);
    Check(windows.liveBlocks == 0 && windows.badFrees == 0);
    Check(windows.openProcessHandles == 0 && windows.badHandleCloses == 0);
    for (const StartRequest& start : windows.starts) {
        // A wide start's strings are logged in UTF-8: counted in units as Windows holds them.
        const std::size_t file = start.wide ? WideOfUtf8(start.file).size() : start.file.size();
        const std::size_t parameters = start.wide ? WideOfUtf8(start.parameters).size() : start.parameters.size();
        Check(file < MAX_PATH + 2 && parameters < MAX_PATH);
    }
    return 0;
}
