// Fuzzes the path operations under every code page of the lead-byte table, a
// single-byte page and a double-byte page known only through GetCPInfo. The
// first input byte picks the code page; the rest is a path. Checks that the
// outputs are terminated and within bounds, that the folder is a prefix of the
// path after its drive, ends on a character boundary and, unless cut to the
// longest folder, just after the last separator that is a whole character.
#include "launcher/compose_path.h"
#include "launcher/installer_launch.h"
#include "launcher/split_path.h"
#include "tests/support/fake_windows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kCodePages[] = {932, 936, 949, 950, 1361, 1252, 20932};

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Start offsets of the characters of `text`, walked independently of the launcher.
std::vector<std::size_t> CharacterStarts(const LeadByteSet& leadBytes, const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += leadBytes.isLead[static_cast<unsigned char>(text[i])] && i + 1 < text.size() ? 2 : 1;
    }
    return starts;
}

void CheckSplit(const LeadByteSet& leadBytes, const std::string& path)
{
    PathBuffer drive;
    PathBuffer folder;
    std::memset(drive, 0x55, sizeof drive);
    std::memset(folder, 0x55, sizeof folder);
    SplitPath(leadBytes, path.c_str(), drive, folder);

    const std::size_t driveLength = BoundedLength(drive, sizeof drive);
    const std::size_t folderLength = BoundedLength(folder, sizeof folder);
    Check(driveLength == 0 || driveLength == 2);
    Check(folderLength <= kMaxFolderLength);
    const bool hasDrive = path.size() >= 2 && path[1] == ':';
    Check(hasDrive == (driveLength == 2));
    const std::string rest = path.substr(hasDrive ? 2 : 0);
    Check(rest.compare(0, folderLength, folder, folderLength) == 0);

    // Where the folder should end, by an independent walk.
    const std::vector<std::size_t> starts = CharacterStarts(leadBytes, rest);
    std::size_t afterLastSeparator = 0;
    for (std::size_t start : starts) {
        const bool whole = start + 1 == rest.size() || !leadBytes.isLead[static_cast<unsigned char>(rest[start])];
        if (whole && (rest[start] == '\\' || rest[start] == '/')) {
            afterLastSeparator = start + 1;
        }
    }
    if (afterLastSeparator <= kMaxFolderLength) {
        Check(folderLength == afterLastSeparator);
    } else {
        // Cut to the last character boundary that fits: the start of the first
        // character that would end past the longest folder.
        std::size_t boundary = 0;
        for (std::size_t start : starts) {
            if (start <= kMaxFolderLength) {
                boundary = start;
            }
        }
        Check(folderLength == boundary);
    }
}

void CheckCompose(const LeadByteSet& leadBytes, const std::string& path)
{
    // The path's bytes split at two chosen places give drive, folder, name, extension.
    const std::size_t a = path.size() / 3;
    const std::size_t b = 2 * path.size() / 3;
    const std::string drive = path.substr(0, std::min<std::size_t>(a, 4));
    const std::string folder = path.substr(a, b - a);
    const std::string name = path.substr(b, (path.size() - b) / 2);
    const std::string extension = path.substr(b + name.size());
    PathBuffer target;
    std::memset(target, 0x55, sizeof target);
    const bool fits = ComposePath(leadBytes, target, drive.c_str(), folder.c_str(), name.c_str(), extension.c_str());
    const std::size_t length = BoundedLength(target, sizeof target);
    Check(length < sizeof target);
    Check(fits || length == 0);
    if (fits && !folder.empty() && std::strlen(folder.c_str()) == folder.size()) {
        Check(std::strstr(target, folder.c_str()) != nullptr);
    }

    char commandLine[kPathBufferSize + 2];
    // Any path that fits a path buffer fits the command line, whole and quoted.
    QuoteCommandLine(commandLine, target, true);
    Check(BoundedLength(commandLine, sizeof commandLine) == length + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    FakeWindows windows;
    const LeadByteSet leadBytes =
        LeadBytesForCodePage(windows.Services(), kCodePages[data[0] % (sizeof kCodePages / sizeof kCodePages[0])]);
    // A path is zero-terminated: whatever follows a zero byte is not part of it.
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    path = path.substr(0, path.find('\0'));
    CheckSplit(leadBytes, path);
    CheckCompose(leadBytes, path);
    return 0;
}
