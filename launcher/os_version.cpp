#include "launcher/os_version.h"

namespace {

constexpr VersionRule kShellLaunchVersions[] = {
    {{{6, false}, {1, true}, {7000, true}, {0, false}}},
    {{{7, true}, {0, true}, {0, true}, {0, false}}},
};

}  // namespace

const VersionGate kShellLaunchGate = {kShellLaunchVersions,
                                      static_cast<int>(sizeof kShellLaunchVersions / sizeof(VersionRule)), 3};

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
    const DWORD numbers[] = {version.major, version.minor, version.build};
    return GateAccepts(kShellLaunchGate, numbers);
}
