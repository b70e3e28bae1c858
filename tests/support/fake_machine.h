// An in-memory machine for the facts at the head of the explanation
// (explain/run/machine_services.h): its clock, Windows' true version
// and what it tells a program, whether a 32-bit program runs on 64-bit
// Windows, the display language with the names Windows gives it, and files
// with version blocks (string tables by language and code page).
#pragma once

#include "explain/run/machine_services.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct FakeVersionBlock {
    DWORD productVersionMS;
    DWORD productVersionLS;
    // Each string table: language, code page, CompanyName, ProductName (either may be missing).
    struct Table {
        WORD language;
        WORD codePage;
        std::optional<std::wstring> company;
        std::optional<std::wstring> product;
    };
    std::vector<Table> tables;
    bool hasFixedInfo = true;  // a block may carry no VS_FIXEDFILEINFO
    DWORD signature = 0xFEEF04BD;
};

struct FakeProgram {
    bool hasBlock = true;
    DWORD blockSize = 1024;  // what GetFileVersionInfoSizeW answers
    FakeVersionBlock block;
};

class FakeMachine {
public:
    FakeMachine();
    ~FakeMachine();
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    MachineServices Services() const;

    SYSTEMTIME localTime = {2026, 12, 0, 13, 14, 5, 9, 0};
    bool hasRtlGetVersion = true;
    OSVERSIONINFOEXW trueVersion = {};  // set by SetWindows
    // What GetVersionExA answers; `toldRefused` makes it refuse every record size,
    // `extendedRefused` the extended record only, as Windows before NT 4.0 SP6 does.
    OSVERSIONINFOEXA toldVersion = {};
    bool toldRefused = false;
    bool extendedRefused = false;
    bool hasIsWow64Process = true;
    bool isWow64Fails = false;
    BOOL wow64 = 0;
    LANGID language = 0x0409;
    // The user's locale, which GetLocaleInfoW answers for the neutral locale 0.
    LANGID userLocale = 0x0409;
    // English names by language, as GetLocaleInfoW gives them.
    std::map<LANGID, std::pair<std::wstring, std::wstring>> languageNames = {
        {0x0409, {L"English", L"United States"}},
        {0x0408, {L"Greek", L"Greece"}},
        {0x0415, {L"Polish", L"Poland"}},
    };
    std::map<std::wstring, FakeProgram> programs;  // by path as Windows holds it
    std::vector<std::wstring> folders;

    // Windows' true version, told the same unless `told` says otherwise.
    void SetWindows(DWORD major, DWORD minor, DWORD build, WORD servicePack, BYTE productType);
    void Tell(DWORD major, DWORD minor, DWORD build, WORD servicePack);
    // A program of a Pictavera release, as resources/*.rc make it.
    FakeProgram& AddOurs(const std::wstring& path, WORD major, WORD minor, WORD build, WORD revision);

    static FakeMachine& Current();
};
