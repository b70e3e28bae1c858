// Checks the Windows fill of the services on a real Windows (run under Wine by
// the end-to-end suite): every service is filled, the real ones answer, the
// stand-ins for a missing DLL fail the way their service fails, and system DLLs
// are loaded from the system folder. Writes one line per failed check and a
// closing "N passed, M failed" line to "<its own path>.record"; the exit code
// is the number of failures.
#include "platform/dll_search.h"
#include "platform/system_services.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

int passed = 0;
int failed = 0;
FILE* report = nullptr;

void Check(bool condition, const char* what)
{
    if (condition) {
        ++passed;
    } else {
        ++failed;
        std::fprintf(report, "FAILED: %s\n", what);
    }
}

bool AllFilled(const WindowsServices& os)
{
    const void* const members[] = {
        reinterpret_cast<const void*>(os.GetModuleFileNameA),
        reinterpret_cast<const void*>(os.GetACP),
        reinterpret_cast<const void*>(os.GetCPInfo),
        reinterpret_cast<const void*>(os.GetVersionExA),
        reinterpret_cast<const void*>(os.GetFileAttributesA),
        reinterpret_cast<const void*>(os.WinExec),
        reinterpret_cast<const void*>(os.GetProcessHeap),
        reinterpret_cast<const void*>(os.HeapAlloc),
        reinterpret_cast<const void*>(os.HeapFree),
        reinterpret_cast<const void*>(os.GetModuleFileNameW),
        reinterpret_cast<const void*>(os.GetShortPathNameW),
        reinterpret_cast<const void*>(os.WideCharToMultiByte),
        reinterpret_cast<const void*>(os.MultiByteToWideChar),
        reinterpret_cast<const void*>(os.GetFileAttributesW),
        reinterpret_cast<const void*>(os.CreateProcessW),
        reinterpret_cast<const void*>(os.CloseHandle),
        reinterpret_cast<const void*>(os.GetLastError),
        reinterpret_cast<const void*>(os.RegOpenKeyExA),
        reinterpret_cast<const void*>(os.RegEnumKeyExA),
        reinterpret_cast<const void*>(os.RegQueryValueExA),
        reinterpret_cast<const void*>(os.RegQueryValueExW),
        reinterpret_cast<const void*>(os.RegCloseKey),
        reinterpret_cast<const void*>(os.ShellExecuteA),
        reinterpret_cast<const void*>(os.ShellExecuteW),
        reinterpret_cast<const void*>(os.GetFileVersionInfoSizeA),
        reinterpret_cast<const void*>(os.GetFileVersionInfoA),
        reinterpret_cast<const void*>(os.VerQueryValueA),
        reinterpret_cast<const void*>(os.GetFileVersionInfoSizeW),
        reinterpret_cast<const void*>(os.GetFileVersionInfoW),
        reinterpret_cast<const void*>(os.VerQueryValueW),
    };
    static_assert(sizeof members / sizeof members[0] == sizeof(WindowsServices) / sizeof(void*),
                  "every service is listed");
    for (const void* member : members) {
        if (member == nullptr) {
            return false;
        }
    }
    return true;
}

