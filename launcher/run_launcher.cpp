#include "launcher/run_launcher.h"

#include "launcher/installer_launch.h"
#include "launcher/launch_context.h"
#include "launcher/lead_bytes.h"
#include "launcher/registered_copy_launch.h"

int RunLauncher(const WindowsServices& os, HMODULE module)
{
    const LeadByteSet leadBytes = LeadBytesForAnsiCodePage(os);
    LaunchContext context = {};
    BuildLaunchContext(os, leadBytes, module, context);
    if (!TryLaunchRegisteredCopy(os, context)) {
        LaunchInstaller(os, leadBytes, context);
    }
    return 0;
}
