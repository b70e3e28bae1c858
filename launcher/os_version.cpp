#include "launcher/os_version.h"

namespace {

constexpr DWORD kShellMajor = 6;
constexpr DWORD kShellLowestMinor = 1;
constexpr DWORD kShellLowestBuild = 7000;

}  // namespace

int ReadOsVersion(const WindowsServices& os, OsVersion& version)
{
    OSVERSIONINFOEXA request = {};
    request.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    auto* basic = reinterpret_cast<OSVERSIONINFOA*>(&request);
    if (os.GetVersionExA(basic) == 0) {
        request.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (os.GetVersionExA(basic) == 0) {
            return 0;
        }
    }
    version.major = request.dwMajorVersion;
    version.minor = request.dwMinorVersion;
    version.build = request.dwBuildNumber;
    return 1;
}

bool NeedsShellLaunch(const OsVersion& version)
{
    if (version.major != kShellMajor) {
        return version.major > kShellMajor;
    }
    return version.minor >= kShellLowestMinor && version.build >= kShellLowestBuild;
}
