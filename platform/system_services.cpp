#include "platform/system_services.h"

#include "platform/dll_search.h"

namespace {

// Stand-ins for services whose DLL or export could not be had. Each fails the
// way its service fails, so the launcher passes over what needs it.
LSTATUS WINAPI RegOpenKeyExUnavailable(HKEY, LPCSTR, DWORD, REGSAM, PHKEY)
{
    // Reported as a missing key, so the open writes no handle and nothing later needs closing.
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegEnumKeyExUnavailable(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, PFILETIME)
{
    // This status ends an enumeration at index zero, so the key reads as having no subkeys.
    return ERROR_NO_MORE_ITEMS;
}

LSTATUS WINAPI RegQueryValueExUnavailable(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegQueryValueExWideUnavailable(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegCloseKeyUnavailable(HKEY)
{
    return ERROR_INVALID_HANDLE;
}

HINSTANCE WINAPI ShellExecuteUnavailable(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT)
{
    // ShellExecute signals failure with a value of 32 or less; null is 0, so callers read it as a
    // refused start.
    return nullptr;
}

HINSTANCE WINAPI ShellExecuteWideUnavailable(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT)
{
    return nullptr;
}

DWORD WINAPI GetFileVersionInfoSizeUnavailable(LPCSTR, LPDWORD)
{
    // Zero is the size call's failure answer, so callers do not go on to read a block or query a
    // value.
    return 0;
}

BOOL WINAPI GetFileVersionInfoUnavailable(LPCSTR, DWORD, DWORD, LPVOID)
{
    return 0;
}

BOOL WINAPI VerQueryValueUnavailable(LPCVOID, LPCSTR, LPVOID*, PUINT)
{
    return 0;
}

DWORD WINAPI GetFileVersionInfoSizeWideUnavailable(LPCWSTR, LPDWORD)
{
    return 0;
}

BOOL WINAPI GetFileVersionInfoWideUnavailable(LPCWSTR, DWORD, DWORD, LPVOID)
{
    return 0;
}

BOOL WINAPI VerQueryValueWideUnavailable(LPCVOID, LPCWSTR, LPVOID*, PUINT)
{
    return 0;
}

template <typename Function>
void Bind(Function& service, HMODULE module, const char* name, Function unavailable)
{
    const Function found = LookUp<Function>(module, name);
    service = found != nullptr ? found : unavailable;
}

}  // namespace

void FillSystemServices(WindowsServices& os)
{
    // The search is narrowed before any of the three loads so that each load is affected, and its
    // result is passed to every load.
    const bool systemSearchOnly = NarrowDllSearch();
    HMODULE advapi = LoadSystemLibrary("advapi32.dll", systemSearchOnly);
    HMODULE version = LoadSystemLibrary("version.dll", systemSearchOnly);
    HMODULE shell = LoadSystemLibrary("shell32.dll", systemSearchOnly);
    FillServicesFrom(os, advapi, version, shell);
}

void FillServicesFrom(WindowsServices& os, HMODULE advapi, HMODULE version, HMODULE shell)
{
    os.GetModuleFileNameA = &::GetModuleFileNameA;
    os.GetACP = &::GetACP;
    os.GetCPInfo = &::GetCPInfo;
    os.GetVersionExA = &::GetVersionExA;
    os.GetFileAttributesA = &::GetFileAttributesA;
    os.WinExec = &::WinExec;
    os.GetProcessHeap = &::GetProcessHeap;
    os.HeapAlloc = &::HeapAlloc;
    os.HeapFree = &::HeapFree;
    os.GetModuleFileNameW = &::GetModuleFileNameW;
    os.GetShortPathNameW = &::GetShortPathNameW;
    os.WideCharToMultiByte = &::WideCharToMultiByte;
    os.MultiByteToWideChar = &::MultiByteToWideChar;
    os.GetFileAttributesW = &::GetFileAttributesW;
    os.CreateProcessW = &::CreateProcessW;
    os.CloseHandle = &::CloseHandle;
    os.GetLastError = &::GetLastError;

    Bind(os.RegOpenKeyExA, advapi, "RegOpenKeyExA", &RegOpenKeyExUnavailable);
    Bind(os.RegEnumKeyExA, advapi, "RegEnumKeyExA", &RegEnumKeyExUnavailable);
    Bind(os.RegQueryValueExA, advapi, "RegQueryValueExA", &RegQueryValueExUnavailable);
    Bind(os.RegQueryValueExW, advapi, "RegQueryValueExW", &RegQueryValueExWideUnavailable);
    Bind(os.RegCloseKey, advapi, "RegCloseKey", &RegCloseKeyUnavailable);

    Bind(os.GetFileVersionInfoSizeA, version, "GetFileVersionInfoSizeA", &GetFileVersionInfoSizeUnavailable);
    Bind(os.GetFileVersionInfoA, version, "GetFileVersionInfoA", &GetFileVersionInfoUnavailable);
    Bind(os.VerQueryValueA, version, "VerQueryValueA", &VerQueryValueUnavailable);
    Bind(os.GetFileVersionInfoSizeW, version, "GetFileVersionInfoSizeW", &GetFileVersionInfoSizeWideUnavailable);
    Bind(os.GetFileVersionInfoW, version, "GetFileVersionInfoW", &GetFileVersionInfoWideUnavailable);
    Bind(os.VerQueryValueW, version, "VerQueryValueW", &VerQueryValueWideUnavailable);

    Bind(os.ShellExecuteA, shell, "ShellExecuteA", &ShellExecuteUnavailable);
    Bind(os.ShellExecuteW, shell, "ShellExecuteW", &ShellExecuteWideUnavailable);
}
