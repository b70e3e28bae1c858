/*
 * Models the part of Windows that the launcher calls through WindowsServices. It covers the module
 * path, ANSI code pages and conversions, version queries, file attributes, starting programs by
 * three routes, the process heap, the registry with 32- and 64-bit views, and version-information
 * blocks, all answering from the one FakeWindows alive. Every service reaches the model through
 * Current(), and most log their call, with a subject such as a path or key name, through
 * NextCallFails, which also decides injected failures by call number or by name and occurrence.
 * Start requests are logged in starts, and handles, heap blocks and keys are counted so tests can
 * check that each is released. Files live in two maps, ANSI names in files and UTF-16 names in
 * wideFiles, and FindWide joins the two through the code page.
 */
#include "tests/support/fake_windows.h"

#include "tests/support/fake_code_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The one live model. The constructor aborts if this is already set, so two models never overlap.
FakeWindows* current = nullptr;

// Layout of the version-information block this model hands out. Real blocks
// are a tree of named entries; the launcher only ever asks for the root, so a
// tag, the resource kind and the fixed file information at a fixed offset do.
constexpr char kBlockTag[8] = {'F', 'A', 'K', 'E', 'V', 'E', 'R', 'S'};
// The resource kind is written as one byte right after the tag, so VerQueryValue can tell how to
// answer a block it gets back.
constexpr std::size_t kKindOffset = 8;
// The root record normally starts 40 bytes in, past the tag and the kind byte.
constexpr std::size_t kRootOffset = 40;
// 40 bytes, the 52-byte fixed record and 28 more make 120 bytes, the size every block reports.
constexpr std::size_t kBlockSize = kRootOffset + sizeof(VS_FIXEDFILEINFO) + 28;
// A block with this value in its first four bytes is taken as one whose root sits at its start.
constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

// A fixed record outside every block, for resources whose root pointer strays.
VS_FIXEDFILEINFO strayRecord = {};

// Compares ASCII letters regardless of case and every other byte exactly, so "Software" matches
// "SOFTWARE", while a byte above 0x7F matches only itself.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Returns the first child that matches, in the order children were added, or null if none does.
FakeKey* FindChild(FakeKey& parent, const std::string& name)
{
    for (auto& [childName, child] : parent.subkeys) {
        if (SameName(childName, name)) {
            return &child;
        }
    }
    return nullptr;
}

// Splits at every backslash and keeps empty parts: "A\\B" gives two parts, "A\\" gives "A" and an
// empty part, and "" gives one empty part.
std::vector<std::string> SplitKeyPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// These are the types whose data is text, which the ANSI and wide queries convert.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The answer depends on how the test itself is built, and it decides which registry view
// HKEY_LOCAL_MACHINE opens without KEY_WOW64_32KEY.
bool Is64BitProcess()
{
    return sizeof(void*) == 8;
}

// The program a command line names: the line without the quotes around it.
std::string ProgramOf(const std::string& commandLine)
{
    // Quotes are stripped only when they open and close the whole line, so "\"C:\\a b.exe\"" gives
    // C:\a b.exe, while a line with arguments after the program is kept whole.
    const bool quoted = commandLine.size() >= 2 && commandLine.front() == '"' && commandLine.back() == '"';
    return quoted ? commandLine.substr(1, commandLine.size() - 2) : commandLine;
}

// --- Kernel ------------------------------------------------------------------

// The module path into a buffer of `size` characters, cut as Windows XP or as
// later versions cut a path that does not fit.
template <typename Character>
DWORD AnswerModulePath(const FakeWindows& w, const std::basic_string<Character>& path, Character* fileName, DWORD size)
{
    // A path shorter than the buffer is copied with its terminator and its length answered: 10
    // characters in a buffer of 11 answer 10.
    if (path.size() < size) {
        std::copy(path.c_str(), path.c_str() + path.size() + 1, fileName);
        return static_cast<DWORD>(path.size());
    }
    // Otherwise the answer is the buffer's size. With 10 characters and a size of 10, the Windows
    // XP way copies all 10 with no terminator, the later way copies 9 and a terminator, and both
    // answer 10.
    if (w.cutsPathLikeWindowsXp) {
        std::copy(path.data(), path.data() + size, fileName);
    } else {
        std::copy(path.data(), path.data() + size - 1, fileName);
        fileName[size - 1] = 0;
    }
    return size;
}

DWORD WINAPI FakeGetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    FakeWindows& w = FakeWindows::Current();
    // Only the fixed module handle is answered, and a zero size fails before anything is written.
    if (w.NextCallFails("GetModuleFileNameA") || module != w.Module() || size == 0) {
        return 0;
    }
    return AnswerModulePath(w, w.ModulePathAnsi(), fileName, size);
}

DWORD WINAPI FakeGetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    FakeWindows& w = FakeWindows::Current();
    if (w.NextCallFails("GetModuleFileNameW") || module != w.Module() || size == 0) {
        return 0;
    }
    return AnswerModulePath(w, w.ModulePathWide(), fileName, size);
}

// The part of `wide` before its terminator (length -1), or its first `length` characters.
std::wstring WideArgument(LPCWSTR wide, int length)
{
    if (length == -1) {
        return std::wstring(wide);
    }
    return std::wstring(wide, static_cast<std::size_t>(length));
}

DWORD WINAPI FakeGetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size)
{
    FakeWindows& w = FakeWindows::Current();
    // A null path is logged as empty and then fails.
    const std::wstring path = longPath != nullptr ? longPath : L"";
    if (w.NextCallFails("GetShortPathNameW", Utf8Of(path)) || longPath == nullptr) {
        return 0;
    }
    // A listed short path is answered as it is; a path that exists without one answers itself.
    auto found = w.shortPaths.find(path);
    // Windows answers only for a file or folder that exists (else 0, with
    // ERROR_FILE_NOT_FOUND): here one with a short path, the module, or a file
    // known by the path's ANSI form (its look-alike, where the code page lacks
    // a character, as the tests give it).
    const bool exists = found != w.shortPaths.end() || path == w.ModulePathWide() ||
                        w.files.count(w.BestFitAnsi(path)) != 0 || w.wideFiles.count(path) != 0;
    if (!exists) {
        return 0;
    }
    const std::wstring answer = found != w.shortPaths.end() ? found->second : path;
    // A buffer too small gets the needed size including the terminator, 13 for a 12-character
    // answer; success answers the length without it, 12.
    if (answer.size() + 1 > size) {
        return static_cast<DWORD>(answer.size() + 1);  // the size it needs, terminator included
    }
    std::wmemcpy(shortPath, answer.c_str(), answer.size() + 1);
    return static_cast<DWORD>(answer.size());
}

