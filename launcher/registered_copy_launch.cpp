#include "launcher/registered_copy_launch.h"

#include "launcher/path_buffer.h"
#include "launcher/product_version.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char kAppNameValue[] = "AppName";
constexpr WCHAR kAppNameValueWide[] = L"AppName";

// A 32-bit program on 64-bit Windows sees the 32-bit view of the registry,
// where the installer writes the entries; a 64-bit build asks for that view.
constexpr REGSAM kRegistryAccess = KEY_READ | (sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0);

// AppName, as the ANSI query gives it and then in the form that names its
// file, and as Windows holds it where it is a string.
struct AppName {
    WidePathBuffer wide;
    PathBuffer ansi;
};

// Windows writes a string value in the ANSI code page for the ANSI query, in
// its best-fit form where the code page lacks a character; a value of any
// other type is handed over as stored.
bool IsConvertedType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

bool IsAppNameForm(Outcome outcome)
{
    return outcome >= Outcome::AppNameAsStored && outcome <= Outcome::AppNameWide;
}

// The string AppName as Windows holds it, in the form that names the real file
// (the value itself or its short path, written exactly, or the value as
// Windows holds it). Returns that form's outcome with the path, or the verdict
// that passes the entry over. A value that fills the buffer without a
// terminator is not cut to some other path.
Finding ReadAppNameInItsForm(const WindowsServices& os, HKEY entryKey, AppName& appName)
{
    DWORD type = REG_NONE;
    DWORD size = sizeof appName.wide;
    const LSTATUS result =
        os.RegQueryValueExW(entryKey, kAppNameValueWide, nullptr, &type, reinterpret_cast<LPBYTE>(appName.wide), &size);
    if (result != ERROR_SUCCESS) {
        return {.outcome = Outcome::AppNameWideUnreadable, .code = static_cast<DWORD>(result)};
    }
    const std::size_t count = size / sizeof(WCHAR);
    if (count < kPathBufferSize) {
        appName.wide[count] = 0;
    } else if (size > sizeof appName.wide ||
               std::find(std::begin(appName.wide), std::end(appName.wide), WCHAR{0}) == std::end(appName.wide)) {
        return {.outcome = Outcome::AppNameWideTooLong};
    }
    const PathForm form = ChoosePathForm(os, appName.wide, appName.ansi);
    return {.outcome = WrittenAs(Outcome::AppNameExact, form), .path = InForm(form, appName.ansi, appName.wide)};
}

// Reads AppName. Returns how it is used, with the path in that form, or the
// verdict that passes the entry over. A value that did not fit (its content is
// then undefined), or that fills the whole buffer without a terminator, is
// taken as no path rather than cut to some other path; a value stored without
// its terminator is ended where its data ends.
Finding ReadAppName(const WindowsServices& os, HKEY entryKey, AppName& appName)
{
    DWORD type = REG_NONE;
    DWORD size = sizeof appName.ansi;
    const LSTATUS result =
        os.RegQueryValueExA(entryKey, kAppNameValue, nullptr, &type, reinterpret_cast<LPBYTE>(appName.ansi), &size);
    if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && size > sizeof appName.ansi)) {
        return {.outcome = Outcome::AppNameTooLong};
    }
    if (result != ERROR_SUCCESS) {
        return {.outcome = Outcome::AppNameUnreadable, .code = static_cast<DWORD>(result)};
    }
    if (size < sizeof appName.ansi) {
        appName.ansi[size] = '\0';
    } else if (std::memchr(appName.ansi, '\0', sizeof appName.ansi) == nullptr) {
        return {.outcome = Outcome::AppNameUnterminated};
    }
    if (appName.ansi[0] == '\0') {
        return {.outcome = Outcome::AppNameEmpty};
    }
    if (!IsConvertedType(type)) {
        return {.outcome = Outcome::AppNameAsStored, .path = AnsiPath(appName.ansi)};
    }
    return ReadAppNameInItsForm(os, entryKey, appName);
}

