// An in-memory console and file system for launcher-explain.exe's own
// services (explain/console_services.h). It models what the program relies
// on: standard handles that are a console or a redirected file, the count of
// processes on the console, what the console shows (UTF-16) and the bytes a
// redirected handle receives, standard input read a line at a time as a
// console in line mode gives it, conversions between an ANSI code page, UTF-16
// and UTF-8 done by the same model of code pages as the launcher's in-memory
// Windows (fake_code_pages.h), flags and all, and files in folders
// that may be missing or read-only, with Windows' answer codes.
#pragma once

#include "explain/output/console_services.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class FakeConsole {
public:
    FakeConsole();
    ~FakeConsole();
    FakeConsole(const FakeConsole&) = delete;
    FakeConsole& operator=(const FakeConsole&) = delete;

    ConsoleServices Services() const;

    // --- The machine ---------------------------------------------------------
    UINT ansiCodePage = 1252;
    bool outputIsConsole = true;
    bool errorIsConsole = true;
    bool inputIsConsole = true;
    // What GetConsoleProcessList counts; 0 makes the call fail.
    DWORD consoleProcesses = 1;
    // The most characters one WriteConsoleW call takes; 0 for no limit.
    DWORD consoleTakesAtMost = 0;
    // The console window's width, as GetConsoleScreenBufferInfo tells it; 0
    // makes the call fail (and the lines are not wrapped).
    SHORT windowColumns = 0;
    std::string input;  // what standard input holds; Enter is "\r\n"
    // The console input's mode: in line mode (ENABLE_LINE_INPUT) a read
    // answers with a whole line, without it with every key typed ahead that
    // the read has room for.
    DWORD inputMode = 0x1F7;
    // The desktop folder as SHGetFolderPathW names it where it is now, and its
    // answer; the path is written even with a failed answer, as Windows may.
    std::wstring desktop = L"C:\\Users\\Ann\\Desktop";
    HRESULT desktopAnswer = S_OK;
    // Where it is by default (SHGFP_TYPE_DEFAULT), which a moved desktop is not.
    std::wstring desktopByDefault = L"C:\\Users\\Ann\\Desktop";
    std::set<std::wstring> folders = {L"C:", L"C:\\work", L"C:\\Users\\Ann\\Desktop"};
    std::set<std::wstring> readOnlyFolders;
    std::map<std::wstring, std::string> files;  // contents by full name
    DWORD processId = 4242;
    // Writes to files fail as on a full disk once they hold this many bytes; -1: never.
    long diskFullAt = -1;
    // Standard handles that GetStdHandle answers with none (nullptr), as for a
    // program started without them.
    std::set<DWORD> missingHandles;
    // ... and those it answers with INVALID_HANDLE_VALUE, as for a closed one.
    std::set<DWORD> invalidHandles;
    // A pipe: standard input gives at most this many bytes a read, and a
    // redirected output takes at most this many a write; 0: no limit.
    std::size_t inputPiece = 0;
    DWORD redirectedTakesAtMost = 0;

    // --- Fault injection ---------------------------------------------------
    // The `failingOccurrence`-th call (from 0) of the service named here fails
    // with `failingError`, the way that service fails; every call when negative.
    std::string failingService;
    int failingOccurrence = 0;
    DWORD failingError = 5;  // ERROR_ACCESS_DENIED

    // --- What the program did --------------------------------------------------
    std::wstring screen;            // every character written to the console, by either handle
    std::string consoleBytes;       // bytes written to the console with WriteFile (shown in its code page)
    std::string output;             // bytes written to a redirected standard output
    std::string error;              // bytes written to a redirected standard error
    std::size_t inputRead = 0;      // bytes of `input` read
    std::vector<DWORD> inputModes;  // every mode SetConsoleMode set on the input
    int openFiles = 0;

    // Used by the service functions.
    static FakeConsole& Current();
    bool NextCallFails(const char* service);
    std::map<std::string, int> callCounts;
    DWORD lastError = 0;
    std::map<HANDLE, std::wstring> openNames;
    unsigned nextHandle = 0x100;
};

// UTF-8 text as UTF-16 (a character beyond 16 bits as two units), for expectations.
std::wstring Utf16(const std::string& utf8);
// `text` from the code page `codePage` as UTF-16, as the model reads it.
std::wstring FromCodePage(UINT codePage, const std::string& text);