int WINAPI FakeWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                                   int byteCapacity, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    FakeWindows& w = FakeWindows::Current();
    // The logged text is the argument before any conversion, and a length below -1 logs empty
    // text.
    const std::wstring text = wide != nullptr && wideLength >= -1 ? WideArgument(wide, wideLength) : L"";
    // Kept so the MultiByteToWideChar that reads the result back is logged under the same text.
    w.lastConverted = text;
    if (w.NextCallFails("WideCharToMultiByte", Utf8Of(text))) {
        return 0;
    }
    // The ANSI page, named by CP_ACP or by its number, uses Page(), whose lead bytes come from
    // codePages; any other page uses the shared model.
    const CodePageModel page = codePage == CP_ACP || codePage == w.ansiCodePage ? w.Page() : ModelOf(codePage);
    return ConvertToBytes(page, flags, wide, wideLength, bytes, byteCapacity, defaultChar, usedDefaultChar, w.lastError,
                          w.unwritable);
}

int WINAPI FakeMultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                                   int wideCapacity)
{
    FakeWindows& w = FakeWindows::Current();
    // Named after the text whose written form it reads back, when it does.
    if (w.NextCallFails("MultiByteToWideChar", Utf8Of(w.lastConverted))) {
        return 0;
    }
    const CodePageModel page = codePage == CP_ACP || codePage == w.ansiCodePage ? w.Page() : ModelOf(codePage);
    return ConvertToWide(page, flags, bytes, byteLength, wide, wideCapacity, w.lastError);
}

UINT WINAPI FakeGetACP()
{
    FakeWindows& w = FakeWindows::Current();
    w.calls.push_back("GetACP");  // cannot fail
    // Logged without NextCallFails, but it still takes a place in calls, so it shifts the position
    // that failingCall counts.
    w.callSubjects.emplace_back();
    return w.ansiCodePage;
}

BOOL WINAPI FakeGetCPInfo(UINT codePage, LPCPINFO info)
{
    FakeWindows& w = FakeWindows::Current();
    if (w.NextCallFails("GetCPInfo")) {
        return 0;
    }
    auto found = w.codePages.find(codePage);
    // Pages missing from codePages are refused.
    if (found == w.codePages.end()) {
        return 0;
    }
    *info = found->second;
    return 1;
}

BOOL WINAPI FakeGetVersionExA(LPOSVERSIONINFOA info)
{
    FakeWindows& w = FakeWindows::Current();
    const DWORD size = info->dwOSVersionInfoSize;
    // Each size asked for is logged, refused calls included.
    w.versionRequestSizes.push_back(size);
    // The subject is the record size in decimal, so a failure can target one size.
    if (w.NextCallFails("GetVersionExA", std::to_string(size))) {
        return 0;
    }
    // Only sizes with an entry in versionAnswers succeed, and they fill only the version numbers
    // and the platform.
    auto answer = w.versionAnswers.find(size);
    if (answer == w.versionAnswers.end()) {
        return 0;
    }
    info->dwMajorVersion = answer->second.major;
    info->dwMinorVersion = answer->second.minor;
    info->dwBuildNumber = answer->second.build;
    info->dwPlatformId = 2;
    return 1;
}

DWORD WINAPI FakeGetFileAttributesA(LPCSTR fileName)
{
    FakeWindows& w = FakeWindows::Current();
    // A null name fails without being logged as a call.
    if (fileName == nullptr || w.NextCallFails("GetFileAttributesA", fileName)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    auto found = w.files.find(fileName);
    return found == w.files.end() ? INVALID_FILE_ATTRIBUTES : found->second.attributes;
}

UINT WINAPI FakeWinExec(LPCSTR commandLine, UINT showCommand)
{
    FakeWindows& w = FakeWindows::Current();
    // The fault is decided first but applied only after the program is found, so a missing or
    // broken program answers with its own error instead.
    const bool fails = w.NextCallFails("WinExec");
    StartRequest request;
    request.service = StartRequest::Service::CommandLine;
    request.file = commandLine;
    request.showCommand = static_cast<int>(showCommand);
    // Every request is logged, including ones that then fail.
    w.starts.push_back(request);
    if (const FakeFile* program = w.Program(ProgramOf(commandLine), false); program == nullptr || !program->runs) {
        w.lastError = program == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_BAD_EXE_FORMAT;
        // A missing program answers ERROR_FILE_NOT_FOUND and one that does not run answers
        // ERROR_BAD_FORMAT; both lie within the range that WinExec uses for failure.
        return program == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_BAD_FORMAT;
    }
    const UINT result = fails ? 0 : w.winExecResult;
    // Any answer of 31 or less, an injected 0 included, leaves startRefusal for GetLastError.
    if (result <= 31) {
        w.lastError = w.startRefusal;
    }
    return result;
}

DWORD WINAPI FakeGetFileAttributesW(LPCWSTR fileName)
{
    FakeWindows& w = FakeWindows::Current();
    const std::wstring path = fileName != nullptr ? fileName : L"";
    if (fileName == nullptr || w.NextCallFails("GetFileAttributesW", Utf8Of(path))) {
        return INVALID_FILE_ATTRIBUTES;
    }
    // The name is looked for in wideFiles or, when the code page writes it exactly, in files.
    const FakeFile* file = w.FindWide(path);
    return file == nullptr ? INVALID_FILE_ATTRIBUTES : file->attributes;
}

BOOL WINAPI FakeCreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                               LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                               LPPROCESS_INFORMATION processInformation)
{
    FakeWindows& w = FakeWindows::Current();
    // A null command line is logged as empty.
    const std::wstring line = commandLine != nullptr ? commandLine : L"";
    const bool fails = w.NextCallFails("CreateProcessW", Utf8Of(line));
    StartRequest request;
    request.service = StartRequest::Service::Process;
    request.wide = true;
    request.applicationNameGiven = applicationName != nullptr;
    request.file = Utf8Of(line);
    request.directoryGiven = currentDirectory != nullptr;
    request.directory = currentDirectory != nullptr ? Utf8Of(currentDirectory) : "";
    request.inheritsHandles = inheritHandles != 0;
    request.creationFlags = creationFlags;
    request.environmentGiven = environment != nullptr;
    // The show command counts only when STARTF_USESHOWWINDOW is set and cb is the structure's own
    // size; otherwise -1 is logged.
    const bool usesShowWindow = startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) != 0 &&
                                startupInfo->cb == sizeof *startupInfo;
    request.showCommand = usesShowWindow ? startupInfo->wShowWindow : -1;
    w.starts.push_back(request);
    // The program is taken from the command line, not from applicationName, and looked up by its
    // UTF-16 form.
    if (const FakeFile* program = w.Program(ProgramOf(Utf8Of(line)), true); program == nullptr || !program->runs) {
        w.lastError = program == nullptr ? ERROR_FILE_NOT_FOUND : ERROR_BAD_EXE_FORMAT;
        return 0;
    }
    // Security attributes, or a missing startup or process structure, give
    // ERROR_INVALID_PARAMETER; an injected fault or createProcessFails gives startRefusal.
    if (fails || w.createProcessFails || processAttributes != nullptr || threadAttributes != nullptr ||
        startupInfo == nullptr || processInformation == nullptr) {
        w.lastError = fails || w.createProcessFails ? w.startRefusal : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Process and thread handles come from nextHandle, 4 apart, the same counter that registry
    // keys use, so no two handles of either kind coincide.
    for (HANDLE* handle : {&processInformation->hProcess, &processInformation->hThread}) {
        *handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(w.nextHandle));
        w.nextHandle += 4;
        w.processHandles.insert(*handle);
        ++w.openProcessHandles;
    }
    processInformation->dwProcessId = 1234;
    processInformation->dwThreadId = 1238;
    return 1;
}

