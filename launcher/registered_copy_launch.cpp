#include "launcher/registered_copy_launch.h"

#include "launcher/exact_path.h"
#include "launcher/path_buffer.h"
#include "launcher/product_version.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char kApplicationKey[] = "SOFTWARE\\Velmora\\Pictavera";
constexpr char kAppNameValue[] = "AppName";
constexpr WCHAR kAppNameValueWide[] = L"AppName";

// A 32-bit program on 64-bit Windows sees the 32-bit view of the registry,
// where the installer writes the entries; a 64-bit build asks for that view.
constexpr REGSAM kRegistryAccess = KEY_READ | (sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0);

// Reads AppName into `appName`, or leaves it empty, and returns the value's
// type, which decides nothing about its use. A value that did not fit (its
// content is then undefined), or that fills the whole buffer without a
// terminator, is taken as empty rather than cut to some other path; a value
// stored without its terminator is ended where its data ends.
DWORD ReadAppName(const WindowsServices& os, HKEY entryKey, PathBuffer& appName)
{
    appName[0] = '\0';
    DWORD type = REG_NONE;
    DWORD size = sizeof appName;
    const LSTATUS result =
        os.RegQueryValueExA(entryKey, kAppNameValue, nullptr, &type, reinterpret_cast<LPBYTE>(appName), &size);
    if (result != ERROR_SUCCESS || size > sizeof appName) {
        appName[0] = '\0';
        return type;
    }
    if (size < sizeof appName) {
        appName[size] = '\0';
        return type;
    }
    if (std::memchr(appName, '\0', sizeof appName) == nullptr) {
        appName[0] = '\0';
    }
    return type;
}

// Windows writes a string value in the ANSI code page for the ANSI query, in
// its best-fit form where the code page lacks a character; a value of any
// other type is handed over as stored.
bool IsConvertedType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The AppName value as Windows holds it, under the same rules as ReadAppName.
// Returns false, and `wide` is not to be used, when there is none.
bool ReadWideAppName(const WindowsServices& os, HKEY entryKey, WidePathBuffer& wide)
{
    DWORD type = REG_NONE;
    DWORD size = sizeof wide;
    const LSTATUS result =
        os.RegQueryValueExW(entryKey, kAppNameValueWide, nullptr, &type, reinterpret_cast<LPBYTE>(wide), &size);
    if (result != ERROR_SUCCESS || size > sizeof wide) {
        return false;
    }
    const std::size_t count = size / sizeof(WCHAR);
    if (count < kPathBufferSize) {
        wide[count] = 0;
        return true;
    }
    return std::find(std::begin(wide), std::end(wide), WCHAR{0}) != std::end(wide);
}

// Replaces the string AppName in `appName`, as the ANSI query gave it, by
// the form of the path that names the real file (the path itself or its short
// path, written exactly). Returns false when there is none: `appName` may
// then be a look-alike and must not be used.
bool UseExactAppName(const WindowsServices& os, HKEY entryKey, PathBuffer& appName)
{
    WidePathBuffer wide;
    return ReadWideAppName(os, entryKey, wide) && ExactAnsiPath(os, wide, appName) != PathForm::None;
}

// Opens one install entry and starts its executable if it qualifies. Returns
// whether a start was requested. The entry's key is closed on every path.
bool TryInstallEntry(const WindowsServices& os, HKEY applicationKey, const char* entryName,
                     const char* commandParameters)
{
    HKEY entryKey = nullptr;
    if (os.RegOpenKeyExA(applicationKey, entryName, 0, kRegistryAccess, &entryKey) != ERROR_SUCCESS) {
        return false;
    }
    PathBuffer appName;
    const DWORD type = ReadAppName(os, entryKey, appName);
    const bool usable = appName[0] == '\0' || !IsConvertedType(type) || UseExactAppName(os, entryKey, appName);

    bool launched = false;
    if (usable && IsExistingFile(os, appName) == 1) {
        ProductVersion version = {0, 0, 0, 0};
        if (ReadProductVersion(os, appName, version) == 0 && IsAcceptedProductVersion(version)) {
            launched = true;
            os.ShellExecuteA(nullptr, nullptr, appName, commandParameters, nullptr, SW_SHOWNORMAL);
        }
    }
    os.RegCloseKey(entryKey);
    return launched;
}

}  // namespace

int IsExistingFile(const WindowsServices& os, const char* path)
{
    if (path == nullptr) {
        return 0;
    }
    const DWORD attributes = os.GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return 1;
}

bool TryLaunchRegisteredCopy(const WindowsServices& os, const LaunchContext& context)
{
    HKEY applicationKey = nullptr;
    if (os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApplicationKey, 0, kRegistryAccess, &applicationKey) != ERROR_SUCCESS) {
        return false;
    }

    bool launched = false;
    for (DWORD index = 0; !launched; ++index) {
        PathBuffer entryName = {};
        DWORD capacity = sizeof entryName;  // in characters; the call overwrites it
        FILETIME lastWriteTime = {};
        if (os.RegEnumKeyExA(applicationKey, index, entryName, &capacity, nullptr, nullptr, nullptr, &lastWriteTime) !=
            ERROR_SUCCESS) {
            break;
        }
        entryName[sizeof entryName - 1] = '\0';
        if (entryName[0] != '\0') {
            launched = TryInstallEntry(os, applicationKey, entryName, context.commandParameters);
        }
    }
    os.RegCloseKey(applicationKey);
    return launched;
}
