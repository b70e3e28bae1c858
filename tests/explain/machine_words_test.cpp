// The head of the explanation, the machine as the user knows it, gathered
// from the in-memory machine and put into words.
#include "explain/text/machine_words.h"
#include "explain/run/machine_facts.h"

#include "tests/support/explained.h"
#include "tests/support/fake_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kOwnPath = L"D:\\launcher-explain.exe";
// Path of the launcher the header describes. Whether anything exists here, and what its version
// block holds, is left to each case.
const std::wstring kLauncherPath = L"D:\\launcher.exe";

// TextSink callback. The context pointer is the std::string that Header passes, and the bytes are
// appended by length, so the writer need not end them with a terminator.
void Collect(void* text, const char* bytes, std::size_t length)
{
    static_cast<std::string*>(text)->append(bytes, length);
}

// The header of `machine`, with this program of release 2.0.24.5 and,
// unless a case changes it, the launcher beside it of the same release.
std::string Header(FakeMachine& machine, bool programIs64Bit = false, bool launcherGiven = false)
{
    // The check is on count, not on content. A case that already made an entry here, even a bare
    // one made by operator[] with no version block, keeps that entry instead of getting this
    // program's release.
    if (machine.programs.count(kOwnPath) == 0) {
        machine.AddOurs(kOwnPath, 2, 0, 24, 5);
    }
    // GatherMachineFacts fills facts from the fake machine's services, and WriteMachineHeader then
    // turns only those facts into text. The question's fields go in the order MachineQuestion
    // takes them: own path, launcher path, whether the launcher path was given, whether this is
    // the 64-bit build.
    MachineFacts facts;
    GatherMachineFacts(machine.Services(), {kOwnPath.c_str(), kLauncherPath.c_str(), launcherGiven, programIs64Bit},
                       facts);
    std::string text;
    WriteMachineHeader(facts, TextSink{&Collect, &text});
    return text;
}

// One row of the naming table: the version numbers, service pack and product type Windows reports,
// plus the exact name the header must show.
struct NameCase {
    const char* what;
    DWORD major;
    DWORD minor;
    DWORD build;
    WORD servicePack;
    BYTE productType;
    const char* named;
};

