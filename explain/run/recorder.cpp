#include "explain/run/recorder.h"

#include "explain/run/program_check.h"
#include "explain/text/bounded_copy.h"

#include <cstdint>
#include <cstring>

namespace {

struct Recording {
    WindowsServices real;
    ProgramReader programs;
    RunAccount* account;
    EntryAccount* entry;  // the entry last enumerated, or nullptr
    DWORD refusal;        // why the last held-back start was refused, for GetLastError; 0 for a start
};

Recording recording;

DWORD WINAPI KeepGetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    const DWORD count = recording.real.GetModuleFileNameA(module, fileName, size);
    // Windows XP leaves a path that fills the buffer unterminated: copy at most the buffer.
    CopyBounded(recording.account->modulePath, sizeof recording.account->modulePath, fileName,
                size < kPathBufferSize ? size : kPathBufferSize);
    return count;
}

DWORD WINAPI KeepGetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const DWORD count = recording.real.GetModuleFileNameW(module, fileName, size);
    RunAccount& account = *recording.account;
    // Kept only when whole: a count of the buffer's size is a path cut to it.
    account.modulePathWideKept = count != 0 && count < size;
    CopyBounded(account.modulePathWide, kPathBufferSize, fileName, account.modulePathWideKept ? size : 0);
    return count;
}

UINT WINAPI KeepGetACP()
{
    recording.account->codePage = recording.real.GetACP();
    return recording.account->codePage;
}

LSTATUS WINAPI KeepRegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameCapacity, LPDWORD reserved,
                                 LPSTR className, LPDWORD classCapacity, PFILETIME lastWriteTime)
{
    const LSTATUS status =
        recording.real.RegEnumKeyExA(key, index, name, nameCapacity, reserved, className, classCapacity, lastWriteTime);
    if (status != ERROR_SUCCESS) {
        return status;  // the scan ends here: no value is asked for after it
    }
    RunAccount& account = *recording.account;
    EntryAccount& entry = account.entries[KeptEntrySlot(index)];
    entry = EntryAccount{};
    entry.index = index;
    entry.form = Outcome::None;
    entry.verdict = Outcome::None;
    CopyText(entry.name, sizeof entry.name, name);
    ++account.entriesVisited;
    recording.entry = &entry;
    return status;
}

LSTATUS WINAPI KeepRegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    const DWORD capacity = dataSize != nullptr ? *dataSize : 0;
    const LSTATUS status = recording.real.RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
    if (EntryAccount* entry = recording.entry) {
        entry->valueAsked = true;
        entry->valueType = type != nullptr ? *type : REG_NONE;
        entry->valueSize = dataSize != nullptr ? *dataSize : 0;
        // What the query wrote: the data up to its size, or the whole buffer when it did not fit.
        DWORD kept = status == ERROR_SUCCESS && entry->valueSize < capacity ? entry->valueSize : capacity;
        kept = kept < sizeof entry->value ? kept : sizeof entry->value;
        entry->valueKept = data != nullptr && (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) ? kept : 0;
        if (entry->valueKept > 0) {
            std::memcpy(entry->value, data, entry->valueKept);
        }
    }
    return status;
}

LSTATUS WINAPI KeepRegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    const LSTATUS status = recording.real.RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
    if (EntryAccount* entry = recording.entry) {
        entry->valueWideKept = status == ERROR_SUCCESS;
        const std::size_t units = entry->valueWideKept && dataSize != nullptr ? *dataSize / sizeof(WCHAR) : 0;
        CopyBounded(entry->valueWide, kPathBufferSize, reinterpret_cast<const WCHAR*>(data), units);
    }
    return status;
}

// The folder of the ANSI `path`, walked by character: its length up to its
// last separator, or with it where the folder is a drive's root ("D:\").
std::size_t AnsiFolderLength(const LeadByteSet& leadBytes, const char* path)
{
    std::size_t length = 0;
    for (std::size_t at = 0; path[at] != '\0'; at += CharacterLength(leadBytes, path + at)) {
        if (!IsLeadByte(leadBytes, path[at]) && (path[at] == '\\' || path[at] == '/')) {
            length = at;
        }
    }
    return length == 2 && path[1] == ':' ? 3 : length;
}

// The same for a wide path.
std::size_t WideFolderLengthOf(const WCHAR* path)
{
    const std::size_t length = WideFolderLength(path);
    return length > 1 && !(length == 3 && path[1] == L':') ? length - 1 : length;
}