void CheckRealServices(const WindowsServices& os)
{
    Check(AllFilled(os), "every service filled from the system");

    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    Check(os.GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)) != 0 && version.dwMajorVersion >= 5,
          "GetVersionExA answers the extended record");

    HKEY software = nullptr;
    Check(os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software) == ERROR_SUCCESS,
          "RegOpenKeyExA opens HKLM\\SOFTWARE");
    char name[MAX_PATH] = {};
    DWORD capacity = sizeof name;
    FILETIME written = {};
    Check(os.RegEnumKeyExA(software, 0, name, &capacity, nullptr, nullptr, nullptr, &written) == ERROR_SUCCESS &&
              capacity == std::strlen(name),
          "RegEnumKeyExA names the first sub-key and overwrites the capacity with its length");
    Check(os.RegCloseKey(software) == ERROR_SUCCESS, "RegCloseKey closes it");

    WCHAR wide[MAX_PATH] = {};
    char ansi[MAX_PATH] = {};
    const DWORD wideLength = os.GetModuleFileNameW(nullptr, wide, MAX_PATH);
    Check(wideLength > 0 && wideLength < MAX_PATH && os.GetModuleFileNameA(nullptr, ansi, MAX_PATH) > 0,
          "GetModuleFileNameW gives this program's path");
    WCHAR shortPath[MAX_PATH] = {};
    Check(os.GetShortPathNameW(wide, shortPath, MAX_PATH) > 0, "GetShortPathNameW answers for this program");
    char converted[MAX_PATH] = {};
    WCHAR readBack[MAX_PATH] = {};
    Check(os.WideCharToMultiByte(CP_ACP, 0, wide, -1, converted, MAX_PATH, nullptr, nullptr) > 0 &&
              os.MultiByteToWideChar(CP_ACP, 0, converted, -1, readBack, MAX_PATH) > 0,
          "WideCharToMultiByte and MultiByteToWideChar convert this program's path");
    HKEY windowsKey = nullptr;
    DWORD type = 0;
    DWORD dataSize = sizeof wide;
    Check(os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                           &windowsKey) == ERROR_SUCCESS &&
              os.RegQueryValueExW(windowsKey, L"SystemRoot", nullptr, &type, reinterpret_cast<LPBYTE>(wide),
                                  &dataSize) == ERROR_SUCCESS &&
              type == REG_SZ && dataSize > sizeof(WCHAR),
          "RegQueryValueExW reads a string value as Windows holds it");
    os.RegCloseKey(windowsKey);

    char kernel[MAX_PATH] = {};
    GetSystemDirectoryA(kernel, MAX_PATH);
    std::strcat(kernel, "\\kernel32.dll");
    DWORD unused = 0;
    const DWORD size = os.GetFileVersionInfoSizeA(kernel, &unused);
    Check(size > 0, "GetFileVersionInfoSizeA sizes kernel32's version information");
    void* block = os.HeapAlloc(os.GetProcessHeap(), 0, size);
    Check(block != nullptr, "HeapAlloc gives the block");
    void* root = nullptr;
    UINT length = 0;
    Check(block != nullptr && os.GetFileVersionInfoA(kernel, 0, size, block) != 0 &&
              os.VerQueryValueA(block, "\\", &root, &length) != 0 && length == sizeof(VS_FIXEDFILEINFO) &&
              static_cast<VS_FIXEDFILEINFO*>(root)->dwSignature == 0xFEEF04BD,
          "the version services read kernel32's fixed file information");
    Check(os.HeapFree(os.GetProcessHeap(), 0, block) != 0, "HeapFree releases it");

    WCHAR kernelWide[MAX_PATH] = {};
    GetSystemDirectoryW(kernelWide, MAX_PATH);
    std::wcscat(kernelWide, L"\\kernel32.dll");
    const DWORD attributes = os.GetFileAttributesW(kernelWide);
    Check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
          "GetFileAttributesW finds kernel32 as a file");
    const DWORD wideSize = os.GetFileVersionInfoSizeW(kernelWide, &unused);
    void* wideBlock = wideSize > 0 ? os.HeapAlloc(os.GetProcessHeap(), 0, wideSize) : nullptr;
    root = nullptr;
    length = 0;
    Check(wideBlock != nullptr && os.GetFileVersionInfoW(kernelWide, 0, wideSize, wideBlock) != 0 &&
              os.VerQueryValueW(wideBlock, L"\\", &root, &length) != 0 && length == sizeof(VS_FIXEDFILEINFO) &&
              static_cast<VS_FIXEDFILEINFO*>(root)->dwSignature == 0xFEEF04BD,
          "the wide version services read kernel32's fixed file information");
    os.HeapFree(os.GetProcessHeap(), 0, wideBlock);

    // A start refused for a missing program leaves its reason for GetLastError.
    WCHAR missing[] = L"\"C:\\no such folder\\no such program.exe\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        os.CreateProcessW(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    const DWORD why = os.GetLastError();
    Check(started == 0 && (why == ERROR_PATH_NOT_FOUND || why == ERROR_FILE_NOT_FOUND),
          "CreateProcessW refuses a missing program and GetLastError says why");
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Check(os.CloseHandle(event) != 0, "CloseHandle closes a handle");
}

