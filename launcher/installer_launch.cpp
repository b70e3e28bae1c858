#include "launcher/installer_launch.h"

#include "launcher/compose_path.h"
#include "launcher/os_version.h"
#include "launcher/path_services.h"

#include <cstring>

namespace {

constexpr char kInstallerFolderName[] = "Pictavera";
constexpr char kInstallerBaseName[] = "Setup";
constexpr char kInstallerExtension[] = ".exe";
// The same, joined as Windows holds paths, for the wide route.
constexpr WCHAR kWideInstallerFolder[] = L"Pictavera\\";
constexpr WCHAR kWideInstallerFile[] = L"Setup.exe";

}  // namespace

bool QuoteCommandLine(char* target, std::size_t capacity, const char* path)
{
    const bool hasBlank = std::strpbrk(path, " \t") != nullptr;
    const std::size_t length = std::strlen(path);
    const std::size_t quotes = hasBlank ? 2 : 0;
    target[0] = '\0';
    if (length + quotes + 1 > capacity) {
        return false;
    }
    if (hasBlank) {
        target[0] = '"';
        target[length + 1] = '"';
    }
    std::memcpy(target + quotes / 2, path, length);
    target[length + quotes] = '\0';
    return true;
}

namespace {

// After a command-line start Windows refused: Vista refuses a program that
// needs elevation (an installer without a manifest saying otherwise) to every
// start but the shell's, which asks the user for consent. So that refusal alone
// is met with one start through the shell, of the path alone as the command
// line had it; any other refusal stands. `answer` gets Windows' reason.
Outcome AfterRefusedCommandLine(const WindowsServices& os, const FilePath& installerPath, DWORD& answer)
{
    answer = os.GetLastError();
    if (answer != static_cast<DWORD>(ERROR_ELEVATION_REQUIRED)) {
        return Outcome::InstallerCommandLineRefused;
    }
    ShellStart(os, installerPath, nullptr, FilePath{nullptr, nullptr});
    return Outcome::InstallerConsentAsked;
}

// The installer beside a launcher whose path no ANSI form names, started
// through the wide services the way the ANSI start would have been.
Outcome StartInstallerWide(const WindowsServices& os, const LaunchContext& context, bool shellLaunch, DWORD& answer)
{
    WidePathBuffer installerFolder = {};
    WidePathBuffer installerPath = {};
    if (!AppendWide(installerFolder, kPathBufferSize, context.wideFolder) ||
        !AppendWide(installerFolder, kPathBufferSize, kWideInstallerFolder) ||
        !AppendWide(installerPath, kPathBufferSize, installerFolder) ||
        !AppendWide(installerPath, kPathBufferSize, kWideInstallerFile)) {
        return Outcome::InstallerPathTooLong;
    }
    if (shellLaunch) {
        ShellStart(os, WidePath(installerPath), context.commandParameters, WidePath(installerFolder));
        return Outcome::InstallerStartedThroughShell;
    }
    // As WinExec starts a command line: the path alone, in quotes, shown
    // normally, in the launcher's current folder, without waiting for it.
    WCHAR commandLine[kPathBufferSize + 2] = L"\"";
    AppendWide(commandLine, sizeof commandLine / sizeof(WCHAR), installerPath);
    AppendWide(commandLine, sizeof commandLine / sizeof(WCHAR), L"\"");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(SW_SHOWNORMAL);
    PROCESS_INFORMATION process = {};
    if (os.CreateProcessW(nullptr, commandLine, nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process) != 0) {
        os.CloseHandle(process.hThread);
        os.CloseHandle(process.hProcess);
        return Outcome::InstallerStartedAsCommandLine;
    }
    return AfterRefusedCommandLine(os, WidePath(installerPath), answer);
}

// Starts the installer as LaunchInstaller says, and returns how, or why not,
// with Windows' answer to a refused start in `answer`.
Outcome StartInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                       const RunReport* report, DWORD& answer)
{
    if (context.ownPathCut || context.ownPathForm == PathForm::None) {
        return context.ownPathCut ? Outcome::InstallerOwnPathCut : Outcome::InstallerNoExactOwnPath;
    }
    OsVersion version = {0, 0, 0};
    Outcome gate = Outcome::WindowsVersionUnknown;
    if (ReadOsVersion(os, version) == 1) {
        gate = NeedsShellLaunch(version) ? Outcome::ShellGateAccepts : Outcome::ShellGateRejects;
    }
    const DWORD numbers[] = {version.major, version.minor, version.build};
    Tell(report, gate, 0, 0, nullptr, numbers);
    const bool shellLaunch = gate == Outcome::ShellGateAccepts;
    if (context.ownPathForm == PathForm::Wide) {
        return StartInstallerWide(os, context, shellLaunch, answer);
    }

    PathBuffer installerPath = {};
    PathBuffer installerFolder = {};
    if (!AppendString(context.folder, sizeof context.folder, kInstallerFolderName) ||
        !ComposePath(leadBytes, installerPath, context.drive, context.folder, kInstallerBaseName,
                     kInstallerExtension)) {
        return Outcome::InstallerPathTooLong;
    }

    if (shellLaunch) {
        if (!ComposePath(leadBytes, installerFolder, context.drive, context.folder, nullptr, nullptr)) {
            return Outcome::InstallerFolderTooLong;
        }
        ShellStart(os, AnsiPath(installerPath), context.commandParameters, AnsiPath(installerFolder));
        return Outcome::InstallerStartedThroughShell;
    }

    // Two more bytes for the quotes around a path with a blank.
    char commandLine[kPathBufferSize + 2] = {};
    // An empty command line must never reach WinExec.
    if (!QuoteCommandLine(commandLine, sizeof commandLine, installerPath)) {
        return Outcome::InstallerCommandLineTooLong;
    }
    // WinExec answers 31 or less when Windows refused the start.
    if (os.WinExec(commandLine, SW_SHOWNORMAL) > 31) {
        return Outcome::InstallerStartedAsCommandLine;
    }
    return AfterRefusedCommandLine(os, AnsiPath(installerPath), answer);
}

}  // namespace

void LaunchInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                     const RunReport* report)
{
    DWORD answer = 0;
    const Outcome outcome = StartInstaller(os, leadBytes, context, report, answer);
    Tell(report, outcome, answer);
}
