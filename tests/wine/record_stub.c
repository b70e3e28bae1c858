/* A stand-in for a program the launcher starts (the installed application,
 * the installer, or a planted program that must never run). It writes what it
 * was started with into "<its own path>.record" and exits: its path, its full
 * command line, the arguments WinMain received, its working folder and its
 * show state, as the ANSI bytes Windows gave it; and, in UTF-8, its path and
 * working folder as Windows holds them (in their long form) and its wide
 * command line. The ANSI form of a path the code page cannot write is a
 * look-alike, so the record is written at, and names, the wide path: a
 * program at a look-alike path records itself as that other program. Where no
 * file can be created beside it (a read-only disc), the record goes into the
 * folder that the environment variable RECORD_STUB_FOLDER names, as
 * "<its file name>.record"; the launcher passes its environment on. */
#include <windows.h>

static char utf8[4 * 32768];

static void Put(HANDLE file, const char* key, const char* value)
{
    DWORD written = 0;
    WriteFile(file, key, lstrlenA(key), &written, NULL);
    WriteFile(file, "=", 1, &written, NULL);
    WriteFile(file, value, lstrlenA(value), &written, NULL);
    WriteFile(file, "\n", 1, &written, NULL);
}

static void PutWide(HANDLE file, const char* key, const WCHAR* value)
{
    if (WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, NULL, NULL) == 0) {
        utf8[0] = '\0';
    }
    Put(file, key, utf8);
}

/* The long form of `path`, or `path` itself when Windows has none. */
static void LongForm(const WCHAR* path, WCHAR* target, DWORD capacity)
{
    DWORD length = GetLongPathNameW(path, target, capacity);
    if (length == 0 || length >= capacity) {
        lstrcpynW(target, path, (int)capacity);
    }
}

static HANDLE CreateRecordInFolderOfEnvironment(const WCHAR* path)
{
    WCHAR record[2 * MAX_PATH + 16] = {0};
    const WCHAR* name = path;
    const WCHAR* at;
    DWORD length = GetEnvironmentVariableW(L"RECORD_STUB_FOLDER", record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return INVALID_HANDLE_VALUE;
    }
    for (at = path; *at != 0; ++at) {
        if (*at == L'\\') {
            name = at + 1;
        }
    }
    lstrcatW(record, L"\\");
    lstrcatW(record, name);
    lstrcatW(record, L".record");
    return CreateFileW(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand)
{
    char path[MAX_PATH + 1] = {0};
    char folder[MAX_PATH + 1] = {0};
    WCHAR widePath[MAX_PATH + 1] = {0};
    WCHAR wideFolder[MAX_PATH + 1] = {0};
    WCHAR longForm[MAX_PATH + 1] = {0};
    WCHAR record[MAX_PATH + 16] = {0};
    char show[16];
    HANDLE file;
    (void)instance;
    (void)previous;
    GetModuleFileNameA(NULL, path, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, folder);
    GetModuleFileNameW(NULL, widePath, MAX_PATH);
    GetCurrentDirectoryW(MAX_PATH, wideFolder);
    lstrcpyW(record, widePath);
    lstrcatW(record, L".record");
    wsprintfA(show, "%d", showCommand);

    file = CreateFileW(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        file = CreateRecordInFolderOfEnvironment(widePath);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    Put(file, "path", path);
    Put(file, "cmdline", GetCommandLineA());
    Put(file, "args", arguments);
    Put(file, "cwd", folder);
    Put(file, "show", show);
    LongForm(widePath, longForm, MAX_PATH + 1);
    PutWide(file, "wpath", longForm);
    PutWide(file, "wcmdline", GetCommandLineW());
    LongForm(wideFolder, longForm, MAX_PATH + 1);
    PutWide(file, "wcwd", longForm);
    CloseHandle(file);
    return 0;
}