// A failing CloseHandle still closes the handle, as with HeapFree.
BOOL WINAPI FakeCloseHandle(HANDLE handle)
{
    FakeWindows& w = FakeWindows::Current();
    const bool fails = w.NextCallFails("CloseHandle");
    // An unknown or already closed handle is counted in badHandleCloses and fails without setting
    // lastError.
    if (w.processHandles.erase(handle) == 0) {
        ++w.badHandleCloses;
        return 0;
    }
    --w.openProcessHandles;
    return fails ? 0 : 1;
}

DWORD WINAPI FakeGetLastError()
{
    FakeWindows& w = FakeWindows::Current();
    w.calls.push_back("GetLastError");  // cannot fail
    w.callSubjects.emplace_back();
    return w.lastError;
}

// Its address serves as the process heap's handle; HeapAlloc and HeapFree accept only that one.
int processHeap;

HANDLE WINAPI FakeGetProcessHeap()
{
    FakeWindows& w = FakeWindows::Current();
    // Logged under the last file whose version size was asked for, so a failure can target the
    // heap call made for one file.
    return w.NextCallFails("GetProcessHeap", w.lastVersionPath) ? nullptr : &processHeap;
}

constexpr DWORD kHeapNoSerialize = 0x00000001;

LPVOID WINAPI FakeHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    FakeWindows& w = FakeWindows::Current();
    // The flag is counted on every call, including failed ones.
    w.unserializedHeapCalls += (flags & kHeapNoSerialize) != 0 ? 1 : 0;
    if (w.NextCallFails("HeapAlloc", w.lastVersionPath) || heap != &processHeap) {
        return nullptr;
    }
    // A zero-byte request allocates one byte, so it still gets a distinct block to track and free.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    // Each block is kept with its requested size, and liveBlocks counts those not yet freed.
    w.blocks[block] = bytes;
    ++w.liveBlocks;
    return block;
}

// A failing HeapFree still frees the block: the launcher cannot do more
// than ask, and the model's accounting is about whether it asked.
BOOL WINAPI FakeHeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    FakeWindows& w = FakeWindows::Current();
    w.unserializedHeapCalls += (flags & kHeapNoSerialize) != 0 ? 1 : 0;
    const bool fails = w.NextCallFails("HeapFree");
    auto found = w.blocks.find(block);
    // A block from another heap handle, or one never handed out, is counted in badFrees and left
    // alone.
    if (heap != &processHeap || found == w.blocks.end()) {
        ++w.badFrees;
        return 0;
    }
    std::free(block);
    w.blocks.erase(found);
    --w.liveBlocks;
    return fails ? 0 : 1;
}

// --- Registry ----------------------------------------------------------------