// The Windows a user would name, from Windows' true version.
TEST(MachineHeader, NamesWindowsAsTheUserWould)
{
    // The rows pin boundaries. Build 21999 still counts as Windows 10 and 22000 as Windows 11. A
    // server build one below a known release's first build takes the previous release's name, and
    // a server below 14393 gets no year. A version past 10.0 is called newer than known, and one
    // between known versions falls back to bare numbers.
    const NameCase cases[] = {
        {"2000 SP4", 5, 0, 2195, 4, VER_NT_WORKSTATION, "Windows 2000 Service Pack 4"},
        {"2000 Server SP4", 5, 0, 2195, 4, VER_NT_SERVER, "Windows 2000 Server Service Pack 4"},
        {"XP SP3", 5, 1, 2600, 3, VER_NT_WORKSTATION, "Windows XP Service Pack 3"},
        {"XP x64", 5, 2, 3790, 2, VER_NT_WORKSTATION, "Windows XP Professional x64 Edition Service Pack 2"},
        {"Server 2003", 5, 2, 3790, 2, VER_NT_SERVER, "Windows Server 2003 Service Pack 2"},
        {"Vista SP2", 6, 0, 6002, 2, VER_NT_WORKSTATION, "Windows Vista Service Pack 2"},
        {"Server 2008, a domain controller", 6, 0, 6001, 1, VER_NT_DOMAIN_CONTROLLER,
         "Windows Server 2008 Service Pack 1"},
        {"7 SP1", 6, 1, 7601, 1, VER_NT_WORKSTATION, "Windows 7 Service Pack 1"},
        {"Server 2008 R2", 6, 1, 7601, 1, VER_NT_SERVER, "Windows Server 2008 R2 Service Pack 1"},
        {"8", 6, 2, 9200, 0, VER_NT_WORKSTATION, "Windows 8"},
        {"Server 2012", 6, 2, 9200, 0, VER_NT_SERVER, "Windows Server 2012"},
        {"8.1", 6, 3, 9600, 0, VER_NT_WORKSTATION, "Windows 8.1"},
        {"Server 2012 R2", 6, 3, 9600, 0, VER_NT_SERVER, "Windows Server 2012 R2"},
        {"10", 10, 0, 19045, 0, VER_NT_WORKSTATION, "Windows 10 (build 19045)"},
        {"10, its last build", 10, 0, 21999, 0, VER_NT_WORKSTATION, "Windows 10 (build 21999)"},
        {"11, its first build", 10, 0, 22000, 0, VER_NT_WORKSTATION, "Windows 11 (build 22000)"},
        {"11", 10, 0, 22631, 0, VER_NT_WORKSTATION, "Windows 11 (build 22631)"},
        {"Server 2016", 10, 0, 14393, 0, VER_NT_SERVER, "Windows Server 2016 (build 14393)"},
        {"Server 2019", 10, 0, 17763, 0, VER_NT_SERVER, "Windows Server 2019 (build 17763)"},
        {"Server 2022", 10, 0, 20348, 0, VER_NT_SERVER, "Windows Server 2022 (build 20348)"},
        {"a server before 2016", 10, 0, 10240, 0, VER_NT_SERVER, "Windows Server (build 10240)"},
        {"the build before 2016", 10, 0, 14392, 0, VER_NT_SERVER, "Windows Server (build 14392)"},
        {"the build before 2019", 10, 0, 17762, 0, VER_NT_SERVER, "Windows Server 2016 (build 17762)"},
        {"the build before 2022", 10, 0, 20347, 0, VER_NT_SERVER, "Windows Server 2019 (build 20347)"},
        {"the build before 2025", 10, 0, 26099, 0, VER_NT_SERVER, "Windows Server 2022 (build 26099)"},
        {"Server 2025", 10, 0, 26100, 0, VER_NT_SERVER, "Windows Server 2025 (build 26100)"},
        {"an unknown future version", 11, 0, 30000, 0, VER_NT_WORKSTATION,
         "a Windows newer than this program knows, version 11.0 build 30000"},
        {"a version between known ones", 6, 4, 9841, 0, VER_NT_WORKSTATION, "Windows version 6.4 build 9841"},
    };
    // SCOPED_TRACE puts the case's label on any failure inside the loop, since a table of cases
    // shares one set of EXPECT lines.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        machine.SetWindows(c.major, c.minor, c.build, c.servicePack, c.productType);
        // With the 32-bit build reporting WOW64, every row should end in ", 64-bit", so only the
        // name part varies between rows.
        machine.wow64 = 1;
        const std::string text = Header(machine);
        EXPECT_EQ(std::string(c.named) + ", 64-bit", ValueOf(text, "Windows:"));
        // No Tell call is made, so the "Programs see:" line is expected to be absent.
        EXPECT_EQ("(missing)", ValueOf(text, "Programs see:")) << "Windows tells programs the same";
    }
}

// A machine whose true version (the major, minor and build fields) can differ from the version
// Windows tells programs (the told fields). windows and told are the expected "Windows:" and
// "Programs see:" values.
struct ToldCase {
    const char* what;
    DWORD major;
    DWORD minor;
    DWORD build;
    bool hasRtlGetVersion;
    DWORD toldMajor;
    DWORD toldMinor;
    DWORD toldBuild;
    std::string windows;
    std::string told;
};

