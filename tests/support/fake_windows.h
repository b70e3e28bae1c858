// An in-memory Windows for the launcher's tests. It fills the same record of
// services the real system fills, and models what the launcher relies on: its
// module path (cut as Windows XP or later versions cut it), the ANSI code page
// with its lead bytes and the way it writes wide text (best-fit forms among
// them, see fake_code_pages.h), short paths, the version answers per request
// size, a registry with two views and typed values, files with attributes and
// version resources, the process heap, and a log of every start request. It
// counts open key handles and live heap blocks, and can make any one service
// call fail.
#pragma once

#include "platform/windows_services.h"
#include "tests/support/fake_code_pages.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct StartRequest {
    // ShellExecuteA or ShellExecuteW; WinExec; CreateProcessW.
    enum class Service { Shell, CommandLine, Process };
    Service service = Service::Shell;
    // Through a wide service: the strings below are then UTF-8 of what it was given.
    bool wide = false;
    bool windowGiven = false;
    bool verbGiven = false;
    std::string file;  // the file handed to the shell, or the whole command line
    bool parametersGiven = false;
    std::string parameters;
    bool directoryGiven = false;
    std::string directory;
    int showCommand = -1;  // for CreateProcessW: the startup record's, -1 unless its flags say it is used
    // CreateProcessW only.
    bool applicationNameGiven = false;
    bool inheritsHandles = false;
    DWORD creationFlags = 0;
    bool environmentGiven = false;
};

struct VersionAnswer {
    DWORD major;
    DWORD minor;
    DWORD build;
};

enum class VersionResource {
    None,                  // no version resource: the size query answers 0
    Valid,                 // a block whose root holds the fixed file information
    Unreadable,            // the size is known but reading the block fails
    NoRootRecord,          // the block is read but has no root record
    RootRunsPastBlockEnd,  // a full-length root record starting 8 bytes before the block's end
    ShortRootLength,       // the root record lies inside the block but is reported as 8 bytes
    RootOutsideBlock,      // the root record pointer lies outside the block, at a fixed record elsewhere
    RootPastBlock,         // the root record pointer lies just past the end of the block
    RootBeforeBlock,       // the root record pointer lies just before the start of the block
    RootAtBlockStart,      // a whole root record at the block's first byte
    RootAtBlockEnd,        // a whole root record ending at the block's last byte
};

struct FakeFile {
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    // False for a program Windows will not run (one built for another
    // processor, say): every start of it is refused with ERROR_BAD_FORMAT, and
    // ERROR_BAD_EXE_FORMAT as the last error.
    bool runs = true;
    VersionResource resource = VersionResource::None;
    DWORD productVersionMS = 0;
    DWORD productVersionLS = 0;
    DWORD fileVersionMS = 0;
    DWORD fileVersionLS = 0;
};

struct FakeValue {
    FakeValue() = default;
    FakeValue(DWORD valueType, std::string stored, std::wstring held = {})
        : type(valueType), bytes(std::move(stored)), wide(std::move(held))
    {
    }
    DWORD type = REG_SZ;
    std::string bytes;  // stored as is: a string value carries its terminator only if given one
    // A string value as Windows holds it, when given: the ANSI query then hands
    // over its form in the ANSI code page, best-fit where it lacks a character,
    // and `bytes` is not used. Without it the string is `bytes` read in the code page.
    std::wstring wide;
    // Bytes the wide query hands over after the string's units: the end of a
    // string value stored with an odd number of bytes. The ANSI query reads
    // whole units only and leaves them out.
    std::string wideTail;
};

struct FakeSubkey;

struct FakeKey {
    std::vector<FakeSubkey> subkeys;  // in enumeration order
    std::map<std::string, FakeValue> values;
    bool openFails = false;
    long enumerationFailsAt = -1;  // the index at which enumeration reports an error
    bool queryFails = false;
    // A refused query that still wrote the value and its size, both usable.
    bool queryFailsAfterWriting = false;
    // The same for the wide query only.
    bool wideQueryFailsAfterWriting = false;
};

// A key below another, by name. Its own record rather than a pair, which
// cannot hold a FakeKey before FakeKey is complete.
struct FakeSubkey {
    std::string first;  // the name
    FakeKey second;
};

// Four 16-bit numbers packed the way VS_FIXEDFILEINFO holds them.
struct PackedVersion {
    DWORD ms;
    DWORD ls;
};
PackedVersion PackVersion(unsigned major, unsigned minor, unsigned build, unsigned revision);

// What lies on the disc beside the machine a case sets up.
enum class DiscContents {
    Whole,        // the launcher at its path and Pictavera\Setup.exe beside it
    NoInstaller,  // the launcher alone
    NoLauncher,   // the installer alone
};

class FakeWindows {
public:
    FakeWindows();
    ~FakeWindows();
    FakeWindows(const FakeWindows&) = delete;
    FakeWindows& operator=(const FakeWindows&) = delete;

    // The record, filled with this model's services.
    WindowsServices Services() const;
    // The module handle the launcher is given.
    HMODULE Module() const;