LSTATUS WINAPI FakeRegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    FakeWindows& w = FakeWindows::Current();
    // The access asked for is logged on every call, before any refusal.
    w.keyOpenAccess.push_back(access);
    if (w.NextCallFails("RegOpenKeyExA", subKey != nullptr ? subKey : "")) {
        return ERROR_ACCESS_DENIED;
    }
    // Non-zero options, or no place to put the handle, give ERROR_INVALID_PARAMETER.
    if (options != 0 || result == nullptr) {
        return 87;  // ERROR_INVALID_PARAMETER
    }
    FakeKey* node = nullptr;
    // HKEY_LOCAL_MACHINE is the only predefined root; any other key must be a handle this function
    // gave out.
    if (key == HKEY_LOCAL_MACHINE) {
        // A 32-bit process, or one that asks for it, sees the 32-bit view.
        const bool view32 = !Is64BitProcess() || (access & KEY_WOW64_32KEY) != 0;
        node = view32 ? &w.registry32 : &w.registry64;
    } else {
        auto open = w.handles.find(key);
        if (open == w.handles.end()) {
            return ERROR_INVALID_HANDLE;
        }
        node = open->second.key;
    }
    // A null or empty subkey opens the same key again under a new handle.
    if (subKey != nullptr && subKey[0] != '\0') {
        for (const std::string& part : SplitKeyPath(subKey)) {
            node = FindChild(*node, part);
            if (node == nullptr) {
                return ERROR_FILE_NOT_FOUND;
            }
        }
    }
    // openFails makes a key that exists refuse to open.
    if (node->openFails) {
        return ERROR_ACCESS_DENIED;
    }
    // Handles step by 4 from nextHandle, a counter shared with process handles.
    HKEY handle = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(w.nextHandle));
    w.nextHandle += 4;
    // The handle keeps the subkey text as given, and later value queries are logged under it.
    w.handles[handle] = {node, subKey != nullptr ? subKey : ""};
    w.openedKeyNames.push_back(subKey != nullptr ? subKey : "");
    ++w.openKeys;
    // mostOpenKeys records the highest number of keys open at once.
    if (w.openKeys > w.mostOpenKeys) {
        w.mostOpenKeys = w.openKeys;
    }
    *result = handle;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI FakeRegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameCapacity, LPDWORD reserved,
                                 LPSTR className, LPDWORD classCapacity, PFILETIME lastWriteTime)
{
    FakeWindows& w = FakeWindows::Current();
    // The subject is the index in decimal.
    if (w.NextCallFails("RegEnumKeyExA", std::to_string(index))) {
        return ERROR_ACCESS_DENIED;
    }
    auto open = w.handles.find(key);
    if (open == w.handles.end()) {
        return ERROR_INVALID_HANDLE;
    }
    // A missing capacity, a non-null reserved pointer, or a class buffer without its size gives
    // ERROR_INVALID_PARAMETER.
    if (reserved != nullptr || nameCapacity == nullptr || (className != nullptr && classCapacity == nullptr)) {
        return 87;  // ERROR_INVALID_PARAMETER
    }
    FakeKey& node = *open->second.key;
    // enumerationFailsAt refuses only that index, so an enumeration can fail partway through.
    if (node.enumerationFailsAt >= 0 && static_cast<DWORD>(node.enumerationFailsAt) == index) {
        return ERROR_ACCESS_DENIED;
    }
    // Children are enumerated in the order they were added.
    if (index >= node.subkeys.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const std::string& entry = node.subkeys[index].first;
    // The capacity counts the terminator; on success it is overwritten with the
    // name's length without it.
    if (entry.size() + 1 > *nameCapacity) {
        // "Foo" needs a capacity of 4. With 3, the call answers ERROR_MORE_DATA and leaves the
        // capacity as it was.
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, entry.c_str(), entry.size() + 1);
    *nameCapacity = static_cast<DWORD>(entry.size());
    if (lastWriteTime != nullptr) {
        *lastWriteTime = {0x12345678, 0x01D00000};
    }
    return ERROR_SUCCESS;
}

// The data of `value` as the ANSI query hands it over: a string held wide in
// its best-fit form, anything else as stored.
std::string AnsiQueryData(const FakeWindows& w, const FakeValue& value)
{
    // A string held as UTF-16 goes through its best-fit ANSI form, in which a character the page
    // lacks becomes a look-alike.
    return IsStringType(value.type) && !value.wide.empty() ? w.BestFitAnsi(value.wide) : value.bytes;
}

// The data of `value` as the wide query hands it over: a string as Windows
// holds it, any other type as stored.
std::string WideQueryData(const FakeWindows& w, const FakeValue& value)
{
    if (!IsStringType(value.type)) {
        return value.bytes;
    }
    // A string held only as ANSI bytes is read through the ANSI page, and wideTail's bytes are
    // appended as they stand after the UTF-16 text.
    const std::wstring text = value.wide.empty() ? w.ReadAnsi(value.bytes) : value.wide;
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(WCHAR)) + value.wideTail;
}

// RegQueryValueExA and RegQueryValueExW: the same answers, with the value's
// data as the one or the other hands it over.
LSTATUS QueryValue(const char* service, HKEY key, const std::string& valueName, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize, bool wideQuery)
{
    FakeWindows& w = FakeWindows::Current();
    auto open = w.handles.find(key);
    // The call is logged, under the key's opened name, before the handle is checked, so even a
    // call on a bad handle counts.
    const bool fails = w.NextCallFails(service, open != w.handles.end() ? open->second.name : "");
    if (open == w.handles.end()) {
        return ERROR_INVALID_HANDLE;
    }
    // Since a buffer without a size is refused here, dataSize is non-null wherever data is used
    // below.
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    FakeKey& node = *open->second.key;
    auto value = node.values.find(valueName);
    auto dataOf = wideQuery ? &WideQueryData : &AnsiQueryData;
    const std::string content = value != node.values.end() ? dataOf(w, value->second) : std::string();
    // queryFailsAfterWriting applies to both queries; wideQueryFailsAfterWriting applies only to
    // the wide one.
    const bool failsAfterWriting = node.queryFailsAfterWriting || (wideQuery && node.wideQueryFailsAfterWriting);
    // When the value exists and fits, its data and size are written and the call still fails with
    // ERROR_ACCESS_DENIED.
    if (failsAfterWriting && value != node.values.end() && data != nullptr && content.size() <= *dataSize) {
        std::memcpy(data, content.data(), content.size());
        *dataSize = static_cast<DWORD>(content.size());
        return ERROR_ACCESS_DENIED;
    }
    if (fails || node.queryFails) {
        // A refused query leaves the buffer's content undefined.
        if (data != nullptr) {
            std::memset(data, 'Q', *dataSize);
        }
        return ERROR_ACCESS_DENIED;
    }
    // A missing value answers ERROR_FILE_NOT_FOUND, after the refusals and before the type or size
    // is written.
    if (value == node.values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->second.type;
    }
    // A null buffer is a size query: the size is answered, with success.
    if (data == nullptr) {
        if (dataSize != nullptr) {
            *dataSize = static_cast<DWORD>(content.size());
        }
        return ERROR_SUCCESS;
    }
    if (content.size() > *dataSize) {
        // Windows reports the size needed and leaves the buffer undefined;
        // here it holds the start of the value without a terminator.
        std::memcpy(data, content.data(), *dataSize);
        *dataSize = static_cast<DWORD>(content.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, content.data(), content.size());
    // A string stored without its terminator gets one after its data where the
    // buffer has room for it, not counted in the size.
    const std::size_t unit = wideQuery ? sizeof(WCHAR) : 1;
    // An ANSI "abc" stored without a NUL, read into a 4-byte buffer, gets a NUL at byte 3 and a
    // size of 3; a 3-byte buffer has no room, so no NUL is written. A wide query does the same
    // with a two-byte NUL.
    if (IsStringType(value->second.type) && content.size() >= unit && content.size() + unit <= *dataSize &&
        content.compare(content.size() - unit, unit, std::string(unit, '\0')) != 0) {
        std::memset(data + content.size(), 0, unit);
    }
    *dataSize = static_cast<DWORD>(content.size());
    return ERROR_SUCCESS;
}

LSTATUS WINAPI FakeRegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    return QueryValue("RegQueryValueExA", key, valueName != nullptr ? valueName : "", reserved, type, data, dataSize,
                      false);
}

