/* Does nothing: the baseline the benchmark measures the launcher against. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand)
{
    (void)instance;
    (void)previous;
    (void)arguments;
    (void)showCommand;
    return 0;
}
