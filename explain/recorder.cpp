/*
 * Builds a WindowsServices record whose functions forward each call to the real record kept in one
 * file-level Recording and, while noting is on, write the call and its answer into a RunTrace.
 * Registry calls follow a small state machine: an open under HKEY_LOCAL_MACHINE sets the
 * application key, each successful enumeration of that key makes a fresh entry current, and later
 * queries, opens, allocations and file checks are noted against that entry until enumeration fails
 * or the key is closed. WinExec and ShellExecuteA are noted and answer success without starting
 * anything. Calls must come in the order StartRecording, then any use of the returned record,
 * optionally StopNoting, then EndRecording.
 */
#include "explain/recorder.h"

#include <cstring>

namespace {

// The single recording's state: the services forwarded to, the trace written, whether noting is
// on, the open application key and the entry that calls are attributed to.
struct Recording {
    WindowsServices real;
    RunTrace* trace;
    bool noting;
    bool applicationKeyOpen;
    HKEY applicationKey;
    EntryTrace* entry;  // the entry being visited, or nullptr
};

// Points at `recording` between StartRecording and EndRecording; every Note function reads
// active->real without a check, so none may run while this is nullptr.
Recording* active = nullptr;
Recording recording;

// The state to note into, or nullptr when calls are not being noted.
RunTrace* Noting()
{
    return active != nullptr && active->noting ? active->trace : nullptr;
}

EntryTrace* CurrentEntry()
{
    return Noting() != nullptr ? active->entry : nullptr;
}

// Copies at most capacity - 1 characters and always terminates, so capacity must be at least 1; a
// null `text` gives an empty string. With capacity 4, "abcdef" becomes "abc".
void CopyBounded(char* target, std::size_t capacity, const char* text)
{
    std::size_t length = 0;
    if (text != nullptr) {
        while (length + 1 < capacity && text[length] != '\0') {
            target[length] = text[length];
            ++length;
        }
    }
    target[length] = '\0';
}

DWORD WINAPI NoteGetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    const DWORD count = active->real.GetModuleFileNameA(module, fileName, size);
    if (RunTrace* trace = Noting()) {
        trace->modulePathAsked = true;
        trace->modulePathCount = count;
        // Windows XP leaves a path that fills the buffer unterminated: copy at most the buffer.
        std::size_t length = 0;
        while (length < size && length < kPathBufferSize && fileName[length] != '\0') {
            trace->modulePath[length] = fileName[length];
            ++length;
        }
        trace->modulePath[length] = '\0';
    }
    return count;
}

// Copies `text` into `target` up to its terminator or `available` characters,
// whichever comes first, and terminates it within `capacity`.
void CopyWideBounded(WCHAR* target, std::size_t capacity, const WCHAR* text, std::size_t available)
{
    std::size_t length = 0;
    if (text != nullptr) {
        while (length + 1 < capacity && length < available && text[length] != 0) {
            target[length] = text[length];
            ++length;
        }
    }
    target[length] = 0;
}

DWORD WINAPI NoteGetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const DWORD count = active->real.GetModuleFileNameW(module, fileName, size);
    if (RunTrace* trace = Noting()) {
        trace->modulePathWideAsked = true;
        trace->modulePathWideCount = count;
        // A failed call (count 0) copies nothing, so the kept path is empty; otherwise the copy
        // stops at the terminator, at `size` units or when the trace buffer is full.
        CopyWideBounded(trace->modulePathWide, kPathBufferSize, fileName, count != 0 ? size : 0);
    }
    return count;
}

DWORD WINAPI NoteGetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size)
{
    const DWORD length = active->real.GetShortPathNameW(longPath, shortPath, size);
    // Noted only while an enumerated entry is current; outside an entry the call is just
    // forwarded.
    if (EntryTrace* entry = CurrentEntry()) {
        entry->shortPathAsked = true;
    }
    return length;
}

int WINAPI NoteWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                                   int byteCapacity, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    // Conversions, code page details, the process heap and heap frees are forwarded without being
    // noted.
    return active->real.WideCharToMultiByte(codePage, flags, wide, wideLength, bytes, byteCapacity, defaultChar,
                                            usedDefaultChar);
}

int WINAPI NoteMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                                   int wideCapacity)
{
    return active->real.MultiByteToWideChar(codePage, flags, bytes, byteLength, wide, wideCapacity);
}

UINT WINAPI NoteGetACP()
{
    const UINT codePage = active->real.GetACP();
    if (RunTrace* trace = Noting()) {
        trace->codePageAsked = true;
        trace->codePage = codePage;
    }
    return codePage;
}

BOOL WINAPI NoteGetCPInfo(UINT codePage, LPCPINFO info)
{
    return active->real.GetCPInfo(codePage, info);
}

BOOL WINAPI NoteGetVersionExA(LPOSVERSIONINFOA info)
{
    const BOOL answered = active->real.GetVersionExA(info);
    if (RunTrace* trace = Noting()) {
        // Counts every request, answered or not.
        ++trace->versionRequests;
    }
    return answered;
}