void CheckStandIns()
{
    WindowsServices os = {};
    FillServicesFrom(os, nullptr, nullptr, nullptr);
    Check(AllFilled(os), "every service filled when the DLLs are missing");
    HKEY key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));
    Check(os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key) != ERROR_SUCCESS,
          "missing advapi32: RegOpenKeyExA fails");
    char name[8] = {};
    DWORD capacity = sizeof name;
    Check(os.RegEnumKeyExA(key, 0, name, &capacity, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS,
          "missing advapi32: RegEnumKeyExA ends the scan");
    DWORD valueSize = sizeof name;
    Check(os.RegQueryValueExA(key, "AppName", nullptr, nullptr, reinterpret_cast<LPBYTE>(name), &valueSize) !=
              ERROR_SUCCESS,
          "missing advapi32: RegQueryValueExA fails");
    valueSize = sizeof name;
    Check(os.RegQueryValueExW(key, L"AppName", nullptr, nullptr, reinterpret_cast<LPBYTE>(name), &valueSize) !=
              ERROR_SUCCESS,
          "missing advapi32: RegQueryValueExW fails");
    Check(os.RegCloseKey(key) != ERROR_SUCCESS, "missing advapi32: RegCloseKey fails");
    DWORD unused = 0;
    Check(os.GetFileVersionInfoSizeA("C:\\x.exe", &unused) == 0, "missing version.dll: no version size");
    Check(os.GetFileVersionInfoA("C:\\x.exe", 0, 0, nullptr) == 0, "missing version.dll: no version block");
    void* root = nullptr;
    UINT length = 0;
    Check(os.VerQueryValueA(name, "\\", &root, &length) == 0, "missing version.dll: no root record");
    Check(
        reinterpret_cast<ULONG_PTR>(os.ShellExecuteA(nullptr, nullptr, "C:\\x.exe", "", nullptr, SW_SHOWNORMAL)) <= 32,
        "missing shell32: ShellExecuteA reports failure");
    Check(reinterpret_cast<ULONG_PTR>(os.ShellExecuteW(nullptr, nullptr, L"C:\\x.exe", L"", nullptr, SW_SHOWNORMAL)) <=
              32,
          "missing shell32: ShellExecuteW reports failure");
    Check(os.GetFileVersionInfoSizeW(L"C:\\x.exe", &unused) == 0, "missing version.dll: no wide version size");
    Check(os.GetFileVersionInfoW(L"C:\\x.exe", 0, 0, nullptr) == 0, "missing version.dll: no wide version block");
    Check(os.VerQueryValueW(name, L"\\", &root, &length) == 0, "missing version.dll: no wide root record");
}

