/* The control for the planted-DLL runs: a program that imports version.dll the
 * ordinary way. Placed beside a planted version.dll, it loads it, which shows
 * that the setting can detect planting at all. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand)
{
    DWORD handle = 0;
    (void)instance;
    (void)previous;
    (void)arguments;
    (void)showCommand;
    return (int)GetFileVersionInfoSizeA("C:\\windows\\system32\\kernel32.dll", &handle) == 0;
}
