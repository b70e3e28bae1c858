// The whole run of the launcher, in order. WinMain hands it the Windows
// services and its module handle; tests hand it an in-memory Windows.
#pragma once

#include "launcher/run_report.h"
#include "platform/windows_services.h"

// Always returns 0, the process exit code. Tells `report`, when given, why
// the run did what it did.
int RunLauncher(const WindowsServices& os, HMODULE module, const RunReport* report = nullptr);
