// The Windows services launcher-explain.exe alone uses, beside the launcher's
// own record: its standard handles and whether they are a console, the
// console's list of processes, text conversion between the ANSI code page,
// UTF-16 and UTF-8, and the few file services that save its text. A plain
// record of function pointers like the launcher's, named and typed as Windows
// names them, so that tests run the same decisions against an in-memory
// console (tests/support/fake_console.h).
#pragma once

#include "platform/windows_types.h"

struct ConsoleServices {
    HANDLE(WINAPI* GetStdHandle)(DWORD which);
    BOOL(WINAPI* GetConsoleMode)(HANDLE console, LPDWORD mode);
    BOOL(WINAPI* WriteConsoleW)(HANDLE console, const VOID* text, DWORD count, LPDWORD written, LPVOID reserved);
    // The window's width, to which its lines are wrapped.
    BOOL(WINAPI* GetConsoleScreenBufferInfo)(HANDLE console, PCONSOLE_SCREEN_BUFFER_INFO info);
    DWORD(WINAPI* GetConsoleProcessList)(LPDWORD processes, DWORD capacity);
    // One key at a time: the console input without its line mode.
    BOOL(WINAPI* SetConsoleMode)(HANDLE console, DWORD mode);
    BOOL(WINAPI* ReadConsoleW)(HANDLE console, LPVOID text, DWORD count, LPDWORD read, LPVOID control);
    BOOL(WINAPI* ReadFile)(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
    BOOL(WINAPI* WriteFile)(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);

    int(WINAPI* MultiByteToWideChar)(UINT codePage, DWORD flags, LPCSTR bytes, int size, LPWSTR wide, int capacity);
    int(WINAPI* WideCharToMultiByte)(UINT codePage, DWORD flags, LPCWSTR wide, int count, LPSTR bytes, int capacity,
                                     LPCSTR defaultCharacter, LPBOOL usedDefault);

    HANDLE(WINAPI* CreateFileW)
    (LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD attributes,
     HANDLE model);
    BOOL(WINAPI* FlushFileBuffers)(HANDLE file);
    BOOL(WINAPI* CloseHandle)(HANDLE handle);
    BOOL(WINAPI* MoveFileExW)(LPCWSTR from, LPCWSTR to, DWORD flags);
    BOOL(WINAPI* DeleteFileW)(LPCWSTR name);
    DWORD(WINAPI* GetLastError)();
    DWORD(WINAPI* GetCurrentProcessId)();
    // The user's desktop folder as Windows names it in any language (shell32,
    // from the system folder; FillShellFolderService).
    HRESULT(WINAPI* SHGetFolderPathW)(HWND window, int folder, HANDLE token, DWORD flags, LPWSTR path);
};

// Fills the record from kernel32 (Windows builds only). Every one of these is
// exported by Windows XP's kernel32, GetConsoleProcessList from XP on.
// SHGetFolderPathW is left failing until FillShellFolderService.
void FillConsoleServices(ConsoleServices& console);

// Takes SHGetFolderPathW from shell32 in the system folder, by full path.
// Only once the DLL search is narrowed (FillSystemServices has done it and
// loaded shell32 from there): loaded before, a shell32.dll beside the program
// could be the one taken.
void FillShellFolderService(ConsoleServices& console);
