#include "explain/run/program_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Processors as GetNativeSystemInfo names them, and as a program's header does.
constexpr WORD kIntel = 0;
constexpr WORD kArm = 5;
constexpr WORD kItanium = 6;
constexpr WORD kAmd64 = 9;
constexpr WORD kArm64 = 12;
constexpr WORD kMachineI386 = 0x014C;
constexpr WORD kMachineArmNt = 0x01C4;
constexpr WORD kMachineIa64 = 0x0200;
constexpr WORD kMachineAmd64 = 0x8664;
constexpr WORD kMachineArm64 = 0xAA64;

// The start of a program as a linker writes it: "MZ", a DOS stub, its PE
// header at `at`, naming `machine`, then the number of sections.
std::vector<unsigned char> Program(WORD machine, std::size_t at = 0x80)
{
    std::vector<unsigned char> bytes(at + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (std::size_t i = 0x40; i < at && i < 0x3C + 0x40; ++i) {
        bytes[i] = 0x0E;  // the stub's code
    }
    bytes[0x3C] = static_cast<unsigned char>(at & 0xFF);
    bytes[0x3D] = static_cast<unsigned char>((at >> 8) & 0xFF);
    bytes[0x3E] = static_cast<unsigned char>((at >> 16) & 0xFF);
    bytes[at] = 'P';
    bytes[at + 1] = 'E';
    bytes[at + 4] = static_cast<unsigned char>(machine & 0xFF);
    bytes[at + 5] = static_cast<unsigned char>(machine >> 8);
    bytes[at + 6] = 5;
    return bytes;
}

// Which processor's programs each Windows runs: its own, 32-bit Intel
// everywhere, 32-bit ARM on ARM64 too, and x64 on ARM64.
TEST(JudgeProgram, RunsAProgramForEachProcessorWhereWindowsDoes)
{
    const WORD natives[] = {kIntel, kArm, kItanium, kAmd64, kArm64};
    struct Row {
        WORD machine;
        bool runsOn[5];  // in the order of `natives`
    };
    const Row rows[] = {
        {kMachineI386, {true, true, true, true, true}},      {kMachineArmNt, {false, true, false, false, true}},
        {kMachineIa64, {false, false, true, false, false}},  {kMachineAmd64, {false, false, false, true, true}},
        {kMachineArm64, {false, false, false, false, true}}, {0x1234, {false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        for (std::size_t n = 0; n < 5; ++n) {
            const std::vector<unsigned char> bytes = Program(row.machine);
            EXPECT_EQ(row.runsOn[n] ? ProgramVerdict::Runs : ProgramVerdict::OtherMachine,
                      JudgeProgram(bytes.data(), bytes.size(), natives[n]))
                << "machine " << row.machine << " on " << natives[n];
        }
    }
}

TEST(JudgeProgram, RunsWhatThisWindowsRunsAndNothingElse)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        WORD native;
        ProgramVerdict verdict;
    };
    const std::string text = "C:\\Pictavera\\Pictavera.exe is a text file";
    const std::string make = "Make sure the disc is in the drive, then start the launcher again.";
    std::vector<unsigned char> noHeader = Program(kMachineI386);
    noHeader[0x80] = 'N';  // an older kind of program (NE)
    // The shortest file with a header: 64 bytes, the header at 0x30, an ARM64 program.
    std::vector<unsigned char> smallest(0x40, 0);
    smallest[0] = 'M';
    smallest[1] = 'Z';
    smallest[0x30] = 'P';
    smallest[0x31] = 'E';
    smallest[0x34] = 0x64;
    smallest[0x35] = 0xAA;
    smallest[0x3C] = 0x30;
    std::vector<unsigned char> notPe2 = Program(kMachineI386);
    notPe2[0x82] = 'x';
    std::vector<unsigned char> notPe3 = Program(kMachineI386);
    notPe3[0x83] = 'x';
    std::vector<unsigned char> farAway = Program(kMachineI386);
    farAway[0x3F] = 0x01;  // 0x01000080
    const Case cases[] = {
        {"32-bit Intel on 32-bit Windows", Program(kMachineI386), kIntel, ProgramVerdict::Runs},
        {"32-bit Intel on 64-bit Windows", Program(kMachineI386), kAmd64, ProgramVerdict::Runs},
        {"32-bit Intel on ARM64", Program(kMachineI386), kArm64, ProgramVerdict::Runs},
        {"x64 on 64-bit Windows", Program(kMachineAmd64), kAmd64, ProgramVerdict::Runs},
        {"x64 on 32-bit Windows", Program(kMachineAmd64), kIntel, ProgramVerdict::OtherMachine},
        {"x64 on ARM64", Program(kMachineAmd64), kArm64, ProgramVerdict::Runs},
        {"ARM64 on 64-bit Windows", Program(kMachineArm64), kAmd64, ProgramVerdict::OtherMachine},
        {"Itanium on 64-bit Windows", Program(kMachineIa64), kAmd64, ProgramVerdict::OtherMachine},
        {"an unknown processor", Program(0x1234), kAmd64, ProgramVerdict::OtherMachine},
        {"a header far in", Program(kMachineI386, 0x400), kAmd64, ProgramVerdict::Runs},
        {"text named .exe", std::vector<unsigned char>(text.begin(), text.end()), kAmd64, ProgramVerdict::NotAProgram},
        {"an older kind of program", noHeader, kAmd64, ProgramVerdict::Unknown},
        {"too short to hold the header's place", std::vector<unsigned char>{'M', 'Z', 0, 0}, kAmd64,
         ProgramVerdict::Unknown},
        {"nothing read", {}, kAmd64, ProgramVerdict::Unknown},
        {"one byte", {'M'}, kAmd64, ProgramVerdict::Unknown},
        {"two bytes of text", {'o', 'k'}, kAmd64, ProgramVerdict::NotAProgram},
        {"text that starts with M", std::vector<unsigned char>(make.begin(), make.end()), kAmd64,
         ProgramVerdict::NotAProgram},
        {"63 bytes, one short of the header's place", std::vector<unsigned char>(smallest.begin(), smallest.end() - 1),
         kAmd64, ProgramVerdict::Unknown},
        {"the header within the first 64 bytes", smallest, kAmd64, ProgramVerdict::OtherMachine},
        {"\"PE\" not followed by two zero bytes", notPe2, kAmd64, ProgramVerdict::Unknown},
        {"\"PE\\0\" not followed by a zero byte", notPe3, kAmd64, ProgramVerdict::Unknown},
        {"a header's place beyond 16 MB", farAway, kAmd64, ProgramVerdict::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.verdict, JudgeProgram(c.bytes.data(), c.bytes.size(), c.native)) << c.what;
    }
}

// The header's place read from the file may point anywhere: never past what
// was read (each file its own allocation, the size it is, for the sanitizers).
TEST(JudgeProgram, NeverReadsPastTheBytesGiven)
{
    for (const std::size_t size : {std::size_t{0x84}, std::size_t{0x85}}) {
        for (const std::size_t at :
             {std::size_t{0x7C}, std::size_t{0x7E}, std::size_t{0x80}, std::size_t{0xFFFFFFFF}}) {
            std::vector<unsigned char> whole = Program(kMachineI386);
            whole[0x3C] = static_cast<unsigned char>(at & 0xFF);
            whole[0x3D] = static_cast<unsigned char>((at >> 8) & 0xFF);
            whole[0x3E] = static_cast<unsigned char>((at >> 16) & 0xFF);
            whole[0x3F] = static_cast<unsigned char>((at >> 24) & 0xFF);
            // "PE\0\0" at 0x80, the machine cut off whole or after its first byte.
            const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(ProgramVerdict::Unknown, JudgeProgram(cut.data(), cut.size(), kAmd64)) << size << " " << at;
        }
    }
    // The machine is the last thing read: a file that ends right after it is judged.
    const std::vector<unsigned char> whole = Program(kMachineAmd64);
    const std::vector<unsigned char> ending(whole.begin(), whole.begin() + 0x86);
    EXPECT_EQ(ProgramVerdict::OtherMachine, JudgeProgram(ending.data(), ending.size(), kIntel));
}

}  // namespace