DWORD WINAPI NoteGetFileAttributesA(LPCSTR fileName)
{
    const DWORD attributes = active->real.GetFileAttributesA(fileName);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->pathChecked = true;
        // A null `fileName` is kept as an empty path.
        CopyBounded(entry->path, sizeof entry->path, fileName);
        entry->attributes = attributes;
    }
    return attributes;
}

void NoteStart(bool throughShell, const char* file, const char* parameters, const char* directory, INT showCommand,
               bool windowGiven, bool verbGiven)
{
    RunTrace* trace = Noting();
    if (trace == nullptr) {
        return;
    }
    // The post-increment counts every start request while only the first one fills `start`.
    if (trace->startRequests++ > 0) {
        return;  // the launcher makes at most one; the first is the one explained
    }
    StartTrace& start = trace->start;
    start.throughShell = throughShell;
    // A start counts as the registered copy's only when it comes while the application key is open
    // and an entry is current, and that entry is then marked as started.
    start.registeredCopy = active->applicationKeyOpen && active->entry != nullptr;
    start.windowGiven = windowGiven;
    start.verbGiven = verbGiven;
    CopyBounded(start.file, sizeof start.file, file);
    start.parametersGiven = parameters != nullptr;
    CopyBounded(start.parameters, sizeof start.parameters, parameters);
    start.directoryGiven = directory != nullptr;
    CopyBounded(start.directory, sizeof start.directory, directory);
    start.showCommand = showCommand;
    if (start.registeredCopy) {
        active->entry->started = true;
    }
}

// Never starts anything. Answers as a successful start does (a value above 31).
UINT WINAPI NoteWinExec(LPCSTR commandLine, UINT showCommand)
{
    NoteStart(false, commandLine, nullptr, nullptr, static_cast<INT>(showCommand), false, false);
    // 33 is above 31, so a caller that tests WinExec's answer that way reads it as success.
    return 33;
}

HANDLE WINAPI NoteGetProcessHeap()
{
    return active->real.GetProcessHeap();
}

LPVOID WINAPI NoteHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    LPVOID block = active->real.HeapAlloc(heap, flags, bytes);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->blockAsked = true;
        entry->blockAcquired = block != nullptr;
    }
    return block;
}

BOOL WINAPI NoteHeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    return active->real.HeapFree(heap, flags, block);
}

LSTATUS WINAPI NoteRegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    const LSTATUS status = active->real.RegOpenKeyExA(key, subKey, options, access, result);
    RunTrace* trace = Noting();
    if (trace == nullptr) {
        return status;
    }
    // Any open rooted at HKEY_LOCAL_MACHINE is taken as the application key and replaces the
    // handle kept from an earlier one; on failure no handle is kept, so later calls are not
    // attributed to it.
    if (key == HKEY_LOCAL_MACHINE) {
        trace->applicationKeyAsked = true;
        trace->applicationKeyResult = status;
        trace->applicationKeyAccess = access;
        active->applicationKeyOpen = status == ERROR_SUCCESS;
        active->applicationKey = status == ERROR_SUCCESS ? *result : nullptr;
    } else if (active->applicationKeyOpen && key == active->applicationKey && active->entry != nullptr) {
        active->entry->openAsked = true;
        active->entry->openResult = status;
    }
    return status;
}

LSTATUS WINAPI NoteRegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameCapacity, LPDWORD reserved,
                                 LPSTR className, LPDWORD classCapacity, PFILETIME lastWriteTime)
{
    // Read before the call, because RegEnumKeyExA overwrites *nameCapacity with the length of the
    // name it wrote.
    const DWORD capacity = nameCapacity != nullptr ? *nameCapacity : 0;
    const LSTATUS status =
        active->real.RegEnumKeyExA(key, index, name, nameCapacity, reserved, className, classCapacity, lastWriteTime);
    RunTrace* trace = Noting();
    // Only enumerations of the open application key are noted; other keys pass through.
    if (trace == nullptr || !active->applicationKeyOpen || key != active->applicationKey) {
        return status;
    }
    // Any failure, including the end of the subkeys, ends the scan and clears the current entry,
    // so later calls are no longer attributed to the last entry.
    if (status != ERROR_SUCCESS) {
        trace->enumerationEnded = true;
        trace->enumerationEndIndex = index;
        trace->enumerationEndResult = status;
        active->entry = nullptr;
        return status;
    }
    // The slot comes from KeptEntrySlot applied to the number of entries visited so far, and is
    // reset before it is filled, so a reused slot keeps nothing of its earlier entry.
    EntryTrace& entry = trace->entries[KeptEntrySlot(trace->entriesVisited)];
    ++trace->entriesVisited;
    entry = EntryTrace{};
    entry.index = index;
    // Bounded by both the capacity the caller passed and the name field: with a capacity of 10 and
    // a larger field, at most 9 characters are kept.
    const std::size_t limit = capacity < sizeof entry.name ? capacity : sizeof entry.name;
    // A capacity of 0 still gets a capacity of 1, which yields an empty name rather than writing
    // out of bounds.
    CopyBounded(entry.name, limit > 0 ? limit : 1, name);
    active->entry = &entry;
    return status;
}

