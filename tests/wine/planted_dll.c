/* A DLL dropped beside the launcher under the name of a system DLL. If it is
 * ever loaded, its entry point writes "<its own path>.record". */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char record[MAX_PATH + 16] = {0};
        DWORD written = 0;
        GetModuleFileNameA(instance, record, MAX_PATH);
        lstrcatA(record, ".record");
        HANDLE file = CreateFileA(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            WriteFile(file, "loaded\n", 7, &written, NULL);
            CloseHandle(file);
        }
    }
    return TRUE;
}