// Why Windows refuses to start the program at `program` (as Windows holds
// it): it is not there (ERROR_FILE_NOT_FOUND), nor is its folder
// (ERROR_PATH_NOT_FOUND), it is no program this Windows runs
// (ERROR_BAD_EXE_FORMAT), or a folder as a command line (ERROR_ACCESS_DENIED).
// 0 for one it starts.
DWORD RefusalFor(bool commandLine, const WCHAR* program, DWORD programAttributes, bool folderMissing)
{
    if (IsMissing(programAttributes)) {
        return folderMissing ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
    }
    // The shell opens a folder in a window; as a command line it runs nothing.
    if ((programAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return commandLine ? static_cast<DWORD>(ERROR_ACCESS_DENIED) : 0;
    }
    static unsigned char start[kProgramHeaderBytes];
    const std::size_t read = recording.programs.readStart(program, start, sizeof start);
    const ProgramVerdict verdict = JudgeProgram(start, read, recording.programs.nativeArchitecture);
    return verdict == ProgramVerdict::OtherMachine || verdict == ProgramVerdict::NotAProgram
               ? static_cast<DWORD>(ERROR_BAD_EXE_FORMAT)
               : 0;
}

// What a start service answers for that reason: WinExec and the shell answer
// ERROR_BAD_FORMAT for a program they will not run, else the reason's own number.
DWORD StartServiceAnswer(DWORD refusal)
{
    return refusal == static_cast<DWORD>(ERROR_BAD_EXE_FORMAT) ? static_cast<DWORD>(ERROR_BAD_FORMAT) : refusal;
}

// The program a start names: the file, or the command line without the
// quotes the launcher puts around a path.
template <typename Unit>
void KeepProgram(bool commandLine, const Unit* file, Unit* program, std::size_t capacity)
{
    std::size_t length = 0;
    while (file[length] != 0) {
        ++length;
    }
    const bool quoted = commandLine && length >= 2 && file[0] == '"' && file[length - 1] == '"';
    CopyBounded(program, capacity, file + (quoted ? 1 : 0), quoted ? length - 2 : length);
}

// Never starts anything: keeps the request in the account, in place of any
// before it (the run ends with the last one), and answers as Windows would:
// a program that is not there is refused. Returns the reason for the refusal,
// which GetLastError then gives, or 0 for a start.
DWORD HoldAnsiStart(bool commandLine, const char* file, const char* parameters, const char* directory)
{
    RunAccount& account = *recording.account;
    ++account.startRequests;
    StartAccount& start = account.start;
    start = StartAccount{};
    CopyText(start.file, sizeof start.file, file);
    start.parametersGiven = parameters != nullptr;
    CopyText(start.parameters, sizeof start.parameters, parameters);
    start.directoryGiven = directory != nullptr;
    CopyText(start.directory, sizeof start.directory, directory);
    KeepProgram(commandLine, start.file, start.program, sizeof start.program);
    start.programAttributes = recording.real.GetFileAttributesA(start.program);
    PathBuffer folder = {};
    CopyBounded(folder, sizeof folder, start.program, AnsiFolderLength(account.leadBytes, start.program));
    // A name without a folder is in the current folder, which is there.
    const bool folderMissing = folder[0] != '\0' && IsMissing(recording.real.GetFileAttributesA(folder));
    // The launcher starts only a path the code page writes exactly: it reads back as itself.
    WideStartPath program = {};
    recording.real.MultiByteToWideChar(CP_ACP, 0, start.program, -1, program,
                                       static_cast<int>(sizeof program / sizeof(WCHAR)));
    recording.refusal = RefusalFor(commandLine, program, start.programAttributes, folderMissing);
    return recording.refusal;
}

// The same through the wide services.
DWORD HoldWideStart(bool commandLine, const WCHAR* file, const WCHAR* parameters, const WCHAR* directory)
{
    RunAccount& account = *recording.account;
    ++account.startRequests;
    StartAccount& start = account.start;
    start = StartAccount{};
    start.wide = true;
    constexpr std::size_t kStartUnits = sizeof start.fileWide / sizeof(WCHAR);
    CopyText(start.fileWide, kStartUnits, file);
    start.parametersGiven = parameters != nullptr;
    CopyText(start.parametersWide, kPathBufferSize, parameters);
    start.directoryGiven = directory != nullptr;
    CopyText(start.directoryWide, kPathBufferSize, directory);
    KeepProgram(commandLine, start.fileWide, start.programWide, kStartUnits);
    start.programAttributes = recording.real.GetFileAttributesW(start.programWide);
    WidePathBuffer folder = {};
    CopyBounded(folder, kPathBufferSize, start.programWide, WideFolderLengthOf(start.programWide));
    const bool folderMissing = folder[0] != 0 && IsMissing(recording.real.GetFileAttributesW(folder));
    recording.refusal = RefusalFor(commandLine, start.programWide, start.programAttributes, folderMissing);
    return recording.refusal;
}

UINT WINAPI HoldWinExec(LPCSTR commandLine, UINT /*showCommand*/)
{
    // WinExec answers the reason itself (31 or less) for a refusal, more than 31 for a start.
    const DWORD refusal = HoldAnsiStart(true, commandLine, nullptr, nullptr);
    return refusal != 0 ? static_cast<UINT>(StartServiceAnswer(refusal)) : 33;
}

// What a successful start answers: more than 32, as any address in this program is.
char startAnswer;

// The shell answers SE_ERR_FNF (2) or SE_ERR_PNF (3) for a program that is not
// there, the same numbers as the reasons, and ERROR_BAD_FORMAT for one it will not run.
HINSTANCE ShellAnswer(DWORD refusal)
{
    if (refusal == 0) {
        return reinterpret_cast<HINSTANCE>(&startAnswer);
    }
    // The shell hands a refusal over as a small number in the place of a handle.
    const std::uintptr_t answer = StartServiceAnswer(refusal);
    return reinterpret_cast<HINSTANCE>(answer);  // NOLINT(performance-no-int-to-ptr)
}

HINSTANCE WINAPI HoldShellExecuteA(HWND /*window*/, LPCSTR /*verb*/, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT /*showCommand*/)
{
    return ShellAnswer(HoldAnsiStart(false, file, parameters, directory));
}

HINSTANCE WINAPI HoldShellExecuteW(HWND /*window*/, LPCWSTR /*verb*/, LPCWSTR file, LPCWSTR parameters,
                                   LPCWSTR directory, INT /*showCommand*/)
{
    return ShellAnswer(HoldWideStart(false, file, parameters, directory));
}

DWORD WINAPI HeldLastError()
{
    return recording.refusal != 0 ? recording.refusal : recording.real.GetLastError();
}

// The handles a held-back CreateProcessW hands out: addresses in this program,
// which no real handle is, so that closing them never reaches Windows.
char heldProcess;
char heldThread;

bool IsHeldHandle(HANDLE handle)
{
    return handle == static_cast<HANDLE>(&heldProcess) || handle == static_cast<HANDLE>(&heldThread);
}

BOOL WINAPI HoldCreateProcessW(LPCWSTR /*applicationName*/, LPWSTR commandLine,
                               LPSECURITY_ATTRIBUTES /*processAttributes*/, LPSECURITY_ATTRIBUTES /*threadAttributes*/,
                               BOOL /*inheritHandles*/, DWORD /*creationFlags*/, LPVOID /*environment*/,
                               LPCWSTR /*currentDirectory*/, LPSTARTUPINFOW /*startupInfo*/,
                               LPPROCESS_INFORMATION processInformation)
{
    if (HoldWideStart(true, commandLine, nullptr, nullptr) != 0) {
        return 0;
    }
    if (processInformation != nullptr) {
        *processInformation = PROCESS_INFORMATION{&heldProcess, &heldThread, 0, 0};
    }
    return 1;
}

BOOL WINAPI HoldCloseHandle(HANDLE handle)
{
    return IsHeldHandle(handle) ? 1 : recording.real.CloseHandle(handle);
}

}  // namespace

WindowsServices StartRecording(const WindowsServices& real, const ProgramReader& programs, RunAccount& account)
{
    std::memset(&account, 0, sizeof account);
    recording = Recording{real, programs, &account, nullptr, 0};
    WindowsServices os = real;
    os.GetModuleFileNameA = &KeepGetModuleFileNameA;
    os.GetModuleFileNameW = &KeepGetModuleFileNameW;
    os.GetACP = &KeepGetACP;
    os.RegEnumKeyExA = &KeepRegEnumKeyExA;
    os.RegQueryValueExA = &KeepRegQueryValueExA;
    os.RegQueryValueExW = &KeepRegQueryValueExW;
    os.WinExec = &HoldWinExec;
    os.ShellExecuteA = &HoldShellExecuteA;
    os.ShellExecuteW = &HoldShellExecuteW;
    os.CreateProcessW = &HoldCreateProcessW;
    os.CloseHandle = &HoldCloseHandle;
    os.GetLastError = &HeldLastError;
    return os;
}

void EndRecording()
{
    recording = Recording{};
}
