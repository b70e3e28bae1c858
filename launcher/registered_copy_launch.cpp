#include "launcher/registered_copy_launch.h"

#include "launcher/exact_path.h"
#include "launcher/path_buffer.h"
#include "launcher/path_services.h"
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

// Reads AppName into `appName`, or leaves it empty, with the value's type,
// which decides nothing about its use. Returns kNoOutcome when the value
// is in `appName`, else why it is left empty, with Windows' answer in `answer`.
// A value that did not fit (its content is then undefined), or that fills the
// whole buffer without a terminator, is taken as empty rather than cut to some
// other path; a value stored without its terminator is ended where its data ends.
Outcome ReadAppName(const WindowsServices& os, HKEY entryKey, PathBuffer& appName, DWORD& type, DWORD& answer)
{
    appName[0] = '\0';
    type = REG_NONE;
    DWORD size = sizeof appName;
    const LSTATUS result =
        os.RegQueryValueExA(entryKey, kAppNameValue, nullptr, &type, reinterpret_cast<LPBYTE>(appName), &size);
    answer = static_cast<DWORD>(result);
    if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && size > sizeof appName)) {
        appName[0] = '\0';
        return Outcome::AppNameTooLong;
    }
    if (result != ERROR_SUCCESS) {
        appName[0] = '\0';
        return Outcome::AppNameUnreadable;
    }
    if (size < sizeof appName) {
        appName[size] = '\0';
    } else if (std::memchr(appName, '\0', sizeof appName) == nullptr) {
        appName[0] = '\0';
        return Outcome::AppNameUnterminated;
    }
    return appName[0] == '\0' ? Outcome::AppNameEmpty : kNoOutcome;
}

// Windows writes a string value in the ANSI code page for the ANSI query, in
// its best-fit form where the code page lacks a character; a value of any
// other type is handed over as stored.
bool IsConvertedType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The AppName value as Windows holds it, under the same rules as ReadAppName.
// Returns kNoOutcome when it is in `wide`, else why it cannot be had.
Outcome ReadWideAppName(const WindowsServices& os, HKEY entryKey, WidePathBuffer& wide, DWORD& answer)
{
    DWORD type = REG_NONE;
    DWORD size = sizeof wide;
    const LSTATUS result =
        os.RegQueryValueExW(entryKey, kAppNameValueWide, nullptr, &type, reinterpret_cast<LPBYTE>(wide), &size);
    answer = static_cast<DWORD>(result);
    if (result != ERROR_SUCCESS) {
        return Outcome::AppNameWideUnreadable;
    }
    const std::size_t count = size / sizeof(WCHAR);
    if (count < kPathBufferSize) {
        wide[count] = 0;
        return kNoOutcome;
    }
    const bool terminated =
        size <= sizeof wide && std::find(std::begin(wide), std::end(wide), WCHAR{0}) != std::end(wide);
    return terminated ? kNoOutcome : Outcome::AppNameWideTooLong;
}

// Replaces the string AppName in `appName`, as the ANSI query gave it, by
// the form of the path that names the real file (the path itself or its short
// path, written exactly), and returns how it is written. Where there is no such
// form, `appName` is left empty (it would be a look-alike) and the path is in
// `wide` as Windows holds it. Returns why not when it cannot be had that way.
Outcome UseExactAppName(const WindowsServices& os, HKEY entryKey, PathBuffer& appName, WidePathBuffer& wide,
                        DWORD& answer)
{
    const Outcome read = ReadWideAppName(os, entryKey, wide, answer);
    if (read != kNoOutcome) {
        return read;
    }
    const PathForm form = ExactAnsiPath(os, wide, appName);
    return form == PathForm::Exact       ? Outcome::AppNameExact
           : form == PathForm::ShortPath ? Outcome::AppNameShort
                                         : Outcome::AppNameWide;
}

// Starts the executable at `path`, in either form, through the shell with the
// command string when it exists as a file and its product version is accepted.
// Returns the entry's verdict, with the version judged in `version`.
Outcome StartIfAccepted(const WindowsServices& os, const FilePath& path, const char* commandParameters, DWORD* version)
{
    Outcome verdict = kNoOutcome;
    ProductVersion read = {0, 0, 0, 0};
    if (IsExistingFile(os, path, &verdict) == 1 && ReadProductVersion(os, path, read, &verdict) == 0) {
        ProductVersionNumbers(read, version);
        verdict = IsAcceptedProductVersion(read) ? Outcome::EntryStarted : Outcome::VersionRejected;
        if (verdict == Outcome::EntryStarted) {
            ShellStart(os, path, commandParameters, FilePath{nullptr, nullptr});
        }
    }
    return verdict;
}