LSTATUS WINAPI FakeRegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                    LPDWORD dataSize)
{
    // The wide name is looked up by its UTF-8 form.
    return QueryValue("RegQueryValueExW", key, Utf8Of(valueName != nullptr ? valueName : L""), reserved, type, data,
                      dataSize, true);
}

// A failing RegCloseKey still closes the handle, as with HeapFree.
LSTATUS WINAPI FakeRegCloseKey(HKEY key)
{
    FakeWindows& w = FakeWindows::Current();
    // The call is logged even for an unknown handle.
    const bool fails = w.NextCallFails("RegCloseKey");
    auto open = w.handles.find(key);
    if (open == w.handles.end()) {
        // An unknown or closed key is counted in badCloses.
        ++w.badCloses;
        return ERROR_INVALID_HANDLE;
    }
    w.handles.erase(open);
    // openKeys falls with each handle closed, including closes that report failure.
    --w.openKeys;
    return fails ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
}

// --- Shell -------------------------------------------------------------------

// What the shell answers: above 32 when it started the program, else an
// SE_ERR_* value, with the reason left for GetLastError. A failing call is
// refused as a missing file is: SE_ERR_FNF (2).
HINSTANCE ShellAnswer(FakeWindows& w, bool fails, const FakeFile* program)
{
    // The injected fault and refusedByShell take precedence; only without them does a missing or
    // non-running program decide the answer.
    std::uintptr_t answer = fails ? std::uintptr_t{2} : w.shellExecuteResult;
    DWORD reason = fails ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : w.shellRefusal;
    if (!fails && program == nullptr) {
        answer = 2;  // SE_ERR_FNF
        reason = ERROR_FILE_NOT_FOUND;
    } else if (!fails && !program->runs) {
        answer = ERROR_BAD_FORMAT;
        reason = ERROR_BAD_EXE_FORMAT;
    }
    if (answer <= 32) {
        w.lastError = reason;
    }
    return reinterpret_cast<HINSTANCE>(answer);
}

HINSTANCE WINAPI FakeShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                   INT showCommand)
{
    FakeWindows& w = FakeWindows::Current();
    const std::string program = file != nullptr ? file : "";
    // A file listed in refusedByShell is refused as an injected fault is.
    const bool fails = w.NextCallFails("ShellExecuteA", program) || w.refusedByShell.count(program) != 0;
    StartRequest request;
    request.service = StartRequest::Service::Shell;
    request.windowGiven = window != nullptr;
    request.verbGiven = verb != nullptr;
    request.file = file != nullptr ? file : "";
    request.parametersGiven = parameters != nullptr;
    request.parameters = parameters != nullptr ? parameters : "";
    request.directoryGiven = directory != nullptr;
    request.directory = directory != nullptr ? directory : "";
    request.showCommand = showCommand;
    w.starts.push_back(request);
    // The ANSI call finds the program by its exact bytes in files.
    return ShellAnswer(w, fails, w.Program(request.file, false));
}

HINSTANCE WINAPI FakeShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                   INT showCommand)
{
    FakeWindows& w = FakeWindows::Current();
    const std::string program = file != nullptr ? Utf8Of(file) : "";
    const bool fails = w.NextCallFails("ShellExecuteW", program) || w.refusedByShell.count(program) != 0;
    StartRequest request;
    request.service = StartRequest::Service::Shell;
    request.wide = true;
    request.windowGiven = window != nullptr;
    request.verbGiven = verb != nullptr;
    // The wide call logs the UTF-8 form and finds the program through FindWide.
    request.file = file != nullptr ? Utf8Of(file) : "";
    request.parametersGiven = parameters != nullptr;
    request.parameters = parameters != nullptr ? Utf8Of(parameters) : "";
    request.directoryGiven = directory != nullptr;
    request.directory = directory != nullptr ? Utf8Of(directory) : "";
    request.showCommand = showCommand;
    w.starts.push_back(request);
    return ShellAnswer(w, fails, w.Program(request.file, true));
}

// --- Version information -------------------------------------------------------

const FakeFile* FindFile(const FakeWindows& w, LPCSTR fileName)
{
    // A null name is looked up as empty.
    auto found = w.files.find(fileName != nullptr ? fileName : "");
    return found == w.files.end() ? nullptr : &found->second;
}

// GetFileVersionInfoSizeA and GetFileVersionInfoSizeW, for the file their path names.
DWORD VersionSize(const char* service, const std::string& subject, const FakeFile* file, LPDWORD handle)
{
    FakeWindows& w = FakeWindows::Current();
    if (handle != nullptr) {
        *handle = 0;
    }
    // Set before the fault check, so later GetProcessHeap, HeapAlloc and VerQueryValue calls are
    // logged under this file.
    w.lastVersionPath = subject;
    if (w.NextCallFails(service, w.lastVersionPath)) {
        return 0;
    }
    // Any resource but None reports the 120-byte size, Unreadable included, so an Unreadable file
    // fails only at GetFileVersionInfo.
    if (file == nullptr || file->resource == VersionResource::None) {
        return 0;
    }
    return static_cast<DWORD>(kBlockSize);
}

