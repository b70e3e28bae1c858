#include "launcher/installer_launch.h"

#include "launcher/compose_path.h"
#include "launcher/os_version.h"

namespace {

constexpr char kInstallerFolderName[] = "Pictavera";
constexpr char kInstallerBaseName[] = "Setup";
constexpr char kInstallerExtension[] = ".exe";
// The same, joined as Windows holds paths, for the wide route.
constexpr WCHAR kWideInstaller[] = L"Pictavera\\Setup.exe";
// What follows the installer's folder in its path: "Setup.exe".
constexpr std::size_t kInstallerFileLength = sizeof kInstallerBaseName - 1 + sizeof kInstallerExtension - 1;

// The installer's path beside the launcher and its folder, in the form the
// launcher's own path was had in: the ANSI pair, or the wide one.
struct InstallerPaths {
    PathBuffer path;
    PathBuffer folder;
    WidePathBuffer widePath;
    WidePathBuffer wideFolder;
};

// The folder of an installer path composed here: the path without "Setup.exe".
template <typename Unit>
void InstallerFolderOf(const Unit (&path)[kPathBufferSize], Unit (&folder)[kPathBufferSize])
{
    const std::size_t length = BoundedLength(path, kPathBufferSize) - kInstallerFileLength;
    for (std::size_t i = 0; i < length; ++i) {
        folder[i] = path[i];
    }
    folder[length] = 0;
}

// Composes the installer's path once, and its folder from it. Returns false
// when the path would not fit a path buffer.
bool ComposeInstallerPaths(const LeadByteSet& leadBytes, LaunchContext& context, InstallerPaths& paths)
{
    if (context.ownPath == Outcome::OwnPathWide) {
        if (!AppendText(paths.widePath, kPathBufferSize, context.wideFolder) ||
            !AppendText(paths.widePath, kPathBufferSize, kWideInstaller)) {
            return false;
        }
        InstallerFolderOf(paths.widePath, paths.wideFolder);
        return true;
    }
    if (!AppendText(context.folder, sizeof context.folder, kInstallerFolderName) ||
        !ComposePath(leadBytes, paths.path, context.drive, context.folder, kInstallerBaseName, kInstallerExtension)) {
        return false;
    }
    InstallerFolderOf(paths.path, paths.folder);
    return true;
}

// What a start through the shell came to: `started`, or why not.
Finding AfterShellStart(const StartAnswer& answer, Outcome started)
{
    if (answer.started) {
        return {.outcome = started};
    }
    const Outcome refused = IsDeclined(answer) ? Outcome::InstallerDeclined : Outcome::InstallerShellRefused;
    return {.outcome = refused, .code = answer.code, .lastError = answer.lastError};
}

// Starts the installer as LaunchInstaller says, and returns how, or why not.
Finding StartInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                       const RunReport* report)
{
    if (context.ownPath == Outcome::OwnPathCut || context.ownPath == Outcome::OwnPathWideUnknown) {
        return {.outcome = Outcome::InstallerFolderUnknown};
    }
    OsVersion version = {0, 0, 0};
    Finding gate = {.outcome = Outcome::WindowsVersionUnknown};
    if (ReadOsVersion(os, version) == 1) {
        gate = {.outcome = NeedsShellLaunch(version) ? Outcome::ShellGateAccepts : Outcome::ShellGateRejects,
                .version = {version.major, version.minor, version.build}};
    }
    Tell(report, gate);

    InstallerPaths paths = {};
    if (!ComposeInstallerPaths(leadBytes, context, paths)) {
        return {.outcome = Outcome::InstallerPathTooLong};
    }
    const bool wide = context.ownPath == Outcome::OwnPathWide;
    const FilePath path = wide ? WidePath(paths.widePath) : AnsiPath(paths.path);
    if (gate.outcome == Outcome::ShellGateAccepts) {
        const FilePath folder = wide ? WidePath(paths.wideFolder) : AnsiPath(paths.folder);
        return AfterShellStart(ShellStart(os, path, context.commandParameters, folder),
                               Outcome::InstallerStartedThroughShell);
    }
    const StartAnswer commandLine = CommandLineStart(os, path);
    if (commandLine.started) {
        return {.outcome = Outcome::InstallerStartedAsCommandLine};
    }
    if (commandLine.lastError != static_cast<DWORD>(ERROR_ELEVATION_REQUIRED)) {
        return {.outcome = Outcome::InstallerCommandLineRefused,
                .code = commandLine.code,
                .lastError = commandLine.lastError};
    }
    // Vista refuses a program that needs elevation (an installer without a
    // manifest saying otherwise) to every start but the shell's, which asks the
    // user for consent: the path alone, as the command line had it.
    Finding consent = AfterShellStart(ShellStart(os, path, nullptr, FilePath{}), Outcome::InstallerConsentAsked);
    if (consent.outcome == Outcome::InstallerConsentAsked) {
        consent.code = commandLine.code;
        consent.lastError = commandLine.lastError;
    }
    return consent;
}

}  // namespace

void LaunchInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                     const RunReport* report)
{
    Tell(report, StartInstaller(os, leadBytes, context, report));
}
