/*
 * Fills ConsoleServices with kernel32's functions directly, except SHGetFolderPathW. That one
 * starts as a function answering E_FAIL. FillShellFolderService later looks up shell32's export by
 * the system-folder load and keeps the failing function when the lookup finds nothing.
 */
#include "explain/output/console_services.h"

#include "platform/dll_search.h"

namespace {

// E_FAIL, for a shell32 that cannot be had.
HRESULT WINAPI ShellFolderUnavailable(HWND, int, HANDLE, DWORD, LPWSTR)
{
    return static_cast<HRESULT>(0x80004005L);
}

}  // namespace

void FillConsoleServices(ConsoleServices& console)
{
    console.GetStdHandle = &::GetStdHandle;
    console.GetConsoleMode = &::GetConsoleMode;
    console.WriteConsoleW = &::WriteConsoleW;
    console.GetConsoleScreenBufferInfo = &::GetConsoleScreenBufferInfo;
    console.GetConsoleProcessList = &::GetConsoleProcessList;
    console.SetConsoleMode = &::SetConsoleMode;
    console.ReadConsoleW = &::ReadConsoleW;
    console.ReadFile = &::ReadFile;
    console.WriteFile = &::WriteFile;
    console.MultiByteToWideChar = &::MultiByteToWideChar;
    console.WideCharToMultiByte = &::WideCharToMultiByte;
    console.CreateFileW = &::CreateFileW;
    console.FlushFileBuffers = &::FlushFileBuffers;
    console.CloseHandle = &::CloseHandle;
    console.MoveFileExW = &::MoveFileExW;
    console.DeleteFileW = &::DeleteFileW;
    console.GetLastError = &::GetLastError;
    console.GetCurrentProcessId = &::GetCurrentProcessId;
    // Before FillShellFolderService runs, a desktop lookup gets an E_FAIL answer it can report,
    // instead of calling through an unset pointer.
    console.SHGetFolderPathW = &ShellFolderUnavailable;
}

void FillShellFolderService(ConsoleServices& console)
{
    using ShellFolderFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    // Already loaded from the system folder: this takes the same module.
    const auto found = LookUp<ShellFolderFunction>(LoadSystemLibrary("shell32.dll", false), "SHGetFolderPathW");
    // A missing module or export leaves the E_FAIL answer in place, so callers always have a
    // function to call.
    console.SHGetFolderPathW = found != nullptr ? found : &ShellFolderUnavailable;
}
