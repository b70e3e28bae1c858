#include "explain/run/machine_services.h"

#include "platform/dll_search.h"

void FillMachineServices(MachineServices& machine, const WindowsServices& os)
{
    machine.GetLocalTime = &::GetLocalTime;
    // ntdll and kernel32 are in every process; neither is loaded here.
    machine.RtlGetVersion = LookUp<LONG(WINAPI*)(OSVERSIONINFOEXW*)>(GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
    machine.GetVersionExA = os.GetVersionExA;
    machine.IsWow64Process = LookUp<BOOL(WINAPI*)(HANDLE, PBOOL)>(GetModuleHandleA("kernel32.dll"), "IsWow64Process");
    machine.GetCurrentProcess = &::GetCurrentProcess;
    machine.GetUserDefaultUILanguage = &::GetUserDefaultUILanguage;
    machine.GetLocaleInfoW = &::GetLocaleInfoW;
    machine.GetFileAttributesW = os.GetFileAttributesW;
    machine.GetFileVersionInfoSizeW = os.GetFileVersionInfoSizeW;
    machine.GetFileVersionInfoW = os.GetFileVersionInfoW;
    machine.VerQueryValueW = os.VerQueryValueW;
}