// Windows 8.1 and later tell a program without a manifest 6.2 build 9200; a
// compatibility setting makes Windows tell another version. The line says so
// where the two differ.
TEST(MachineHeader, SaysWhatWindowsTellsProgramsWhereItDiffers)
{
    // The wording depends on the pair. Telling 6.2 build 9200 on 8.1 or later is put down to the
    // missing manifest, and any other told version to a compatibility setting. In the last row
    // RtlGetVersion is absent, so the name comes from the told 6.2 (Windows 8) and there is
    // nothing to compare it with.
    const ToldCase cases[] = {
        {"Windows 10 without a manifest", 10, 0, 19045, true, 6, 2, 9200, "Windows 10 (build 19045), 32-bit",
         "6.2 build 9200: Windows 8.1 and later tell that to every program without a manifest, the launcher among "
         "them, so its \"Windows version\" below says so"},
        {"Windows 8.1 without a manifest", 6, 3, 9600, true, 6, 2, 9200, "Windows 8.1, 32-bit",
         "6.2 build 9200: Windows 8.1 and later tell that to every program without a manifest, the launcher among "
         "them, so its \"Windows version\" below says so"},
        {"a compatibility setting", 10, 0, 19045, true, 5, 1, 2600, "Windows 10 (build 19045), 32-bit",
         "5.1 build 2600: a compatibility setting makes Windows tell that to this program, and so to the launcher, so "
         "its \"Windows version\" below says so"},
        {"a compatibility setting for Windows 7", 10, 0, 19045, true, 6, 1, 7601, "Windows 10 (build 19045), 32-bit",
         "6.1 build 7601: a compatibility setting makes Windows tell that to this program, and so to the launcher, so "
         "its \"Windows version\" below says so"},
        {"no true version to be had", 10, 0, 19045, false, 6, 2, 9200, "Windows 8, 32-bit", "(missing)"},
    };
    for (const ToldCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        machine.SetWindows(c.major, c.minor, c.build, 0, VER_NT_WORKSTATION);
        machine.hasRtlGetVersion = c.hasRtlGetVersion;
        machine.Tell(c.toldMajor, c.toldMinor, c.toldBuild, 0);
        const std::string text = Header(machine);
        EXPECT_EQ(c.windows, ValueOf(text, "Windows:"));
        EXPECT_EQ(c.told, ValueOf(text, "Programs see:"));
    }
    // With neither RtlGetVersion nor a told version, the name is "not told by Windows". The
    // bitness suffix still follows, from the fake's defaults, which make it 32-bit.
    FakeMachine silent;
    silent.hasRtlGetVersion = false;
    silent.toldRefused = true;
    EXPECT_EQ("not told by Windows, 32-bit", ValueOf(Header(silent), "Windows:"));
}

