// One table of what the launcher's unit tables take for granted about Windows,
// run against the in-memory Windows (tests/support) and against the real
// services under Wine, both through the record of services. Each row sets up a
// situation, probes it, and prints one line of what it saw; the two sides'
// lines must be the same, row by row. A row that Wine cannot show says why and
// is held, on the in-memory side only, to what Windows is documented to do.
#pragma once

#include "platform/windows_services.h"

#include <string>
#include <vector>

// Wide text as Windows holds it: UTF-16 code units. Written as u"..." in the
// table so that both sides get the same units (the host's wchar_t is wider).
using WideText = std::basic_string<WCHAR>;
WideText Wide(const char16_t* text);
WideText Wide(const std::u16string& text);

// Where everything lives. The program itself runs as kProbePath; the drive is a
// fresh folder for each run.
constexpr char16_t kProbePath[] = u"D:\\\u00da\u010dty\\contract_probe.exe";
constexpr char kRegistryKey[] = "SOFTWARE\\Velmora\\ContractTable";

// The files the rows probe. The real side makes them (copies of the stubs
// the Wine suite builds, which the runner puts into D:\stubs); the in-memory
// side is given them with what they hold.
struct DiscEntry {
    enum class Kind { Folder, Copy, Text };
    Kind kind;
    const char16_t* path;
    const char* stub;  // for a copy: the file below D:\stubs
    // For a copy with a version resource: product, then file version (as in
    // tests/wine/CMakeLists.txt); all zero for none.
    unsigned product[4];
    unsigned file[4];
    // The short path the in-memory Windows gives it, or null where the long
    // path is already in 8.3 form. Windows makes up its own; the rows compare
    // what such a path is, not its letters.
    const char16_t* shortPath;
    // A program built for another processor: Windows reads its version but
    // will not run it.
    bool foreignMachine = false;
};
const std::vector<DiscEntry>& Disc();

// A registry value below kRegistryKey: a string type as the wide text Windows
// holds (terminator only if given), any other type as its bytes.
struct RegistryValue {
    const char* name;
    DWORD type;
    std::u16string text;
    std::string bytes;
};

// What a row needs besides the disc and its values, on the in-memory side.
struct FakeOnly {
    bool cutsPathLikeWindowsXp = false;
    bool noShortNames = false;       // a volume where short names are switched off
    std::u16string modulePath = {};  // another own path than kProbePath
};

// What a probe is given: the record, the program's module, and on the real
// side the last error as Windows leaves it after any call: null on the
// in-memory side, which models the last error only after a refused start,
// the one place the launcher reads it.
struct ProbeContext {
    const WindowsServices& os;
    HMODULE module;
    DWORD (*lastError)();
    void (*clearLastError)();
};

// The observed results as one line, compared between the sides; and what is
// only shown: what Windows leaves undefined (a buffer after a failed query),
// and on the real side the last error after calls whose result the launcher
// reads without it, where a value that contradicts Windows' documented answer
// starts with "WRONG ".
struct Observation {
    std::string line;
    std::string shown;
};

struct ContractRow;
using Probe = Observation (*)(const ProbeContext& context, const ContractRow& row);

struct ContractRow {
    const char* name;
    Probe probe;
    std::u16string subject;  // the text, path or value name the probe asks about
    int capacity = 0;        // the buffer the probe offers, where it matters
    std::vector<RegistryValue> values = {};
    // Null when Wine shows what Windows does. Otherwise why it cannot: the
    // in-memory side's line must then equal `documented`, and Wine's line,
    // where it is run at all (`runOnWine`), is only shown.
    const char* wineCannotShow = nullptr;
    bool runOnWine = true;
    FakeOnly fake = {};
    // What Windows is documented to answer, for a row Wine cannot show: one
    // line for every code page, or lines prefixed "1252:" and "932:".
    std::vector<std::string> documented = {};
    // A difference between the sides that is known and awaits a decision
    // elsewhere, and why: the lines must differ (and the check fails once they
    // agree, so that the mark goes).
    const char* knownDifference = nullptr;
};

const std::vector<ContractRow>& ContractTable();

// The line a side prints for a row.
std::string RowLine(UINT codePage, const ContractRow& row, const Observation& seen);
std::string SkippedLine(UINT codePage, const ContractRow& row);
// The documented line for `codePage`, or empty.
std::string Documented(UINT codePage, const ContractRow& row);
