/*
 * Stands in for the console, standard handles, desktop folder lookup, code-page conversion and
 * file services that the program calls through a ConsoleServices table. All of these answer from
 * the fields of whichever FakeConsole was constructed last. Services() hands out plain function
 * pointers, and each one reaches that state through Current(), so a FakeConsole must be alive
 * across every call made through the table. Many services first ask NextCallFails whether this
 * numbered call is the injected failure. They then check handles and arguments, set lastError
 * through Fail when refusing, and otherwise read from input or append to screen, the byte buffers
 * or files. File handles count up from nextHandle and map to names in openNames until they are
 * closed.
 */
#include "tests/support/fake_console.h"

#include "tests/support/fake_code_pages.h"

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The FakeConsole every service reads and writes. The constructor sets it and the destructor
// clears it, so a FakeConsole must be alive whenever a service runs.
FakeConsole* current = nullptr;

// Fixed values for the three standard handles. They stay below the 0x100 where nextHandle starts
// numbering file handles, so a standard handle never equals an open file's handle.
HANDLE const kInput = reinterpret_cast<HANDLE>(0x10);
HANDLE const kOutput = reinterpret_cast<HANDLE>(0x11);
HANDLE const kError = reinterpret_cast<HANDLE>(0x12);

// Picks the conversion model for a code page, with CP_ACP standing for the fake's ansiCodePage, so
// the current ANSI page follows whatever the test set.
CodePageModel Model(UINT codePage)
{
    return ModelOf(codePage == CP_ACP ? FakeConsole::Current().ansiCodePage : codePage);
}

// Returns the text before the last backslash: "C:\\work\\a.txt" gives "C:\\work" and "C:\\a.txt"
// gives "C:", which is how the folders set names a drive's root.
std::wstring FolderOf(const std::wstring& name)
{
    const std::size_t at = name.rfind(L'\\');
    return at == std::wstring::npos ? std::wstring() : name.substr(0, at);
}

// Records the error for GetLastError and returns 0. Callers either return that directly as a
// failed BOOL or ignore it when their own failure value differs.
BOOL Fail(DWORD error)
{
    FakeConsole::Current().lastError = error;
    return 0;
}

// The injected failure of `service`, when this call is the one to fail.
bool Injected(const char* service)
{
    FakeConsole& c = FakeConsole::Current();
    if (!c.NextCallFails(service)) {
        return false;
    }
    // Only the error code comes from the fault settings; each caller returns its own failure
    // value.
    c.lastError = c.failingError;
    return true;
}

