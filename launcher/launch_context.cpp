#include "launcher/launch_context.h"

#include "launcher/split_path.h"

#include <cstring>

void FormatCommandParameters(PathBuffer& target, const char* drive)
{
    const char* conversion = std::strstr(kCommandFormat, "%s");
    const std::size_t headLength = static_cast<std::size_t>(conversion - kCommandFormat);
    const std::size_t driveLength = BoundedLength(drive, 2);

    std::size_t at = 0;
    std::memcpy(target + at, kCommandFormat, headLength);
    at += headLength;
    std::memcpy(target + at, drive, driveLength);
    at += driveLength;
    const char* tail = conversion + 2;
    std::memcpy(target + at, tail, std::strlen(tail) + 1);
}

void BuildLaunchContext(const WindowsServices& os, const LeadByteSet& leadBytes, HMODULE module, LaunchContext& context)
{
    PathBuffer ownPath = {};
    const DWORD count = os.GetModuleFileNameA(module, ownPath, sizeof ownPath);
    // Windows XP fills the whole buffer without a terminator when the path is
    // too long; later versions cut it and terminate it. Either way the count
    // equals the buffer size, and the path ends before the buffer's last byte.
    ownPath[sizeof ownPath - 1] = '\0';
    if (ownPath[0] == '\0') {
        return;
    }

    context.ownPathCut = count >= sizeof ownPath;
    SplitPath(leadBytes, ownPath, context.drive, context.folder);
    if (context.ownPathCut) {
        context.folder[0] = '\0';
    }
    FormatCommandParameters(context.commandParameters, context.drive);
}