// Starts the executable at `path` through the shell with the command string
// when it exists as a file and its product version is accepted. Returns the
// entry's verdict.
Finding StartIfAccepted(const WindowsServices& os, const FilePath& path, const char* commandParameters)
{
    Finding verdict = {.outcome = Outcome::None};
    ProductVersion read = {0, 0, 0, 0};
    if (IsExistingFile(os, path, &verdict.outcome) == 0 || ReadProductVersion(os, path, read, &verdict.outcome) != 0) {
        return verdict;
    }
    ProductVersionNumbers(read, verdict.version);
    if (!IsAcceptedProductVersion(read)) {
        verdict.outcome = Outcome::VersionRejected;
        return verdict;
    }
    const StartAnswer answer = ShellStart(os, path, commandParameters, FilePath{});
    verdict.outcome = answer.started       ? Outcome::EntryStarted
                      : IsDeclined(answer) ? Outcome::EntryDeclined
                                           : Outcome::EntryRefused;
    verdict.code = answer.code;
    verdict.lastError = answer.lastError;
    return verdict;
}

// Opens one install entry, tells how its AppName is used, and starts its
// executable if it qualifies. Returns the entry's verdict. The entry's key is
// closed on every path, after a start.
Finding TryInstallEntry(const WindowsServices& os, const RunReport* report, HKEY applicationKey, DWORD index,
                        const char* entryName, const char* commandParameters)
{
    HKEY entryKey = nullptr;
    const LSTATUS opened = os.RegOpenKeyExA(applicationKey, entryName, 0, kRegistryAccess, &entryKey);
    if (opened != ERROR_SUCCESS) {
        return {.outcome = Outcome::EntryUnopened, .code = static_cast<DWORD>(opened)};
    }
    AppName appName;
    Finding verdict = ReadAppName(os, entryKey, appName);
    if (IsAppNameForm(verdict.outcome)) {
        verdict.entryIndex = index;
        Tell(report, verdict);
        verdict = StartIfAccepted(os, verdict.path, commandParameters);
    }
    os.RegCloseKey(entryKey);
    return verdict;
}

}  // namespace

int IsExistingFile(const WindowsServices& os, const FilePath& path, Outcome* failure)
{
    const DWORD attributes = FileAttributes(os, path);
    const Outcome why = attributes == INVALID_FILE_ATTRIBUTES          ? Outcome::FileMissing
                        : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Outcome::FileIsFolder
                                                                       : Outcome::None;
    if (failure != nullptr && why != Outcome::None) {
        *failure = why;
    }
    return why == Outcome::None ? 1 : 0;
}

bool TryLaunchRegisteredCopy(const WindowsServices& os, const LaunchContext& context, const RunReport* report)
{
    HKEY applicationKey = nullptr;
    const LSTATUS opened = os.RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApplicationKey, 0, kRegistryAccess, &applicationKey);
    if (opened != ERROR_SUCCESS) {
        Tell(report, {.outcome = Outcome::ApplicationKeyUnopened, .code = static_cast<DWORD>(opened)});
        return false;
    }
    Tell(report, {.outcome = Outcome::ApplicationKeyOpened});

    Outcome verdict = Outcome::None;
    for (DWORD index = 0; verdict != Outcome::EntryStarted && verdict != Outcome::EntryDeclined; ++index) {
        PathBuffer entryName = {};
        DWORD capacity = sizeof entryName;  // in characters; the call overwrites it
        FILETIME lastWriteTime = {};
        const LSTATUS found =
            os.RegEnumKeyExA(applicationKey, index, entryName, &capacity, nullptr, nullptr, nullptr, &lastWriteTime);
        if (found != ERROR_SUCCESS) {
            Tell(report,
                 {.outcome = Outcome::EnumerationEnded, .code = static_cast<DWORD>(found), .entryIndex = index});
            break;
        }
        entryName[sizeof entryName - 1] = '\0';
        Finding entry = entryName[0] == '\0'
                            ? Finding{.outcome = Outcome::EntryNameEmpty}
                            : TryInstallEntry(os, report, applicationKey, index, entryName, context.commandParameters);
        entry.entryIndex = index;
        Tell(report, entry);
        verdict = entry.outcome;
    }
    os.RegCloseKey(applicationKey);
    return verdict == Outcome::EntryStarted || verdict == Outcome::EntryDeclined;
}
