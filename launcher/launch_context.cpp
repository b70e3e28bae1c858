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

// The launcher's own path as the run uses it.
struct OwnPath {
    bool found;               // Windows gave a path
    bool cut;                 // ... cut to the buffer; `path` is then the cut ANSI path, as Windows gave it
    PathForm form;            // how `path` was written, when not cut
    WidePathBuffer widePath;  // for PathForm::Wide: the path as Windows holds it; else not read
    // The path, its short form, or for PathForm::None and Wide the exact drive
    // alone, or empty. Last, so that a walk past its end leaves the record.
    PathBuffer path;
};

// Fills a zero-filled `own`: asks Windows for the launcher's path, through the
// ANSI interface and then through the wide one, to write it exactly. A path
// cut in ANSI (a double-byte or UTF-8 code page takes more bytes than Windows
// takes characters) is used when the wide one gives it whole. Returns which of
// the own-path outcomes it came to.
Outcome ReadOwnPath(const WindowsServices& os, HMODULE module, OwnPath& own)
{
    const DWORD count = os.GetModuleFileNameA(module, own.path, sizeof own.path);
    // Windows XP fills the whole buffer without a terminator when the path is
    // too long; later versions cut it and terminate it. Either way the count
    // equals the buffer size, and the path ends before the buffer's last byte.
    own.path[sizeof own.path - 1] = '\0';
    own.found = own.path[0] != '\0';
    own.cut = own.found && count >= sizeof own.path;
    if (!own.found) {
        return Outcome::OwnPathNone;
    }
    WidePathBuffer& wide = own.widePath;
    const DWORD wideCount = os.GetModuleFileNameW(module, wide, static_cast<DWORD>(kPathBufferSize));
    if (wideCount == 0 || wideCount >= kPathBufferSize) {
        if (own.cut) {
            return Outcome::OwnPathCut;
        }
        // Whether the ANSI path is exact cannot be told, so only its drive is used.
        own.form = PathForm::None;
        ExactDrive(own.path, own.path);
        return Outcome::OwnPathWideUnknown;
    }
    own.cut = false;
    own.form = ExactAnsiPath(os, wide, own.path);
    if (own.form == PathForm::Wide) {
        ExactDrive(wide, own.path);
        return Outcome::OwnPathWide;
    }
    return own.form == PathForm::Exact ? Outcome::OwnPathExact : Outcome::OwnPathShort;
}

// Fills a zero-filled `context` from an own path already read.
void FillLaunchContext(const LeadByteSet& leadBytes, const OwnPath& own, LaunchContext& context)
{
    if (!own.found) {
        return;
    }
    context.ownPathCut = own.cut;
    context.ownPathForm = own.form;
    SplitPath(leadBytes, own.path, context.drive, context.folder);
    if (own.form == PathForm::Wide) {
        WideFolderOf(own.widePath, context.wideFolder);
    }
    if (context.ownPathCut) {
        context.folder[0] = '\0';
    }
    FormatCommandParameters(context.commandParameters, context.drive);
}

}  // namespace

void BuildLaunchContext(const WindowsServices& os, const LeadByteSet& leadBytes, HMODULE module, LaunchContext& context,
                        const RunReport* report)
{
    OwnPath own = {};
    const Outcome outcome = ReadOwnPath(os, module, own);
    FillLaunchContext(leadBytes, own, context);
    TellLaunchContext(report, outcome, own.path, context, leadBytes);
}