DWORD WINAPI FakeGetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    return VersionSize("GetFileVersionInfoSizeA", fileName != nullptr ? fileName : "",
                       FindFile(FakeWindows::Current(), fileName), handle);
}

DWORD WINAPI FakeGetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle)
{
    const std::wstring path = fileName != nullptr ? fileName : L"";
    return VersionSize("GetFileVersionInfoSizeW", Utf8Of(path), FakeWindows::Current().FindWide(path), handle);
}

// Where GetFileVersionInfoA puts the root record. At the block's start it
// covers the tag, so such a block is known by the record's signature instead.
std::size_t RootOffset(VersionResource resource)
{
    switch (resource) {
        case VersionResource::RootAtBlockStart:
            return 0;
        case VersionResource::RootAtBlockEnd:
            // 120 minus 52 is 68, so the record ends exactly at the block's end.
            return kBlockSize - sizeof(VS_FIXEDFILEINFO);
        default:
            return kRootOffset;
    }
}

// GetFileVersionInfoA and GetFileVersionInfoW, for the file their path names.
BOOL VersionBlock(const char* service, const std::string& subject, const FakeFile* file, DWORD size, LPVOID data)
{
    FakeWindows& w = FakeWindows::Current();
    if (w.NextCallFails(service, subject)) {
        return 0;
    }
    // Refuses a buffer under 120 bytes and a file without a readable resource.
    if (file == nullptr || file->resource == VersionResource::None || file->resource == VersionResource::Unreadable ||
        size < kBlockSize) {
        return 0;
    }
    auto* block = static_cast<unsigned char*>(data);
    // Zeroes the whole buffer the caller gave, not only the first 120 bytes.
    std::memset(block, 0, size);
    std::memcpy(block, kBlockTag, sizeof kBlockTag);
    // The kind byte holds the enum's value, which must therefore fit in a byte.
    block[kKindOffset] = static_cast<unsigned char>(file->resource);
    VS_FIXEDFILEINFO root = {};
    root.dwSignature = kFixedFileInfoSignature;
    root.dwStrucVersion = 0x00010000;
    root.dwFileVersionMS = file->fileVersionMS;
    root.dwFileVersionLS = file->fileVersionLS;
    root.dwProductVersionMS = file->productVersionMS;
    root.dwProductVersionLS = file->productVersionLS;
    // For RootAtBlockStart, this record overwrites both the tag and the kind byte.
    std::memcpy(block + RootOffset(file->resource), &root, sizeof root);
    return 1;
}

BOOL WINAPI FakeGetFileVersionInfoA(LPCSTR fileName, DWORD /*handle*/, DWORD size, LPVOID data)
{
    return VersionBlock("GetFileVersionInfoA", fileName != nullptr ? fileName : "",
                        FindFile(FakeWindows::Current(), fileName), size, data);
}

BOOL WINAPI FakeGetFileVersionInfoW(LPCWSTR fileName, DWORD /*handle*/, DWORD size, LPVOID data)
{
    const std::wstring path = fileName != nullptr ? fileName : L"";
    return VersionBlock("GetFileVersionInfoW", Utf8Of(path), FakeWindows::Current().FindWide(path), size, data);
}

// VerQueryValueA and VerQueryValueW; `isRoot` when the sub-block asked for is the root, "\\".
BOOL QueryVersionValue(const char* service, LPCVOID block, bool isRoot, LPVOID* value, PUINT valueLength)
{
    FakeWindows& w = FakeWindows::Current();
    // The fault is checked before the sub-block, so a query for any sub-block counts toward
    // failures.
    if (w.NextCallFails(service, w.lastVersionPath)) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    // Only the root is modelled; any other sub-block is refused.
    if (block == nullptr || !isRoot) {
        return 0;
    }
    auto* blockStart = const_cast<unsigned char*>(bytes);  // VerQueryValueA hands out a writable pointer
    DWORD signature = 0;
    std::memcpy(&signature, bytes, sizeof signature);
    // A block whose first four bytes are the signature has its root at its start.
    if (signature == kFixedFileInfoSignature) {
        *value = blockStart;
        *valueLength = sizeof(VS_FIXEDFILEINFO);
        return 1;
    }
    // A block that VersionBlock did not write is refused.
    if (std::memcmp(bytes, kBlockTag, sizeof kBlockTag) != 0) {
        return 0;
    }
    switch (static_cast<VersionResource>(bytes[kKindOffset])) {
        case VersionResource::RootAtBlockEnd:
            *value = blockStart + RootOffset(VersionResource::RootAtBlockEnd);
            *valueLength = sizeof(VS_FIXEDFILEINFO);
            return 1;
        case VersionResource::Valid:
            *value = blockStart + kRootOffset;
            *valueLength = sizeof(VS_FIXEDFILEINFO);
            return 1;
        case VersionResource::RootRunsPastBlockEnd:
            // A damaged resource: the root value claims the full length but starts
            // 8 bytes before the block's end, so reading it runs past the block.
            *value = blockStart + kBlockSize - 8;
            *valueLength = sizeof(VS_FIXEDFILEINFO);
            return 1;
        case VersionResource::ShortRootLength:
            *value = blockStart + kRootOffset;
            *valueLength = 8;
            return 1;
        // The record starts 16 bytes after the block's end, at offset 136.
        case VersionResource::RootPastBlock:
            *value = blockStart + kBlockSize + 16;
            *valueLength = sizeof(VS_FIXEDFILEINFO);
            return 1;
        case VersionResource::RootBeforeBlock:
            // Never read by a correct reader, so only its address matters.
            *value = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(blockStart) - 64);
            *valueLength = sizeof(VS_FIXEDFILEINFO);
            return 1;
        // Points at strayRecord, which is all zeros, so a reader finds a signature of 0.
        case VersionResource::RootOutsideBlock:
            *value = &strayRecord;
            *valueLength = sizeof(VS_FIXEDFILEINFO);
            return 1;
        // Other kinds have no root to answer.
        default:
            return 0;
    }
}

