// Every contact the launcher has with Windows, as one plain record of function
// pointers. The launcher calls `os.RegOpenKeyExA(...)` and never the system
// directly: on Windows the record is filled from the system's DLLs, and tests
// fill it from an in-memory Windows so that the same run can be observed and
// any single call made to fail.
#pragma once

#include "platform/windows_types.h"

struct WindowsServices {
    // Kernel
    DWORD(WINAPI* GetModuleFileNameA)(HMODULE module, LPSTR fileName, DWORD size);
    UINT(WINAPI* GetACP)();
    BOOL(WINAPI* GetCPInfo)(UINT codePage, LPCPINFO info);
    BOOL(WINAPI* GetVersionExA)(LPOSVERSIONINFOA info);
    DWORD(WINAPI* GetFileAttributesA)(LPCSTR fileName);
    UINT(WINAPI* WinExec)(LPCSTR commandLine, UINT showCommand);
    HANDLE(WINAPI* GetProcessHeap)();
    LPVOID(WINAPI* HeapAlloc)(HANDLE heap, DWORD flags, SIZE_T bytes);
    BOOL(WINAPI* HeapFree)(HANDLE heap, DWORD flags, LPVOID block);
    // The wide forms, through which a path is had as Windows holds it, and the
    // conversions that tell whether the ANSI code page writes it exactly.
    DWORD(WINAPI* GetModuleFileNameW)(HMODULE module, LPWSTR fileName, DWORD size);
    DWORD(WINAPI* GetShortPathNameW)(LPCWSTR longPath, LPWSTR shortPath, DWORD size);
    int(WINAPI* WideCharToMultiByte)(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes,
                                     int byteCapacity, LPCSTR defaultChar, LPBOOL usedDefaultChar);
    int(WINAPI* MultiByteToWideChar)(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide,
                                     int wideCapacity);
    // A path no ANSI form names is checked and started through these.
    DWORD(WINAPI* GetFileAttributesW)(LPCWSTR fileName);
    BOOL(WINAPI* CreateProcessW)
    (LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
     LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
     LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);
    BOOL(WINAPI* CloseHandle)(HANDLE handle);
    // Why the last refused start was refused: Vista refuses a program that
    // needs elevation to every start but the shell's.
    DWORD(WINAPI* GetLastError)();

    // Registry (advapi32)
    LSTATUS(WINAPI* RegOpenKeyExA)(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
    LSTATUS(WINAPI* RegEnumKeyExA)
    (HKEY key, DWORD index, LPSTR name, LPDWORD nameCapacity, LPDWORD reserved, LPSTR className, LPDWORD classCapacity,
     PFILETIME lastWriteTime);
    LSTATUS(WINAPI* RegQueryValueExA)
    (HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
    LSTATUS(WINAPI* RegQueryValueExW)
    (HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
    LSTATUS(WINAPI* RegCloseKey)(HKEY key);

    // Shell (shell32)
    HINSTANCE(WINAPI* ShellExecuteA)
    (HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
    HINSTANCE(WINAPI* ShellExecuteW)
    (HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT showCommand);

    // Version information (version)
    DWORD(WINAPI* GetFileVersionInfoSizeA)(LPCSTR fileName, LPDWORD handle);
    BOOL(WINAPI* GetFileVersionInfoA)(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
    BOOL(WINAPI* VerQueryValueA)(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT valueLength);
    DWORD(WINAPI* GetFileVersionInfoSizeW)(LPCWSTR fileName, LPDWORD handle);
    BOOL(WINAPI* GetFileVersionInfoW)(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
    BOOL(WINAPI* VerQueryValueW)(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT valueLength);
};