// A stand-in must answer exactly as its real service answers when what is asked
// for is not there, so that the launcher passes over what needs it as it would
// over a missing entry or file.
void CheckStandInsAnswerLikeRealServices(const WindowsServices& real)
{
    WindowsServices standIn = {};
    FillServicesFrom(standIn, nullptr, nullptr, nullptr);

    const char* const missingKey = "SOFTWARE\\Velmora\\No such key";
    HKEY key = nullptr;
    const LSTATUS realOpen = real.RegOpenKeyExA(HKEY_LOCAL_MACHINE, missingKey, 0, KEY_READ, &key);
    Check(realOpen == ERROR_FILE_NOT_FOUND &&
              standIn.RegOpenKeyExA(HKEY_LOCAL_MACHINE, missingKey, 0, KEY_READ, &key) == realOpen,
          "RegOpenKeyExA: the stand-in answers as for a missing key");

    HKEY software = nullptr;
    real.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software);
    char name[MAX_PATH] = {};
    DWORD capacity = sizeof name;
    const LSTATUS realEnd = real.RegEnumKeyExA(software, 100000, name, &capacity, nullptr, nullptr, nullptr, nullptr);
    capacity = sizeof name;
    Check(realEnd == ERROR_NO_MORE_ITEMS &&
              standIn.RegEnumKeyExA(software, 0, name, &capacity, nullptr, nullptr, nullptr, nullptr) == realEnd,
          "RegEnumKeyExA: the stand-in answers as past the last sub-key");
    DWORD size = sizeof name;
    const LSTATUS realQuery =
        real.RegQueryValueExA(software, "No such value", nullptr, nullptr, reinterpret_cast<LPBYTE>(name), &size);
    size = sizeof name;
    Check(realQuery == ERROR_FILE_NOT_FOUND &&
              standIn.RegQueryValueExA(software, "No such value", nullptr, nullptr, reinterpret_cast<LPBYTE>(name),
                                       &size) == realQuery,
          "RegQueryValueExA: the stand-in answers as for a missing value");
    size = sizeof name;
    const LSTATUS realWideQuery =
        real.RegQueryValueExW(software, L"No such value", nullptr, nullptr, reinterpret_cast<LPBYTE>(name), &size);
    size = sizeof name;
    Check(realWideQuery == ERROR_FILE_NOT_FOUND &&
              standIn.RegQueryValueExW(software, L"No such value", nullptr, nullptr, reinterpret_cast<LPBYTE>(name),
                                       &size) == realWideQuery,
          "RegQueryValueExW: the stand-in answers as for a missing value");
    real.RegCloseKey(software);
    const LSTATUS realClose = real.RegCloseKey(software);
    Check(realClose == ERROR_INVALID_HANDLE && standIn.RegCloseKey(software) == realClose,
          "RegCloseKey: the stand-in answers as for a closed key");

    DWORD unused = 0;
    Check(real.GetFileVersionInfoSizeA("C:\\no such file.exe", &unused) == 0 &&
              standIn.GetFileVersionInfoSizeA("C:\\no such file.exe", &unused) == 0,
          "GetFileVersionInfoSizeA: the stand-in answers as for a missing file");
    Check(real.GetFileVersionInfoSizeW(L"C:\\no such file.exe", &unused) == 0 &&
              standIn.GetFileVersionInfoSizeW(L"C:\\no such file.exe", &unused) == 0,
          "GetFileVersionInfoSizeW: the stand-in answers as for a missing file");
}

void CheckSystemLibraries()
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    HMODULE version = LoadSystemLibrary("version.dll", false);
    char loaded[MAX_PATH] = {};
    GetModuleFileNameA(version, loaded, MAX_PATH);
    Check(version != nullptr && _strnicmp(loaded, system, std::strlen(system)) == 0,
          "LoadSystemLibrary loads version.dll from the system folder");
    Check(LoadSystemLibrary("no-such-library.dll", false) == nullptr, "LoadSystemLibrary: a missing DLL is null");
    char longName[MAX_PATH] = {};
    std::memset(longName, 'a', sizeof longName - 1);
    Check(LoadSystemLibrary(longName, false) == nullptr, "LoadSystemLibrary: a name too long for a path is null");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH + 16] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::strcat(path, ".record");
    report = std::fopen(path, "w");
    if (report == nullptr) {
        return 100;
    }
    WindowsServices os = {};
    FillSystemServices(os);
    CheckRealServices(os);
    CheckStandIns();
    CheckStandInsAnswerLikeRealServices(os);
    CheckSystemLibraries();
    std::fprintf(report, "%d passed, %d failed\n", passed, failed);
    std::fclose(report);
    return failed;
}