// Opens one install entry and starts its executable if it qualifies. Returns
// the entry's verdict, with Windows' answer or the product version it is
// about. The entry's key is closed on every path.
Outcome TryInstallEntry(const WindowsServices& os, const RunReport* report, HKEY applicationKey, DWORD index,
                        const char* entryName, const char* commandParameters, DWORD& answer, DWORD* version)
{
    HKEY entryKey = nullptr;
    const LSTATUS opened = os.RegOpenKeyExA(applicationKey, entryName, 0, kRegistryAccess, &entryKey);
    answer = static_cast<DWORD>(opened);
    if (opened != ERROR_SUCCESS) {
        return Outcome::EntryUnopened;
    }
    PathBuffer appName;
    WidePathBuffer wideAppName;
    DWORD type = REG_NONE;
    // Why the entry is passed over, once that is known; kNoOutcome until then.
    Outcome verdict = ReadAppName(os, entryKey, appName, type, answer);
    Outcome form = Outcome::AppNameAsStored;
    bool usable = true;
    if (appName[0] != '\0') {
        form = IsConvertedType(type) ? UseExactAppName(os, entryKey, appName, wideAppName, answer) : form;
        usable = form == Outcome::AppNameAsStored || form == Outcome::AppNameExact || form == Outcome::AppNameShort ||
                 form == Outcome::AppNameWide;
        if (usable) {
            Tell(report, form, 0, index, appName);
        } else {
            verdict = form;
        }
    }

    if (usable) {
        // An empty AppName names no file; why it is empty stays the verdict.
        const FilePath path = form == Outcome::AppNameWide ? WidePath(wideAppName) : AnsiPath(appName);
        const Outcome checked = StartIfAccepted(os, path, commandParameters, version);
        verdict = verdict == kNoOutcome ? checked : verdict;
    }
    os.RegCloseKey(entryKey);
    return verdict;
}

}  // namespace

int IsExistingFile(const WindowsServices& os, const char* path, Outcome* failure)
{
    return IsExistingFile(os, AnsiPath(path), failure);
}

int IsExistingFile(const WindowsServices& os, const FilePath& path, Outcome* failure)
{
    const bool absent = path.ansi == nullptr && path.wide == nullptr;
    const DWORD attributes = absent ? INVALID_FILE_ATTRIBUTES : FileAttributes(os, path);
    const Outcome why = attributes == INVALID_FILE_ATTRIBUTES          ? Outcome::FileMissing
                        : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Outcome::FileIsFolder
                                                                       : kNoOutcome;
    if (failure != nullptr && why != kNoOutcome) {
        *failure = why;
    }
    return why == kNoOutcome ? 1 : 0;
}

bool TryLaunchRegisteredCopy(const WindowsServices& os, const LaunchContext& context, const RunReport* report)
{
    HKEY applicationKey = nullptr;
    const LSTATUS opened = os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApplicationKey, 0, kRegistryAccess, &applicationKey);
    Tell(report, opened == ERROR_SUCCESS ? Outcome::ApplicationKeyOpened : Outcome::ApplicationKeyUnopened,
         static_cast<DWORD>(opened));
    if (opened != ERROR_SUCCESS) {
        return false;
    }

    bool launched = false;
    bool ended = false;
    for (DWORD index = 0; !launched && !ended; ++index) {
        PathBuffer entryName = {};
        DWORD capacity = sizeof entryName;  // in characters; the call overwrites it
        FILETIME lastWriteTime = {};
        const LSTATUS found =
            os.RegEnumKeyExA(applicationKey, index, entryName, &capacity, nullptr, nullptr, nullptr, &lastWriteTime);
        entryName[sizeof entryName - 1] = '\0';
        DWORD answer = static_cast<DWORD>(found);
        DWORD version[kMostVersionNumbers] = {};
        Outcome verdict = Outcome::EnumerationEnded;
        if (found != ERROR_SUCCESS) {
            ended = true;
        } else if (entryName[0] == '\0') {
            verdict = Outcome::EntryNameEmpty;
        } else {
            verdict = TryInstallEntry(os, report, applicationKey, index, entryName, context.commandParameters, answer,
                                      version);
        }
        Tell(report, verdict, answer, index, nullptr, version);
        launched = verdict == Outcome::EntryStarted;
    }
    os.RegCloseKey(applicationKey);
    return launched;
}