// Missing handles are checked before invalid ones, so an id in both sets gives nullptr. An id that
// is none of the three standard ones gives INVALID_HANDLE_VALUE.
HANDLE WINAPI FakeGetStdHandle(DWORD which)
{
    if (FakeConsole::Current().missingHandles.count(which) != 0) {
        return nullptr;
    }
    if (FakeConsole::Current().invalidHandles.count(which) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    switch (which) {
        case STD_INPUT_HANDLE:
            return kInput;
        case STD_OUTPUT_HANDLE:
            return kOutput;
        case STD_ERROR_HANDLE:
            return kError;
        default:
            return INVALID_HANDLE_VALUE;
    }
}

// A standard handle counts as a console only while its own flag is set; file handles and unknown
// values never do.
bool IsConsole(HANDLE handle)
{
    const FakeConsole& c = FakeConsole::Current();
    return (handle == kOutput && c.outputIsConsole) || (handle == kError && c.errorIsConsole) ||
           (handle == kInput && c.inputIsConsole);
}

BOOL WINAPI FakeGetConsoleMode(HANDLE console, LPDWORD mode)
{
    if (Injected("GetConsoleMode")) {
        return 0;
    }
    // Only the input's mode is kept. Both output handles, when they are consoles, report the same
    // fixed mode whatever SetConsoleMode was asked.
    if (!IsConsole(console)) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    *mode = console == kInput ? FakeConsole::Current().inputMode : 3;
    return 1;
}

BOOL WINAPI FakeSetConsoleMode(HANDLE console, DWORD mode)
{
    FakeConsole& c = FakeConsole::Current();
    if (Injected("SetConsoleMode")) {
        return 0;
    }
    // Only the console input's mode can be set; an output handle is refused even when it is a
    // console.
    if (console != kInput || !c.inputIsConsole) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    c.inputMode = mode;
    // Every mode set is also appended here, so a test can check the order of changes, such as a
    // mode switched and later restored.
    c.inputModes.push_back(mode);
    return 1;
}

// The console's own read: without line mode what is there, up to `count`; with it a line.
BOOL WINAPI FakeReadConsoleW(HANDLE console, LPVOID text, DWORD count, LPDWORD read, LPVOID)
{
    FakeConsole& c = FakeConsole::Current();
    if (Injected("ReadConsoleW")) {
        return 0;
    }
    // A zero count is refused as a bad handle is.
    if (console != kInput || !c.inputIsConsole || count == 0) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // Keys typed ahead are all there at once: only line mode stops at a line's end.
    std::size_t end = c.input.size();
    // With line mode on and a '\n' still ahead, the read ends just after it: input "ab\r\ncd" read
    // from 0 ends at 4 and gives "ab\r\n". Without a '\n' ahead, the read runs to the end of
    // input.
    if ((c.inputMode & ENABLE_LINE_INPUT) != 0 && c.input.find('\n', c.inputRead) != std::string::npos) {
        end = c.input.find('\n', c.inputRead) + 1;
    }
    // The room in the caller's buffer then caps the read: from 0 with a count of 2, end becomes 2,
    // which leaves "\r\ncd" for the next read.
    end = end - c.inputRead > count ? c.inputRead + count : end;
    auto* units = static_cast<WCHAR*>(text);
    for (std::size_t i = c.inputRead; i < end; ++i) {
        // Each byte becomes one UTF-16 unit of the same numeric value, with no code page applied,
        // so byte 0xE9 arrives as U+00E9.
        units[i - c.inputRead] = static_cast<WCHAR>(static_cast<unsigned char>(c.input[i]));
    }
    *read = static_cast<DWORD>(end - c.inputRead);
    // Advances the read position that ReadFile also uses, so both kinds of read consume one
    // stream.
    c.inputRead = end;
    return 1;
}

HRESULT WINAPI FakeSHGetFolderPathW(HWND, int folder, HANDLE, DWORD flags, LPWSTR path)
{
    const FakeConsole& c = FakeConsole::Current();
    constexpr int kDesktopFolder = 0x0010;  // CSIDL_DESKTOPDIRECTORY
    constexpr DWORD kDefaultPlace = 1;      // SHGFP_TYPE_DEFAULT
    // Only the desktop folder is modelled; any other folder gets an empty path and an error
    // result.
    if (folder != kDesktopFolder) {
        path[0] = 0;
        return static_cast<HRESULT>(0x80070057L);
    }
    // A failed answer may come with a path all the same: only the answer tells.
    const std::wstring& named = flags == kDefaultPlace ? c.desktopByDefault : c.desktop;
    std::copy(named.begin(), named.end(), path);
    path[named.size()] = 0;
    return c.desktopAnswer;
}

BOOL WINAPI FakeWriteConsoleW(HANDLE console, const VOID* text, DWORD count, LPDWORD written, LPVOID)
{
    FakeConsole& c = FakeConsole::Current();
    if (Injected("WriteConsoleW")) {
        return 0;
    }
    // The input handle is refused even when it is a console, and so is any handle whose console
    // flag is off.
    if (!IsConsole(console) || console == kInput) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // A non-zero limit makes the console take only part of a long write: 10 units with a limit of
    // 4 take 4 and report 4 written, so the caller must write the rest again.
    const DWORD taken = c.consoleTakesAtMost != 0 && count > c.consoleTakesAtMost ? c.consoleTakesAtMost : count;
    // Both output handles append to the same screen, in call order.
    c.screen.append(static_cast<const wchar_t*>(text), taken);
    *written = taken;
    return 1;
}

BOOL WINAPI FakeGetConsoleScreenBufferInfo(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info)
{
    const FakeConsole& c = FakeConsole::Current();
    // A width of 0 makes the call fail as a bad handle does, and the input handle always fails.
    if (!IsConsole(console) || console == kInput || c.windowColumns == 0) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    *info = {};
    // The buffer is windowColumns wide and 300 rows tall. The window spans columns 4 to 4 +
    // windowColumns - 1, so with 80 columns Left is 4 and Right is 83, and Right - Left + 1 is
    // still 80.
    info->dwSize = {c.windowColumns, 300};
    // A window scrolled to the right shows the same number of columns.
    info->srWindow = {4, 0, static_cast<SHORT>(4 + c.windowColumns - 1), 24};
    return 1;
}

DWORD WINAPI FakeGetConsoleProcessList(LPDWORD processes, DWORD capacity)
{
    FakeConsole& c = FakeConsole::Current();
    // With no console processes, or no room at all, the call fails and answers 0.
    if (c.consoleProcesses == 0 || capacity == 0) {
        Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
        return 0;
    }
    // Fills at most capacity ids, counting up from processId (4242, 4243, and so on by default).
    // It still answers the full count, so a count above capacity shows that the buffer held only
    // part of the list.
    for (DWORD i = 0; i < c.consoleProcesses && i < capacity; ++i) {
        processes[i] = c.processId + i;
    }
    return c.consoleProcesses;
}

BOOL WINAPI FakeReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED)
{
    FakeConsole& c = FakeConsole::Current();
    if (Injected("ReadFile")) {
        return 0;
    }
    // Only standard input can be read; any other handle, a created file included, is refused with
    // ERROR_ACCESS_DENIED.
    if (file != kInput) {
        return Fail(static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    std::size_t count = c.input.size() - c.inputRead;
    // A non-zero inputPiece models a pipe: with 10 bytes left and a piece of 4, this read takes 4.
    if (c.inputPiece != 0 && count > c.inputPiece) {
        count = c.inputPiece;
    }
    if (c.inputIsConsole) {
        // A console in line mode answers with one line at a time.
        const std::size_t lineEnd = c.input.find('\n', c.inputRead);
        // For a console, a line end then sets the count itself and replaces the pipe's piece: with
        // "ab\r\ncd" left, count is 4 whatever inputPiece is.
        if (lineEnd != std::string::npos) {
            count = lineEnd + 1 - c.inputRead;
        }
    }
    // The caller's size caps the count last. At the end of input the count is 0 and the read still
    // succeeds, which is how end of input shows.
    count = count < size ? count : size;
    std::memcpy(buffer, c.input.data() + c.inputRead, count);
    c.inputRead += count;
    *read = static_cast<DWORD>(count);
    return 1;
}

BOOL WINAPI FakeWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED)
{
    FakeConsole& c = FakeConsole::Current();
    const char* text = static_cast<const char*>(bytes);
    *written = 0;
    // The written count was cleared first, so any failure reports 0 bytes, except a partly full
    // disk, which reports what it took.
    if (Injected("WriteFile")) {
        return 0;
    }
    if (file == kOutput || file == kError) {
        // A console handle's bytes go to consoleBytes. When redirected, standard output and
        // standard error fill separate buffers.
        std::string& target = IsConsole(file) ? c.consoleBytes : file == kOutput ? c.output : c.error;
        // A non-zero redirectedTakesAtMost models a pipe that takes part of a write; the short
        // count is reported through written, with success.
        const DWORD taken =
            c.redirectedTakesAtMost != 0 && size > c.redirectedTakesAtMost ? c.redirectedTakesAtMost : size;
        target.append(text, taken);
        *written = taken;
        return 1;
    }
    // Any other handle must be a file opened by CreateFileW.
    auto name = c.openNames.find(file);
    if (name == c.openNames.end()) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    std::string& content = c.files[name->second];
    DWORD taken = size;
    // With diskFullAt set, a file can grow only to that many bytes: a file holding 8 bytes with
    // diskFullAt 10 takes 2 of a 5-byte write, reports 2 written and fails with ERROR_DISK_FULL.
    if (c.diskFullAt >= 0) {
        const std::size_t room = content.size() < static_cast<std::size_t>(c.diskFullAt)
                                     ? static_cast<std::size_t>(c.diskFullAt) - content.size()
                                     : 0;
        taken = room < size ? static_cast<DWORD>(room) : size;
    }
    content.append(text, taken);
    *written = taken;
    return taken == size ? 1 : Fail(static_cast<DWORD>(ERROR_DISK_FULL));
}

// The same conversions as the in-memory Windows of the launcher, flags and all.
int WINAPI FakeMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int size, LPWSTR wide, int capacity)
{
    // With the injected failure, the conversion is not attempted and the call answers 0.
    if (Injected("MultiByteToWideChar")) {
        return 0;
    }
    return ConvertToWide(Model(codePage), flags, bytes, size, wide, capacity, FakeConsole::Current().lastError);
}

