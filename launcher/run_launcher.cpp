#include "launcher/run_launcher.h"

#include "launcher/installer_launch.h"
#include "launcher/launch_context.h"
#include "launcher/lead_bytes.h"
#include "launcher/registered_copy_launch.h"

int RunLauncher(const WindowsServices& os, HMODULE module, const RunReport* report)
{
    const LeadByteSet leadBytes = LeadBytesForAnsiCodePage(os);
    LaunchContext context = {};
    BuildLaunchContext(os, leadBytes, module, context, report);
    if (!TryLaunchRegisteredCopy(os, context, report)) {
        LaunchInstaller(os, leadBytes, context, report);
    }
    return 0;
}
