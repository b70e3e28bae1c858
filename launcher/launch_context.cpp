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

namespace {

// The launcher's own path, as Windows gave it through the ANSI interface and
// through the wide one.
struct OwnPath {
    WidePathBuffer wide;
    // The ANSI path as Windows gave it, then its form that names the file.
    // Last, so that a walk past its end leaves the record.
    PathBuffer ansi;
};

// Fills a zero-filled `own`: asks Windows for the launcher's path, through the
// ANSI interface and then through the wide one, to write it exactly. A path
// cut in ANSI (a double-byte or UTF-8 code page takes more bytes than Windows
// takes characters) is used when the wide one gives it whole. Returns which of
// the own-path outcomes it came to.
Outcome ReadOwnPath(const WindowsServices& os, HMODULE module, OwnPath& own)
{
    const DWORD count = os.GetModuleFileNameA(module, own.ansi, sizeof own.ansi);
    // Windows XP fills the whole buffer without a terminator when the path is
    // too long; later versions cut it and terminate it. Either way the count
    // equals the buffer size, and the path ends before the buffer's last byte.
    own.ansi[sizeof own.ansi - 1] = '\0';
    if (own.ansi[0] == '\0') {
        return Outcome::OwnPathNone;
    }
    const DWORD wideCount = os.GetModuleFileNameW(module, own.wide, static_cast<DWORD>(kPathBufferSize));
    if (wideCount == 0 || wideCount >= kPathBufferSize) {
        return count >= sizeof own.ansi ? Outcome::OwnPathCut : Outcome::OwnPathWideUnknown;
    }
    return WrittenAs(Outcome::OwnPathExact, ChoosePathForm(os, own.wide, own.ansi));
}

}  // namespace

void BuildLaunchContext(const WindowsServices& os, const LeadByteSet& leadBytes, HMODULE module, LaunchContext& context,
                        const RunReport* report)
{
    OwnPath own = {};
    context.ownPath = ReadOwnPath(os, module, own);
    FilePath used = {};
    switch (context.ownPath) {
        case Outcome::OwnPathExact:
        case Outcome::OwnPathShort:
            used = AnsiPath(own.ansi);
            SplitPath(leadBytes, own.ansi, context.drive, context.folder);
            break;
        case Outcome::OwnPathWide:
            used = WidePath(own.wide);
            ExactDrive(own.wide, context.drive);
            WideFolderOf(own.wide, context.wideFolder);
            break;
        case Outcome::OwnPathCut:
            // Its drive is still right; its folder is not the launcher's.
            SplitPath(leadBytes, own.ansi, context.drive, context.folder);
            context.folder[0] = '\0';
            break;
        case Outcome::OwnPathWideUnknown:
            // Whether the ANSI path is exact cannot be told: only its drive is used.
            ExactDrive(own.ansi, context.drive);
            break;
        default:
            break;
    }
    if (context.ownPath != Outcome::OwnPathNone) {
        FormatCommandParameters(context.commandParameters, context.drive);
    }
    Tell(report, {.outcome = context.ownPath, .path = used, .context = &context, .leadBytes = &leadBytes});
}
