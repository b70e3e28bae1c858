// The recorder's reader of a program's first bytes, from the running system
// (Windows builds only), and the processor of Windows itself: a 32-bit
// program on 64-bit Windows is told its own by GetSystemInfo, the machine's
// by GetNativeSystemInfo (Windows XP on).
#include "explain/run/program_check.h"
#include "explain/run/recorder.h"

namespace {

std::size_t ReadProgramStart(const WCHAR* path, unsigned char* bytes, std::size_t capacity)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD read = 0;
    const DWORD wanted = capacity < kProgramHeaderBytes ? static_cast<DWORD>(capacity) : kProgramHeaderBytes;
    if (ReadFile(file, bytes, wanted, &read, nullptr) == 0) {
        read = 0;
    }
    CloseHandle(file);
    return read;
}

}  // namespace

ProgramReader SystemProgramReader()
{
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    return ProgramReader{&ReadProgramStart, system.wProcessorArchitecture};
}
