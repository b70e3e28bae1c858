#include "explain/output/console_services.h"

void FillConsoleServices(ConsoleServices& console)
{
    console.GetStdHandle = &::GetStdHandle;
    console.GetConsoleMode = &::GetConsoleMode;
    console.WriteConsoleW = &::WriteConsoleW;
    console.GetConsoleScreenBufferInfo = &::GetConsoleScreenBufferInfo;
    console.GetConsoleProcessList = &::GetConsoleProcessList;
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
}