BOOL WINAPI FakeVerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT valueLength)
{
    // Only exactly "\\" counts as the root.
    const bool isRoot = subBlock != nullptr && std::strcmp(subBlock, "\\") == 0;
    return QueryVersionValue("VerQueryValueA", block, isRoot, value, valueLength);
}

BOOL WINAPI FakeVerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT valueLength)
{
    const bool isRoot = subBlock != nullptr && std::wcscmp(subBlock, L"\\") == 0;
    return QueryVersionValue("VerQueryValueW", block, isRoot, value, valueLength);
}

}  // namespace

PackedVersion PackVersion(unsigned major, unsigned minor, unsigned build, unsigned revision)
{
    // 1, 2, 3, 4 pack as 0x00010002 and 0x00030004. Parts are not masked, so each must fit in 16
    // bits or it spills into its neighbour.
    return {static_cast<DWORD>((major << 16) | minor), static_cast<DWORD>((build << 16) | revision)};
}

FakeWindows::FakeWindows()
{
    if (current != nullptr) {
        std::abort();  // one model at a time: the services find it through `current`
    }
    current = this;
    // What Windows' GetCPInfo reports for a few pages (lead-byte pairs end with 0, 0).
    CPINFO singleByte = {1, {'?', 0}, {0}};
    codePages[1252] = singleByte;
    codePages[1251] = singleByte;
    codePages[437] = singleByte;
    codePages[932] = {2, {'?', 0}, {0x81, 0x9F, 0xE0, 0xFC, 0, 0}};
    codePages[936] = {2, {'?', 0}, {0x81, 0xFE, 0, 0}};
    codePages[949] = {2, {'?', 0}, {0x81, 0xFE, 0, 0}};
    codePages[950] = {2, {'?', 0}, {0x81, 0xFE, 0, 0}};
    codePages[1361] = {2, {'?', 0}, {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9, 0, 0}};
    codePages[20932] = {2, {'?', 0}, {0x8E, 0x8E, 0xA1, 0xFE, 0, 0}};  // EUC-JP
}

FakeWindows::~FakeWindows()
{
    // Blocks the launcher never freed are released here; liveBlocks still counts them.
    for (auto& [block, size] : blocks) {
        (void)size;
        std::free(block);
    }
    current = nullptr;
}

FakeWindows& FakeWindows::Current()
{
    if (current == nullptr) {
        // Aborts instead of dereferencing when no model is alive.
        std::abort();
    }
    return *current;
}

bool FakeWindows::NextCallFails(const char* service, const std::string& subject)
{
    // callSubjects stays parallel to calls, with one subject per entry.
    callSubjects.push_back(subject);
    // Counts earlier calls of this service, so occurrences are numbered from 0.
    int earlier = 0;
    for (const std::string& call : calls) {
        earlier += call == service ? 1 : 0;
    }
    calls.push_back(service);
    // failingCall is a position among all logged calls, GetACP and GetLastError included: with two
    // calls logged, failingCall 2 fails the third.
    const bool byNumber = failingCall >= 0 && static_cast<std::size_t>(failingCall) == calls.size() - 1;
    // With failingOccurrence 1, the second call of failingService fails; a negative value fails
    // every call of it.
    const bool byName = failingService == service && (failingOccurrence < 0 || failingOccurrence == earlier);
    return byNumber || byName;
}

HMODULE FakeWindows::Module() const
{
    // The only module GetModuleFileName answers for.
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x00400000));
}

WindowsServices FakeWindows::Services() const
{
    // Zero-initialised, so any service not set below stays null.
    WindowsServices os = {};
    os.GetModuleFileNameA = &FakeGetModuleFileNameA;
    os.GetACP = &FakeGetACP;
    os.GetCPInfo = &FakeGetCPInfo;
    os.GetVersionExA = &FakeGetVersionExA;
    os.GetFileAttributesA = &FakeGetFileAttributesA;
    os.WinExec = &FakeWinExec;
    os.GetProcessHeap = &FakeGetProcessHeap;
    os.HeapAlloc = &FakeHeapAlloc;
    os.HeapFree = &FakeHeapFree;
    os.GetModuleFileNameW = &FakeGetModuleFileNameW;
    os.GetShortPathNameW = &FakeGetShortPathNameW;
    os.WideCharToMultiByte = &FakeWideCharToMultiByte;
    os.MultiByteToWideChar = &FakeMultiByteToWideChar;
    os.GetFileAttributesW = &FakeGetFileAttributesW;
    os.CreateProcessW = &FakeCreateProcessW;
    os.CloseHandle = &FakeCloseHandle;
    os.GetLastError = &FakeGetLastError;
    os.RegOpenKeyExA = &FakeRegOpenKeyExA;
    os.RegEnumKeyExA = &FakeRegEnumKeyExA;
    os.RegQueryValueExA = &FakeRegQueryValueExA;
    os.RegQueryValueExW = &FakeRegQueryValueExW;
    os.RegCloseKey = &FakeRegCloseKey;
    os.ShellExecuteA = &FakeShellExecuteA;
    os.ShellExecuteW = &FakeShellExecuteW;
    os.GetFileVersionInfoSizeA = &FakeGetFileVersionInfoSizeA;
    os.GetFileVersionInfoA = &FakeGetFileVersionInfoA;
    os.VerQueryValueA = &FakeVerQueryValueA;
    os.GetFileVersionInfoSizeW = &FakeGetFileVersionInfoSizeW;
    os.GetFileVersionInfoW = &FakeGetFileVersionInfoW;
    os.VerQueryValueW = &FakeVerQueryValueW;
    return os;
}

FakeKey& FakeWindows::Key(const std::string& path, bool view32)
{
    // Walks the path in the chosen view and creates each missing part. The same case-insensitive
    // match that RegOpenKeyExA uses decides which parts already exist.
    FakeKey* node = view32 ? &registry32 : &registry64;
    for (const std::string& part : SplitKeyPath(path)) {
        FakeKey* child = FindChild(*node, part);
        if (child == nullptr) {
            node->subkeys.push_back({part, FakeKey{}});
            child = &node->subkeys.back().second;
        }
        node = child;
    }
    return *node;
}