    // --- The system the launcher sees -----------------------------------
    std::string modulePath = "D:\\launcher.exe";
    // The launcher's path as Windows holds it, when given: the ANSI query then
    // gives its best-fit form and `modulePath` is not used. Without it the
    // path is `modulePath` read in the code page.
    std::wstring modulePathWide;
    // Short paths, by long path. Windows answers a path not listed here with
    // the path itself, as on a volume where short names are switched off.
    std::map<std::wstring, std::wstring> shortPaths;
    // Text that the code page cannot write exactly although its characters are
    // in the model: written with its last character as '?'.
    std::set<std::wstring> unwritable;
    // Windows XP fills the whole buffer without a terminator when the path
    // does not fit; later versions cut it to the buffer and terminate it.
    bool cutsPathLikeWindowsXp = false;
    UINT ansiCodePage = 1252;
    std::map<UINT, CPINFO> codePages;  // what GetCPInfo answers; filled with Windows' answers for common pages
    // What GetVersionExA answers for each record size; a size not here is refused.
    std::map<DWORD, VersionAnswer> versionAnswers = {{156, {6, 1, 7601}}, {148, {6, 1, 7601}}};
    // HKEY_LOCAL_MACHINE as a 32-bit program sees it, and the 64-bit view.
    FakeKey registry32;
    FakeKey registry64;
    std::map<std::string, FakeFile> files;
    // Files known by their path as Windows holds it: the wide services find
    // these, and the files above by a path the code page writes exactly.
    std::map<std::wstring, FakeFile> wideFiles;
    std::uintptr_t shellExecuteResult = 42;  // above 32: success
    // What a refused ShellExecuteA or ShellExecuteW leaves for GetLastError:
    // ERROR_CANCELLED where the user declined the consent prompt.
    DWORD shellRefusal = ERROR_FILE_NOT_FOUND;
    // Programs the shell alone refuses, as a failing call refuses them, by the
    // path the start names (UTF-8 for a wide start, as the start log keeps it).
    std::set<std::string> refusedByShell;
    UINT winExecResult = 33;  // above 31: success
    bool createProcessFails = false;
    // What a refused WinExec or CreateProcessW leaves for GetLastError:
    // ERROR_ELEVATION_REQUIRED is Vista's answer for an installer.
    DWORD startRefusal = ERROR_FILE_NOT_FOUND;

    // --- Fault injection ---------------------------------------------------
    // The service call with this number (0 for the first call) fails the way
    // that service fails; -1 for none.
    long failingCall = -1;
    // Or: the `failingOccurrence`-th call (from 0) of the service named here; every call when negative.
    std::string failingService;
    int failingOccurrence = 0;

    // --- What the launcher did ---------------------------------------------
    std::vector<std::string> calls;  // service names, in call order
    // What each call was about: the key opened, the value's key, the enumeration
    // index, the file asked about, the version request size; empty for others.
    std::vector<std::string> callSubjects;
    std::vector<StartRequest> starts;
    std::vector<DWORD> versionRequestSizes;
    std::vector<REGSAM> keyOpenAccess;
    std::vector<std::string> openedKeyNames;  // sub-key names passed to successful opens
    int openKeys = 0;
    int mostOpenKeys = 0;
    int badCloses = 0;
    int liveBlocks = 0;
    int badFrees = 0;
    int openProcessHandles = 0;  // handles CreateProcessW gave and CloseHandle has not closed
    int badHandleCloses = 0;
    // Heap calls with HEAP_NO_SERIALIZE: on the process heap, which other threads
    // of the process (the loader's among them) also use, that is never safe.
    int unserializedHeapCalls = 0;

    // --- Building the registry and the disc --------------------------------
    // The key below HKEY_LOCAL_MACHINE in the given view, created with its parents.
    FakeKey& Key(const std::string& path, bool view32 = true);
    // An install entry below the application key with AppName as a string value.
    FakeKey& AddInstallEntry(const std::string& entryName, const std::string& appName);
    // The same, with AppName as Windows holds it (see FakeValue::wide).
    FakeKey& AddInstallEntryWide(const std::string& entryName, const std::wstring& appName);
    // Puts the launcher, at the path it uses, and its installer on the disc:
    // by their ANSI paths (the path itself or its short path), or by their
    // paths as Windows holds them where the launcher goes the wide route.
    void LayOutDisc(DiscContents disc);
    // An executable with the given product (and file) version.
    FakeFile& AddExecutable(const std::string& path, PackedVersion product, PackedVersion file = {0, 0});

    // The module path as Windows holds it, and as the ANSI interface gives it.
    std::wstring ModulePathWide() const;
    std::string ModulePathAnsi() const;
    // The ANSI code page as the conversions model it.
    CodePageModel Page() const;
    // `wide` in the ANSI code page, with best-fit forms or without.
    AnsiText Write(const std::wstring& wide, bool bestFit) const;
    // How the ANSI interfaces write `wide`: best-fit where the code page lacks a character.
    std::string BestFitAnsi(const std::wstring& wide) const;
    // `bytes` read in the ANSI code page.
    std::wstring ReadAnsi(const std::string& bytes) const;

    // Used by the service functions.
    static FakeWindows& Current();
    bool NextCallFails(const char* service, const std::string& subject = "");
    struct OpenKey {
        FakeKey* key;
        std::string name;  // the sub-key name it was opened with
    };
    std::string lastVersionPath;  // the file whose version information is being read
    std::wstring lastConverted;   // the text last written in a code page, read back next
    std::map<HKEY, OpenKey> handles;
    std::map<void*, std::size_t> blocks;
    std::set<HANDLE> processHandles;
    DWORD lastError = 0;
    unsigned nextHandle = 0x1000;
    // The file at a path as Windows holds it, or nullptr.
    const FakeFile* FindWide(const std::wstring& path) const;
    // The file a start names: by its ANSI path, or with `wide` by its path as
    // Windows holds it (UTF-8, as the start log keeps it); nullptr for none.
    const FakeFile* Program(const std::string& path, bool wide) const;
};

// The registry path the launcher reads.
constexpr char kApplicationKeyPath[] = "SOFTWARE\\Velmora\\Pictavera";
