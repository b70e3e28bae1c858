#include "launcher/installer_launch.h"

#include "launcher/compose_path.h"
#include "launcher/os_version.h"

#include <cstring>

namespace {

constexpr char kInstallerFolderName[] = "Pictavera";
constexpr char kInstallerBaseName[] = "Setup";
constexpr char kInstallerExtension[] = ".exe";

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

// Starts the installer as LaunchInstaller says, and returns how, or why not.
Outcome StartInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                       const RunReport* report)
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
        os.ShellExecuteA(nullptr, nullptr, installerPath, context.commandParameters, installerFolder, SW_SHOWNORMAL);
        return Outcome::InstallerStartedThroughShell;
    }

    // Two more bytes for the quotes around a path with a blank.
    char commandLine[kPathBufferSize + 2] = {};
    // An empty command line must never reach WinExec.
    if (!QuoteCommandLine(commandLine, sizeof commandLine, installerPath)) {
        return Outcome::InstallerCommandLineTooLong;
    }
    os.WinExec(commandLine, SW_SHOWNORMAL);
    return Outcome::InstallerStartedAsCommandLine;
}

}  // namespace

void LaunchInstaller(const WindowsServices& os, const LeadByteSet& leadBytes, LaunchContext& context,
                     const RunReport* report)
{
    Tell(report, StartInstaller(os, leadBytes, context, report));
}