LSTATUS WINAPI NoteRegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    const LSTATUS status = active->real.RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->valueAsked = true;
        entry->valueResult = status;
        // When the caller passes no pointer for the type or size, REG_NONE and 0 are noted in
        // their place.
        entry->valueType = type != nullptr ? *type : REG_NONE;
        entry->valueSize = dataSize != nullptr ? *dataSize : 0;
    }
    return status;
}

LSTATUS WINAPI NoteRegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    const LSTATUS status = active->real.RegQueryValueExW(key, valueName, reserved, type, data, dataSize);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->valueWideAsked = true;
        entry->valueWideResult = status;
        // The byte count becomes WCHAR units, for example 20 bytes gives 10 units; a failed query
        // keeps an empty value.
        const std::size_t available = status == ERROR_SUCCESS && dataSize != nullptr ? *dataSize / sizeof(WCHAR) : 0;
        CopyWideBounded(entry->valueWide, kPathBufferSize, reinterpret_cast<const WCHAR*>(data), available);
    }
    return status;
}

LSTATUS WINAPI NoteRegCloseKey(HKEY key)
{
    const LSTATUS status = active->real.RegCloseKey(key);
    // Closing the application key ends attribution: no key is open and no entry is current
    // afterwards.
    if (Noting() != nullptr && active->applicationKeyOpen && key == active->applicationKey) {
        active->applicationKeyOpen = false;
        active->entry = nullptr;
    }
    return status;
}

// Never starts anything. Answers as a successful start does: with a value above
// 32, as any address in this program is.
char startAnswer;

HINSTANCE WINAPI NoteShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT showCommand)
{
    NoteStart(true, file, parameters, directory, showCommand, window != nullptr, verb != nullptr);
    // The address of `startAnswer` serves as the success answer, so nothing is allocated for it
    // and every call returns the same value.
    return reinterpret_cast<HINSTANCE>(&startAnswer);
}

DWORD WINAPI NoteGetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    const DWORD size = active->real.GetFileVersionInfoSizeA(fileName, handle);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->versionSizeAsked = true;
        entry->versionSize = size;
    }
    return size;
}

BOOL WINAPI NoteGetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data)
{
    const BOOL read = active->real.GetFileVersionInfoA(fileName, handle, size, data);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->versionReadAsked = true;
        entry->versionRead = read != 0;
    }
    return read;
}

BOOL WINAPI NoteVerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT valueLength)
{
    const BOOL found = active->real.VerQueryValueA(block, subBlock, value, valueLength);
    if (EntryTrace* entry = CurrentEntry()) {
        entry->rootAsked = true;
        entry->rootFound = found != 0;
    }
    return found;
}

}  // namespace

WindowsServices StartRecording(const WindowsServices& real, RunTrace& trace)
{
    // The trace is zero-filled first, so every count starts at 0 and every "asked" flag starts
    // false.
    std::memset(&trace, 0, sizeof trace);
    // Noting begins on, with no application key and no current entry, and any earlier recording's
    // state is replaced.
    recording = Recording{real, &trace, true, false, nullptr, nullptr};
    active = &recording;

    // Zero-initialized, so any member not set below stays nullptr.
    WindowsServices os = {};
    os.GetModuleFileNameA = &NoteGetModuleFileNameA;
    os.GetACP = &NoteGetACP;
    os.GetCPInfo = &NoteGetCPInfo;
    os.GetVersionExA = &NoteGetVersionExA;
    os.GetFileAttributesA = &NoteGetFileAttributesA;
    os.WinExec = &NoteWinExec;
    os.GetProcessHeap = &NoteGetProcessHeap;
    os.HeapAlloc = &NoteHeapAlloc;
    os.HeapFree = &NoteHeapFree;
    os.GetModuleFileNameW = &NoteGetModuleFileNameW;
    os.GetShortPathNameW = &NoteGetShortPathNameW;
    os.WideCharToMultiByte = &NoteWideCharToMultiByte;
    os.MultiByteToWideChar = &NoteMultiByteToWideChar;
    os.RegOpenKeyExA = &NoteRegOpenKeyExA;
    os.RegEnumKeyExA = &NoteRegEnumKeyExA;
    os.RegQueryValueExA = &NoteRegQueryValueExA;
    os.RegQueryValueExW = &NoteRegQueryValueExW;
    os.RegCloseKey = &NoteRegCloseKey;
    os.ShellExecuteA = &NoteShellExecuteA;
    os.GetFileVersionInfoSizeA = &NoteGetFileVersionInfoSizeA;
    os.GetFileVersionInfoA = &NoteGetFileVersionInfoA;
    os.VerQueryValueA = &NoteVerQueryValueA;
    return os;
}

void StopNoting()
{
    if (active != nullptr) {
        // `active` is kept so the functions still forward; Noting now returns nullptr, so nothing
        // more is written to the trace and starts are still never made.
        active->noting = false;
    }
}

void EndRecording()
{
    // After this, every function of the returned record would dereference a null `active`, so the
    // record must not be called again.
    active = nullptr;
}
