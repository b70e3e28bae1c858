// The running Windows' version, and the gate that decides how the installer
// is started: through the shell on Windows 7 and later, as a bare command
// line before that.
#pragma once

#include "launcher/version_rule.h"
#include "platform/windows_services.h"

struct OsVersion {
    DWORD major;
    DWORD minor;
    DWORD build;
};

// The versions started through the shell: 6.1 from pre-release build 7000 on
// (Windows 7), and every later major version.
extern const VersionGate kShellLaunchGate;

// Returns 1 with `version` filled when Windows reports its version, else 0 and
// `version` untouched. Asks with the extended record first and, when that is
// refused (as by systems older than the extended record), with the basic one.
int ReadOsVersion(const WindowsServices& os, OsVersion& version);

bool NeedsShellLaunch(const OsVersion& version);
