#include "platform/dll_search.h"

namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD directoryFlags);
using SetDllDirectoryAFunction = BOOL(WINAPI*)(LPCSTR path);

constexpr DWORD kSearchSystem32 = 0x00000800;     // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD kAlteredSearchPath = 0x00000008;  // LOAD_WITH_ALTERED_SEARCH_PATH

// DLLs that the shell and the version services load on demand on Windows XP and
// Vista, where the search cannot be narrowed to the system folder. Once loaded
// from there, a later load by name finds them already in the process.
// version.dll comes first: user32, which shell32 loads, imports it.
constexpr const char* kPreloadedLibraries[] = {
    "version.dll", "uxtheme.dll",   "userenv.dll", "setupapi.dll", "apphelp.dll", "propsys.dll",
    "dwmapi.dll",  "cryptbase.dll", "oleacc.dll",  "clbcatq.dll",  "ntmarta.dll",
};

// Windows Vista cannot start some shell extensions once the search is narrowed
// to the system folder, so the narrowing is kept for Windows 7 and later.
bool IsWindows7OrLater()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) == 0) {
        return false;
    }
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 1);
}

}  // namespace

bool NarrowDllSearch()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDefaultDllDirectories = LookUp<SetDefaultDllDirectoriesFunction>(kernel, "SetDefaultDllDirectories");
    if (setDefaultDllDirectories != nullptr && IsWindows7OrLater() && setDefaultDllDirectories(kSearchSystem32) != 0) {
        return true;
    }

    auto setDllDirectoryA = LookUp<SetDllDirectoryAFunction>(kernel, "SetDllDirectoryA");
    if (setDllDirectoryA != nullptr) {
        setDllDirectoryA("");
    }
    for (const char* name : kPreloadedLibraries) {
        LoadSystemLibrary(name, false);
    }
    return false;
}

HMODULE LoadSystemLibrary(const char* name, bool systemSearchOnly)
{
    char path[MAX_PATH] = {};
    const UINT folderLength = GetSystemDirectoryA(path, MAX_PATH);
    UINT nameLength = 0;
    while (name[nameLength] != '\0') {
        ++nameLength;
    }
    if (folderLength == 0 || folderLength + 1 + nameLength + 1 > MAX_PATH) {
        return nullptr;
    }
    path[folderLength] = '\\';
    for (UINT i = 0; i <= nameLength; ++i) {
        path[folderLength + 1 + i] = name[i];
    }
    // Without the narrowed search, the altered search path makes Windows look
    // for the DLL's own imports in the system folder first.
    return LoadLibraryExA(path, nullptr, systemSearchOnly ? 0 : kAlteredSearchPath);
}
