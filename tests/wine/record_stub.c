/* A stand-in for a program the launcher starts (the installed application,
 * the installer, or a planted program that must never run). It writes what it
 * was started with into "<its own path>.record" and exits: its path, its full
 * command line, the arguments WinMain received, its working folder and its
 * show state. Strings are written as the ANSI bytes Windows gave it. Where no
 * file can be created beside it (a read-only disc), the record goes into the
 * folder that the environment variable RECORD_STUB_FOLDER names, as
 * "<its file name>.record"; the launcher passes its environment on. */
#include <windows.h>

static void Put(HANDLE file, const char* key, const char* value)
{
    DWORD written = 0;
    WriteFile(file, key, lstrlenA(key), &written, NULL);
    WriteFile(file, "=", 1, &written, NULL);
    WriteFile(file, value, lstrlenA(value), &written, NULL);
    WriteFile(file, "\n", 1, &written, NULL);
}

static HANDLE CreateRecordInFolderOfEnvironment(const char* path)
{
    char record[2 * MAX_PATH + 16] = {0};
    const char* name = path;
    DWORD length = GetEnvironmentVariableA("RECORD_STUB_FOLDER", record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return INVALID_HANDLE_VALUE;
    }
    for (const char* at = path; *at != '\0'; ++at) {
        if (*at == '\\') {
            name = at + 1;
        }
    }
    lstrcatA(record, "\\");
    lstrcatA(record, name);
    lstrcatA(record, ".record");
    return CreateFileA(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand)
{
    char path[MAX_PATH + 1] = {0};
    char record[MAX_PATH + 16] = {0};
    char folder[MAX_PATH + 1] = {0};
    char show[16];
    (void)instance;
    (void)previous;
    GetModuleFileNameA(NULL, path, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, folder);
    lstrcpyA(record, path);
    lstrcatA(record, ".record");
    wsprintfA(show, "%d", showCommand);

    HANDLE file = CreateFileA(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        file = CreateRecordInFolderOfEnvironment(path);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    Put(file, "path", path);
    Put(file, "cmdline", GetCommandLineA());
    Put(file, "args", arguments);
    Put(file, "cwd", folder);
    Put(file, "show", show);
    CloseHandle(file);
    return 0;
}
