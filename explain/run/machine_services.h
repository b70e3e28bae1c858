// The Windows services launcher-explain.exe uses to tell the reader which
// machine it ran on, beside the launcher's own record: a plain record of
// function pointers, named and typed as Windows names them, so that tests
// answer them from an in-memory machine (tests/support/fake_machine.h).
// These are facts for the reader only; the launcher's run never sees them.
#pragma once

#include "platform/windows_services.h"

struct MachineServices {
    VOID(WINAPI* GetLocalTime)(LPSYSTEMTIME time);
    // Windows' true version (ntdll; nullptr where it cannot be had). The
    // version GetVersionExA tells a program without a manifest may differ:
    // Windows 8.1 and later tell it 6.2 build 9200.
    LONG(WINAPI* RtlGetVersion)(OSVERSIONINFOEXW* info);
    BOOL(WINAPI* GetVersionExA)(LPOSVERSIONINFOA info);
    // Whether a 32-bit program runs on 64-bit Windows (kernel32 from XP SP2
    // on; nullptr before, where Windows is 32-bit).
    BOOL(WINAPI* IsWow64Process)(HANDLE process, PBOOL wow64);
    HANDLE(WINAPI* GetCurrentProcess)();
    LANGID(WINAPI* GetUserDefaultUILanguage)();
    int(WINAPI* GetLocaleInfoW)(LCID locale, LCTYPE type, LPWSTR data, int capacity);
    // The version blocks of this program and of the launcher it explains.
    DWORD(WINAPI* GetFileAttributesW)(LPCWSTR fileName);
    DWORD(WINAPI* GetFileVersionInfoSizeW)(LPCWSTR fileName, LPDWORD handle);
    BOOL(WINAPI* GetFileVersionInfoW)(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
    BOOL(WINAPI* VerQueryValueW)(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT valueLength);
};

// Fills the record (Windows builds only): kernel32's services, RtlGetVersion
// and IsWow64Process looked up at run time, and the file and version services
// of `os`, which come from the system folder after the DLL search is narrowed.
void FillMachineServices(MachineServices& machine, const WindowsServices& os);