FakeKey& FakeWindows::AddInstallEntry(const std::string& entryName, const std::string& appName)
{
    FakeKey& application = Key(kApplicationKeyPath);
    // Always appends, so an entryName used twice gives two entries, and both are enumerated.
    application.subkeys.push_back({entryName, FakeKey{}});
    FakeKey& entry = application.subkeys.back().second;
    // AppName is stored with its NUL.
    entry.values["AppName"] = {REG_SZ, appName + std::string(1, '\0')};
    return entry;
}

FakeKey& FakeWindows::AddInstallEntryWide(const std::string& entryName, const std::wstring& appName)
{
    // The ANSI value is replaced by one held only as UTF-16, so the ANSI query sees its best-fit
    // form.
    FakeKey& entry = AddInstallEntry(entryName, "");
    entry.values["AppName"] = {REG_SZ, "", appName + std::wstring(1, L'\0')};
    return entry;
}

CodePageModel FakeWindows::Page() const
{
    CodePageModel page = {ansiCodePage, {}};
    auto found = codePages.find(ansiCodePage);
    // Only a page with a MaxCharSize of 2 or more has lead bytes, read as inclusive ranges in
    // pairs until a zero: a pair 0x81, 0x83 adds 0x81, 0x82 and 0x83.
    if (found != codePages.end() && found->second.MaxCharSize >= 2) {
        for (UINT i = 0; i + 1 < MAX_LEADBYTES && found->second.LeadByte[i] != 0; i += 2) {
            for (unsigned lead = found->second.LeadByte[i]; lead <= found->second.LeadByte[i + 1]; ++lead) {
                page.leadBytes.insert(static_cast<unsigned char>(lead));
            }
        }
    }
    return page;
}

AnsiText FakeWindows::Write(const std::wstring& wide, bool bestFit) const
{
    return WriteModelled(Page(), wide, bestFit, unwritable);
}

std::string FakeWindows::BestFitAnsi(const std::wstring& wide) const
{
    return Write(wide, true).bytes;
}

std::wstring FakeWindows::ReadAnsi(const std::string& bytes) const
{
    return ReadInCodePage(Page(), bytes);
}

std::wstring FakeWindows::ModulePathWide() const
{
    // One of modulePath and modulePathWide is the source; with no wide path, the wide form is the
    // ANSI path read through the page.
    return modulePathWide.empty() ? ReadAnsi(modulePath) : modulePathWide;
}

std::string FakeWindows::ModulePathAnsi() const
{
    // With a wide path, the ANSI form is its best-fit writing.
    return modulePathWide.empty() ? modulePath : BestFitAnsi(modulePathWide);
}

FakeFile& FakeWindows::AddExecutable(const std::string& path, PackedVersion product, PackedVersion file)
{
    FakeFile& entry = files[path];
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    // The file gets a valid version resource with the given packed versions.
    entry.resource = VersionResource::Valid;
    entry.productVersionMS = product.ms;
    entry.productVersionLS = product.ls;
    entry.fileVersionMS = file.ms;
    entry.fileVersionLS = file.ls;
    return entry;
}

void FakeWindows::LayOutDisc(DiscContents disc)
{
    const std::wstring wide = ModulePathWide();
    // Without a module path, only an installer under a relative ANSI name is added.
    if (wide.empty()) {
        if (disc != DiscContents::NoInstaller) {
            files["Pictavera\\Setup.exe"] = FakeFile{};
        }
        return;
    }
    // The form the launcher uses: the path itself where the code page writes
    // it exactly in a path buffer (or Windows gives it cut), else its short
    // path where that is, else the path as Windows holds it.
    const auto exact = [&](const std::wstring& path) {
        const AnsiText text = Write(path, false);
        // A path counts as exact only if it is written exactly and its bytes number under 260.
        return text.exact && text.bytes.size() < 260;
    };
    std::wstring used = wide;
    bool ansi = exact(wide) || wide.size() >= 260;
    if (!ansi) {
        // Otherwise its short path is used, when that one writes exactly.
        auto shortPath = shortPaths.find(wide);
        if (shortPath != shortPaths.end() && exact(shortPath->second)) {
            used = shortPath->second;
            ansi = true;
        }
    }
    // The installer sits in the same folder as the path used; a path without a backslash leaves
    // just the relative name.
    const std::wstring installer = used.substr(0, used.rfind(L'\\') + 1) + L"Pictavera\\Setup.exe";
    if (!ansi) {
        if (disc != DiscContents::NoLauncher) {
            // Neither form writes exactly, so the launcher and the installer are placed by their
            // UTF-16 paths.
            wideFiles[wide] = FakeFile{};
        }
        if (disc != DiscContents::NoInstaller) {
            wideFiles.try_emplace(installer);  // as the case set it up, if it did
        }
        return;
    }
    if (disc != DiscContents::NoLauncher) {
        // The launcher's ANSI name is ModulePathAnsi for the path itself, or the exact writing of
        // its short path.
        files[used == wide ? ModulePathAnsi() : Write(used, false).bytes] = FakeFile{};
    }
    if (disc != DiscContents::NoInstaller) {
        files.try_emplace(Write(installer, false).bytes);  // as the case set it up, if it did
    }
}

const FakeFile* FakeWindows::Program(const std::string& path, bool wide) const
{
    if (wide) {
        // A wide lookup turns the UTF-8 name back into UTF-16 and goes through FindWide.
        return FindWide(WideOfUtf8(path));
    }
    auto found = files.find(path);
    return found == files.end() ? nullptr : &found->second;
}

const FakeFile* FakeWindows::FindWide(const std::wstring& path) const
{
    auto found = wideFiles.find(path);
    if (found != wideFiles.end()) {
        return &found->second;
    }
    const AnsiText exact = Write(path, false);
    // An ANSI entry matches only when the page writes the path exactly and reads those bytes back
    // as the same path.
    if (!exact.exact || ReadAnsi(exact.bytes) != path) {
        return nullptr;
    }
    auto byAnsi = files.find(exact.bytes);
    return byAnsi == files.end() ? nullptr : &byAnsi->second;
}