// A 64-bit program runs on 64-bit Windows only; a 32-bit one asks
// IsWow64Process, which 32-bit Windows before XP SP2 lacks.
TEST(MachineHeader, Tells32Or64BitWindows)
{
    // The first field labels the case; the others set the build's bitness and how IsWow64Process
    // behaves, and the last is the expected end of the "Windows:" line.
    struct Case {
        const char* what;
        bool programIs64Bit;
        bool hasIsWow64Process;
        bool fails;
        BOOL wow64;
        const char* ends;
    };
    // The first row makes IsWow64Process fail and still expects 64-bit, so the 64-bit build must
    // not consult it. A missing function means 32-bit Windows. A present one that fails makes the
    // bitness "not told" rather than a guess.
    const Case cases[] = {
        {"the 64-bit build", true, true, true, 0, ", 64-bit"},
        {"the 32-bit build on 64-bit Windows", false, true, false, 1, ", 64-bit"},
        {"the 32-bit build on 32-bit Windows", false, true, false, 0, ", 32-bit"},
        {"a Windows without IsWow64Process", false, false, false, 0, ", 32-bit"},
        {"IsWow64Process refused", false, true, true, 0, ", 32- or 64-bit not told"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        machine.hasIsWow64Process = c.hasIsWow64Process;
        machine.isWow64Fails = c.fails;
        machine.wow64 = c.wow64;
        // Only the suffix is under test here; the fake's default Windows is named Windows 7
        // Service Pack 1.
        EXPECT_EQ(std::string("Windows 7 Service Pack 1") + c.ends,
                  ValueOf(Header(machine, c.programIs64Bit), "Windows:"));
    }
}

// Without the true version, Windows is named from what it tells: the extended
// record where Windows gives it, else the basic one, which says no service
// pack and no server.
TEST(MachineHeader, NamesWindowsFromWhatItTellsWithoutTheTrueVersion)
{
    // With RtlGetVersion absent, the extended record still carries the service pack and the server
    // product type, so both show.
    FakeMachine server;
    server.SetWindows(6, 0, 6002, 2, VER_NT_SERVER);
    server.hasRtlGetVersion = false;
    EXPECT_EQ("Windows Server 2008 Service Pack 2, 32-bit", ValueOf(Header(server), "Windows:"));

    FakeMachine basicOnly;
    basicOnly.SetWindows(5, 1, 2600, 3, VER_NT_WORKSTATION);
    basicOnly.hasRtlGetVersion = false;
    // Refusing the extended record leaves only the basic one. The name drops "Service Pack 3" even
    // though the machine has it.
    basicOnly.extendedRefused = true;
    EXPECT_EQ("Windows XP, 32-bit", ValueOf(Header(basicOnly), "Windows:"));
}

TEST(MachineHeader, GivesTheDateTheLanguageAndTheVersions)
{
    FakeMachine machine;
    // Fields follow SYSTEMTIME order. The third, a day of the week, is not shown. The fourth gives
    // the day, and hour and minute are zero-padded to two digits, as the expected line shows.
    machine.localTime = {2027, 1, 5, 2, 9, 7, 0, 0};
    // A launcher of the same release as this program, so no "Warning:" line is expected.
    machine.AddOurs(kLauncherPath, 2, 0, 24, 5);
    const std::string text = Header(machine);
    // The date is checked as the header's first whole line, its label padded to the same 17-column
    // width the other values follow.
    EXPECT_EQ("Date:            2027-01-02 09:07 (this machine's clock)", Lines(text).at(0));
    EXPECT_EQ("English (United States) (Windows' display language)", ValueOf(text, "Language:"));
    EXPECT_EQ("release 2.0.24.5", ValueOf(text, "This program:"));
    EXPECT_EQ("release 2.0.24.5", ValueOf(text, "Launcher:"));
    EXPECT_EQ("(missing)", ValueOf(text, "Warning:"));
    machine.language = 0x0419;  // Russian, which this machine gives no name
    EXPECT_EQ("language 0x0419, which Windows gives no name (Windows' display language)",
              ValueOf(Header(machine), "Language:"));
}

// The display language as Windows names it in English, its country after it;
// a name Windows gives empty, or longer than fits, is not shown.
TEST(MachineHeader, NamesTheDisplayLanguage)
{
    // One row: the language and country names the fake hands back for the language id, and the
    // text expected before the fixed suffix.
    struct Case {
        const char* what;
        std::wstring language;
        std::wstring country;
        std::string named;
    };
    // 59 characters is the longest name shown and 60 is one past it, so these two strings sit on
    // either side of the limit.
    const std::wstring longest(59, L'a');
    const std::wstring tooLong(60, L'b');
    // A country name that is too long or empty drops only the country. A language name that is
    // empty or too long drops both, and the id is shown in hex instead, even when a country was
    // given.
    const Case cases[] = {
        {"one letter each", L"X", L"Y", "X (Y)"},
        {"no country", L"Esperanto", L"", "Esperanto"},
        {"one letter, no country", L"X", L"", "X"},
        {"the longest names", longest, longest, std::string(59, 'a') + " (" + std::string(59, 'a') + ")"},
        {"a country name too long", L"Xx", tooLong, "Xx"},
        {"an empty name", L"", L"United States", "language 0x0C00, which Windows gives no name"},
        {"a language name too long", tooLong, L"Y", "language 0x0C00, which Windows gives no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        machine.language = 0x0C00;
        // languageNames is keyed by language id; setting the entry for 0x0C00 decides what the
        // fake answers when asked to name that id.
        machine.languageNames[0x0C00] = {c.language, c.country};
        EXPECT_EQ(c.named + " (Windows' display language)", ValueOf(Header(machine), "Language:"));
    }
    // Asked for language 0, Windows would name the user's locale instead.
    FakeMachine untold;
    untold.language = 0;
    EXPECT_EQ("not told by Windows (Windows' display language)", ValueOf(Header(untold), "Language:"));
}

// Facts gathered again into the same record keep nothing of the first machine.
TEST(MachineHeader, GathersAgainWithNothingLeftOfBefore)
{
    // Gathers once from a machine whose language is named and whose launcher block names a maker
    // and product, so facts holds text that a second gathering must clear.
    FakeMachine machine;
    machine.AddOurs(kOwnPath, 2, 0, 24, 5);
    machine.programs[kLauncherPath].block = {0x00030001, 0x00000007, {{0x0409, 0x04B0, L"Othercorp", L"Tool"}}};
    MachineFacts facts;
    const MachineQuestion question = {kOwnPath.c_str(), kLauncherPath.c_str(), false, false};
    GatherMachineFacts(machine.Services(), question, facts);
    ASSERT_STREQ("English (United States)", facts.languageName);
    ASSERT_STREQ("Tool", facts.launcher.product);

    // Now the language has no name and the only string table lacks both strings. The empty results
    // prove the same facts object is reset, not left holding the earlier values.
    machine.language = 0x0419;
    machine.programs[kLauncherPath].block.tables = {{0x0409, 0x04B0, std::nullopt, std::nullopt}};
    GatherMachineFacts(machine.Services(), question, facts);
    EXPECT_STREQ("", facts.languageName);
    EXPECT_STREQ("", facts.launcher.product);
    EXPECT_STREQ("", facts.launcher.company);
}

// setUp is a plain function pointer, so the capture-less lambdas in the table convert to it. given
// says whether the launcher path counts as given by the user; launcher and warning are the
// expected line values.
struct VersionCase {
    const char* what;
    void (*setUp)(FakeMachine&);
    bool given;
    std::string launcher;
    std::string warning;
};

// The launcher explained is of this program's release, or the text may not be true of it.
TEST(MachineHeader, WarnsWhenTheLauncherIsNotOfThisRelease)
{
    // The rows show four things. A match in any string table counts, not only the first. The maker
    // must match as well as the product. A missing block or file gives fixed wording. The warning
    // names the launcher "beside it" or "at the path given" according to given. In the
    // second-table row the dwords 0x00020000 and 0x00180005 read as 2.0.24.5.
    const VersionCase cases[] = {
        {"the same release", [](FakeMachine& m) { m.AddOurs(kLauncherPath, 2, 0, 24, 5); }, false, "release 2.0.24.5",
         "(missing)"},
        {"another release", [](FakeMachine& m) { m.AddOurs(kLauncherPath, 2, 0, 23, 0); }, false, "release 2.0.23.0",
         "this explanation is from release 2.0.24.5 but the launcher.exe beside it is release 2.0.23.0: it may not "
         "do what this text says"},
        {"another release at the path given", [](FakeMachine& m) { m.AddOurs(kLauncherPath, 1, 5, 24, 503); }, true,
         "release 1.5.24.503",
         "this explanation is from release 2.0.24.5 but the launcher at the path given is release 1.5.24.503: it may "
         "not do what this text says"},
        {"another program's version block",
         [](FakeMachine& m) {
             m.programs[kLauncherPath].block = {0x00030001, 0x00000007, {{0x0409, 0x04B0, L"Othercorp", L"Tool"}}};
         },
         false, "not of any Pictavera release: version 3.1.0.7 of \"Tool\" by \"Othercorp\"",
         "this explanation is from release 2.0.24.5 but the launcher.exe beside it is not of any Pictavera release: "
         "it may not do what this text says"},
        {"ours in a second string table",
         [](FakeMachine& m) {
             m.programs[kLauncherPath].block = {
                 0x00020000,
                 0x00180005,
                 {{0x0409, 0x04B0, L"Someone", L"Else"}, {0x0804, 0x04B0, L"Velmora", L"Pictavera"}}};
         },
         false, "release 2.0.24.5", "(missing)"},
        {"Pictavera by another maker",
         [](FakeMachine& m) {
             m.programs[kLauncherPath].block = {0x00020000, 0x00180005, {{0x0804, 0x04B0, L"Othercorp", L"Pictavera"}}};
         },
         false, "not of any Pictavera release: version 2.0.24.5 of \"Pictavera\" by \"Othercorp\"",
         "this explanation is from release 2.0.24.5 but the launcher.exe beside it is not of any Pictavera release: "
         "it may not do what this text says"},
        {"no version block", [](FakeMachine& m) { m.programs[kLauncherPath].hasBlock = false; }, false,
         "no version information: not a program of any Pictavera release",
         "this explanation is from release 2.0.24.5 but the launcher.exe beside it is not of any Pictavera release: "
         "it may not do what this text says"},
        {"no file", [](FakeMachine&) {}, false, "not found",
         "this explanation is from release 2.0.24.5 but there is no launcher.exe beside it: this text says what the "
         "launcher of this release would do there"},
        {"a folder at the path given", [](FakeMachine& m) { m.folders.push_back(kLauncherPath); }, true, "not found",
         "this explanation is from release 2.0.24.5 but there is no launcher at the path given: this text says what "
         "the launcher of this release would do there"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        c.setUp(machine);
        const std::string text = Header(machine, false, c.given);
        EXPECT_EQ(c.launcher, ValueOf(text, "Launcher:"));
        EXPECT_EQ(c.warning, ValueOf(text, "Warning:"));
        // The header's last line, past its 17-column label, is the warning when there is one and
        // otherwise the launcher line. substr(17) assumes that label width.
        EXPECT_EQ(c.warning == "(missing)" ? c.launcher : c.warning, Lines(text).back().substr(17))
            << "the header ends with it";
    }
    FakeMachine unknown;
    unknown.programs[kOwnPath].hasBlock = false;
    unknown.AddOurs(kLauncherPath, 1, 0, 0, 0);
    EXPECT_EQ("(missing)", ValueOf(Header(unknown), "Warning:")) << "without its own release it compares nothing";
}

// What the launcher's version block says, read as Windows hands it over: a
// block of any size up to 64 KiB, its fixed information, and its string
// tables, of which the first names another program.
TEST(MachineHeader, ReadsTheLaunchersVersionBlock)
{
    // Shared expectation for every way the block counts as absent: too large, no fixed
    // information, or a wrong signature.
    const char* const noBlock = "no version information: not a program of any Pictavera release";
    // Each row alters one thing about a launcher that otherwise matches this release, through the
    // FakeProgram reference AddOurs returns.
    const struct {
        const char* what;
        void (*change)(FakeProgram&);
        std::string launcher;
    } cases[] = {
        {"a block of 64 KiB", [](FakeProgram& p) { p.blockSize = 65536; }, "release 2.0.24.5"},
        {"a block larger than 64 KiB", [](FakeProgram& p) { p.blockSize = 65537; }, noBlock},
        {"no fixed information", [](FakeProgram& p) { p.block.hasFixedInfo = false; }, noBlock},
        {"fixed information without its signature", [](FakeProgram& p) { p.block.signature = 0xFEEF0000; }, noBlock},
        {"no string tables", [](FakeProgram& p) { p.block.tables.clear(); },
         "not of any Pictavera release: version 2.0.24.5"},
        {"another program's two tables",
         [](FakeProgram& p) {
             p.block.tables = {{0x0409, 0x04B0, L"Othercorp", L"Tool"}, {0x0407, 0x04B0, L"Anderswo", L"Werkzeug"}};
         },
         "not of any Pictavera release: version 2.0.24.5 of \"Tool\" by \"Othercorp\""},
        {"another program's one-letter names",
         [](FakeProgram& p) {
             p.block.tables = {{0x0409, 0x04B0, L"O", L"T"}};
         },
         "not of any Pictavera release: version 2.0.24.5 of \"T\" by \"O\""},
        {"a maker's name that begins with ours",
         [](FakeProgram& p) {
             p.block.tables = {{0x0804, 0x04B0, L"Velmora Inc", L"Pictavera"}};
         },
         "not of any Pictavera release: version 2.0.24.5 of \"Pictavera\" by \"Velmora Inc\""},
        {"a product name shorter than ours",
         [](FakeProgram& p) {
             p.block.tables = {{0x0804, 0x04B0, L"Velmora", L"Pictaver"}};
         },
         "not of any Pictavera release: version 2.0.24.5 of \"Pictaver\" by \"Velmora\""},
        {"our product without a maker",
         [](FakeProgram& p) {
             p.block.tables = {{0x0804, 0x04B0, std::nullopt, L"Pictavera"}};
         },
         "not of any Pictavera release: version 2.0.24.5 of \"Pictavera\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        // AddOurs builds the matching launcher first, so each change is the only difference from a
        // release the header would accept.
        c.change(machine.AddOurs(kLauncherPath, 2, 0, 24, 5));
        EXPECT_EQ(c.launcher, ValueOf(Header(machine), "Launcher:"));
    }
}

}  // namespace