int WINAPI FakeWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int count, LPSTR bytes, int capacity,
                                   LPCSTR defaultChar, LPBOOL usedDefault)
{
    if (Injected("WideCharToMultiByte")) {
        return 0;
    }
    return ConvertToBytes(Model(codePage), flags, wide, count, bytes, capacity, defaultChar, usedDefault,
                          FakeConsole::Current().lastError);
}

HANDLE WINAPI FakeCreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                              HANDLE)
{
    FakeConsole& c = FakeConsole::Current();
    const std::wstring path(name);
    if (Injected("CreateFileW")) {
        return INVALID_HANDLE_VALUE;
    }
    // Only a write-only open that creates a new file is accepted; any other access or disposition
    // is refused before the folder is looked at.
    if (access != GENERIC_WRITE || disposition != CREATE_NEW) {
        Fail(static_cast<DWORD>(ERROR_ACCESS_DENIED));  // the program only ever creates new files
        return INVALID_HANDLE_VALUE;
    }
    // Checks run in this order: missing folder, read-only folder, existing name. So a new name in
    // a read-only folder gives ERROR_ACCESS_DENIED, and an existing name in a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    if (c.folders.count(FolderOf(path)) == 0) {
        Fail(static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
        return INVALID_HANDLE_VALUE;
    }
    if (c.readOnlyFolders.count(FolderOf(path)) != 0) {
        Fail(static_cast<DWORD>(ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    // A folder of the same name also counts as existing.
    if (c.files.count(path) != 0 || c.folders.count(path) != 0) {
        Fail(static_cast<DWORD>(ERROR_FILE_EXISTS));
        return INVALID_HANDLE_VALUE;
    }
    // The file exists, empty, from the moment it is created, even if nothing is written to it
    // later.
    c.files[path] = "";
    // Handles count up by one from nextHandle, and openFiles counts the handles not yet closed, so
    // a test can check that every file was closed.
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(c.nextHandle++));
    c.openNames[handle] = path;
    ++c.openFiles;
    return handle;
}

BOOL WINAPI FakeFlushFileBuffers(HANDLE file)
{
    if (Injected("FlushFileBuffers")) {
        return 0;
    }
    // Flushing only checks that the handle is an open file, since every write already lands in
    // files.
    return FakeConsole::Current().openNames.count(file) != 0 ? 1 : Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

BOOL WINAPI FakeCloseHandle(HANDLE handle)
{
    FakeConsole& c = FakeConsole::Current();
    // An unknown or already closed handle fails here, before the fault settings are consulted, so
    // such calls do not count toward failingOccurrence.
    if (c.openNames.erase(handle) == 0) {
        return Fail(static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    --c.openFiles;
    // A handle whose closing fails is closed all the same, as Windows does.
    return Injected("CloseHandle") ? 0 : 1;
}

// True when any open handle names the file; moving or deleting such a file is refused with a
// sharing violation.
bool IsOpen(const std::wstring& name)
{
    for (const auto& [handle, openName] : FakeConsole::Current().openNames) {
        if (openName == name) {
            return true;
        }
    }
    return false;
}

BOOL WINAPI FakeMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    FakeConsole& c = FakeConsole::Current();
    const std::wstring source(from);
    const std::wstring target(to);
    if (Injected("MoveFileExW")) {
        return 0;
    }
    // Checks run in this order: source missing, source open, target is a folder or sits in a
    // read-only folder, target's folder missing, and target exists without
    // MOVEFILE_REPLACE_EXISTING.
    if (c.files.count(source) == 0) {
        return Fail(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    if (IsOpen(source)) {
        return Fail(32);  // ERROR_SHARING_VIOLATION
    }
    if (c.folders.count(target) != 0 || c.readOnlyFolders.count(FolderOf(target)) != 0) {
        return Fail(static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    if (c.folders.count(FolderOf(target)) == 0) {
        return Fail(static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    if (c.files.count(target) != 0 && (flags & MOVEFILE_REPLACE_EXISTING) == 0) {
        return Fail(static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    // The content is copied under the target name, replacing any old content, before the source
    // name is dropped.
    c.files[target] = c.files[source];
    c.files.erase(source);
    return 1;
}

BOOL WINAPI FakeDeleteFileW(LPCWSTR name)
{
    FakeConsole& c = FakeConsole::Current();
    // No injected failure is offered here. An open file is refused; otherwise the name must be in
    // files.
    if (IsOpen(name)) {
        return Fail(32);  // ERROR_SHARING_VIOLATION
    }
    return c.files.erase(name) != 0 ? 1 : Fail(static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

DWORD WINAPI FakeGetLastError()
{
    return FakeConsole::Current().lastError;
}

DWORD WINAPI FakeGetCurrentProcessId()
{
    return FakeConsole::Current().processId;
}

}  // namespace

FakeConsole::FakeConsole()
{
    // The FakeConsole constructed last is the one every service uses, and destroying any
    // FakeConsole clears it.
    current = this;
}

FakeConsole::~FakeConsole()
{
    current = nullptr;
}

FakeConsole& FakeConsole::Current()
{
    return *current;
}

bool FakeConsole::NextCallFails(const char* service)
{
    // The count is kept per service name and read before it is incremented, so occurrences are
    // numbered from 0: with failingOccurrence 1, the second call of failingService fails. A
    // negative failingOccurrence fails every call.
    const int occurrence = callCounts[service]++;
    return failingService == service && (failingOccurrence < 0 || failingOccurrence == occurrence);
}

ConsoleServices FakeConsole::Services() const
{
    // The table is zero-initialised, so any member not set below stays null. The pointers lead to
    // free functions that reach state through Current(), not through this object.
    ConsoleServices console = {};
    console.GetStdHandle = &FakeGetStdHandle;
    console.GetConsoleMode = &FakeGetConsoleMode;
    console.WriteConsoleW = &FakeWriteConsoleW;
    console.GetConsoleScreenBufferInfo = &FakeGetConsoleScreenBufferInfo;
    console.GetConsoleProcessList = &FakeGetConsoleProcessList;
    console.SetConsoleMode = &FakeSetConsoleMode;
    console.ReadConsoleW = &FakeReadConsoleW;
    console.SHGetFolderPathW = &FakeSHGetFolderPathW;
    console.ReadFile = &FakeReadFile;
    console.WriteFile = &FakeWriteFile;
    console.MultiByteToWideChar = &FakeMultiByteToWideChar;
    console.WideCharToMultiByte = &FakeWideCharToMultiByte;
    console.CreateFileW = &FakeCreateFileW;
    console.FlushFileBuffers = &FakeFlushFileBuffers;
    console.CloseHandle = &FakeCloseHandle;
    console.MoveFileExW = &FakeMoveFileExW;
    console.DeleteFileW = &FakeDeleteFileW;
    console.GetLastError = &FakeGetLastError;
    console.GetCurrentProcessId = &FakeGetCurrentProcessId;
    return console;
}

std::wstring Utf16(const std::string& utf8)
{
    // Builds expected UTF-16 text with the same code-page model that the fake conversions use.
    return ReadInCodePage(ModelOf(CP_UTF8), utf8);
}

std::wstring FromCodePage(UINT codePage, const std::string& text)
{
    // Reads the bytes through the model of the given page, as the fake conversions read them.
    return ReadInCodePage(ModelOf(codePage), text);
}
