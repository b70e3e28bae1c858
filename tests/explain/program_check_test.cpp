#include "explain/run/program_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kIntel = 0;
constexpr WORD kAmd64 = 9;
constexpr WORD kArm64 = 12;

// The start of a program: "MZ", its PE header at `at`, naming `machine`.
std::vector<unsigned char> Program(WORD machine, std::size_t at = 0x80)
{
    std::vector<unsigned char> bytes(at + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = static_cast<unsigned char>(at & 0xFF);
    bytes[0x3D] = static_cast<unsigned char>(at >> 8);
    bytes[at] = 'P';
    bytes[at + 1] = 'E';
    bytes[at + 4] = static_cast<unsigned char>(machine & 0xFF);
    bytes[at + 5] = static_cast<unsigned char>(machine >> 8);
    return bytes;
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
    std::vector<unsigned char> noHeader = Program(0x014C);
    noHeader[0x80] = 'N';  // an older kind of program (NE)
    const Case cases[] = {
        {"32-bit Intel on 32-bit Windows", Program(0x014C), kIntel, ProgramVerdict::Runs},
        {"32-bit Intel on 64-bit Windows", Program(0x014C), kAmd64, ProgramVerdict::Runs},
        {"32-bit Intel on ARM64", Program(0x014C), kArm64, ProgramVerdict::Runs},
        {"x64 on 64-bit Windows", Program(0x8664), kAmd64, ProgramVerdict::Runs},
        {"x64 on 32-bit Windows", Program(0x8664), kIntel, ProgramVerdict::OtherMachine},
        {"x64 on ARM64", Program(0x8664), kArm64, ProgramVerdict::Runs},
        {"ARM64 on 64-bit Windows", Program(0xAA64), kAmd64, ProgramVerdict::OtherMachine},
        {"Itanium on 64-bit Windows", Program(0x0200), kAmd64, ProgramVerdict::OtherMachine},
        {"an unknown processor", Program(0x1234), kAmd64, ProgramVerdict::OtherMachine},
        {"a header far in", Program(0x014C, 0x400), kAmd64, ProgramVerdict::Runs},
        {"text named .exe", std::vector<unsigned char>(text.begin(), text.end()), kAmd64, ProgramVerdict::NotAProgram},
        {"an older kind of program", noHeader, kAmd64, ProgramVerdict::Unknown},
        {"too short to hold the header's place", std::vector<unsigned char>{'M', 'Z', 0, 0}, kAmd64,
         ProgramVerdict::Unknown},
        {"nothing read", {}, kAmd64, ProgramVerdict::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.verdict, JudgeProgram(c.bytes.data(), c.bytes.size(), c.native)) << c.what;
    }
}

// The header's place read from the file may point anywhere: never past what was read.
TEST(JudgeProgram, NeverReadsPastTheBytesGiven)
{
    for (const std::size_t at : {std::size_t{0x7C}, std::size_t{0x7E}, std::size_t{0x80}, std::size_t{0xFFFFFFFF}}) {
        std::vector<unsigned char> bytes = Program(0x014C);
        bytes.resize(0x84);  // "PE\0\0" at 0x80, the machine cut off
        bytes[0x3C] = static_cast<unsigned char>(at & 0xFF);
        bytes[0x3D] = static_cast<unsigned char>((at >> 8) & 0xFF);
        bytes[0x3E] = static_cast<unsigned char>((at >> 16) & 0xFF);
        bytes[0x3F] = static_cast<unsigned char>((at >> 24) & 0xFF);
        EXPECT_EQ(ProgramVerdict::Unknown, JudgeProgram(bytes.data(), bytes.size(), kAmd64)) << at;
    }
}

}  // namespace
