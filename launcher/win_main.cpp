// The Windows entry point. The launcher opens no window and ignores its command
// line and show state: it fills the Windows services and runs.
#include "launcher/run_launcher.h"
#include "platform/system_services.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*showCommand*/)
{
    WindowsServices os = {};
    FillSystemServices(os);
    return RunLauncher(os, instance, nullptr);
}
