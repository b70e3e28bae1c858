#include "explain/run/program_check.h"

namespace {

// Processors, as Windows names them for itself and in a program's header.
constexpr WORD kArchitectureArm = 5;
constexpr WORD kArchitectureIa64 = 6;
constexpr WORD kArchitectureAmd64 = 9;
constexpr WORD kArchitectureArm64 = 12;
constexpr WORD kMachineI386 = 0x014C;
constexpr WORD kMachineArmNt = 0x01C4;
constexpr WORD kMachineIa64 = 0x0200;
constexpr WORD kMachineAmd64 = 0x8664;
constexpr WORD kMachineArm64 = 0xAA64;

unsigned long LittleEndian(const unsigned char* bytes, int count)
{
    unsigned long value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Whether Windows on `native` runs a program for `machine`: its own, and what
// it emulates (32-bit Intel everywhere, x64 on ARM64).
bool Runs(WORD machine, WORD native)
{
    switch (machine) {
        case kMachineI386:
            return true;
        case kMachineAmd64:
            return native == kArchitectureAmd64 || native == kArchitectureArm64;
        case kMachineArm64:
            return native == kArchitectureArm64;
        case kMachineArmNt:
            return native == kArchitectureArm || native == kArchitectureArm64;
        case kMachineIa64:
            return native == kArchitectureIa64;
        default:
            return false;
    }
}

}  // namespace

ProgramVerdict JudgeProgram(const unsigned char* bytes, std::size_t size, WORD native)
{
    if (size < 2) {
        return ProgramVerdict::Unknown;
    }
    if (bytes[0] != 'M' || bytes[1] != 'Z') {
        return ProgramVerdict::NotAProgram;
    }
    constexpr std::size_t kHeaderAt = 0x3C;
    if (size < kHeaderAt + 4) {
        return ProgramVerdict::Unknown;
    }
    const unsigned long at = LittleEndian(bytes + kHeaderAt, 4);
    // "PE\0\0" and the machine: a header further in, or none, is an older kind of program.
    if (at > size || size - at < 6 || bytes[at] != 'P' || bytes[at + 1] != 'E' || bytes[at + 2] != 0 ||
        bytes[at + 3] != 0) {
        return ProgramVerdict::Unknown;
    }
    const auto machine = static_cast<WORD>(LittleEndian(bytes + at + 4, 2));
    return Runs(machine, native) ? ProgramVerdict::Runs : ProgramVerdict::OtherMachine;
}
