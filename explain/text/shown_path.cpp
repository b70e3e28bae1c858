#include "explain/text/shown_path.h"

#include "explain/text/wide_text.h"
#include "launcher/path_buffer.h"

namespace {

constexpr unsigned long kReplacement = 0xFFFD;

// The UTF-8 bytes of `codePoint`; returns how many.
std::size_t EncodeUtf8(unsigned long codePoint, char* bytes)
{
    const auto byte = [](unsigned long value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (codePoint < 0x80) {
        bytes[0] = byte(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        bytes[0] = byte(0xC0 | (codePoint >> 6));
        bytes[1] = byte(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        bytes[0] = byte(0xE0 | (codePoint >> 12));
        bytes[1] = byte(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = byte(0x80 | (codePoint & 0x3F));
        return 3;
    }
    bytes[0] = byte(0xF0 | (codePoint >> 18));
    bytes[1] = byte(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[2] = byte(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[3] = byte(0x80 | (codePoint & 0x3F));
    return 4;
}

}  // namespace

std::size_t ShowWide(const WCHAR* wide, std::size_t units, char* target, std::size_t capacity)
{
    std::size_t used = 0;
    const std::size_t length = wide != nullptr ? BoundedLength(wide, units) : 0;
    for (std::size_t at = 0; at < length;) {
        unsigned long codePoint = CodeUnit(wide[at]);
        std::size_t taken = 1;
        if (IsHighSurrogate(wide[at]) && at + 1 < length && IsLowSurrogate(wide[at + 1])) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (CodeUnit(wide[at + 1]) - 0xDC00);
            taken = 2;
        } else if (IsHighSurrogate(wide[at]) || IsLowSurrogate(wide[at])) {
            codePoint = kReplacement;
        }
        char bytes[4];
        const std::size_t count = EncodeUtf8(codePoint, bytes);
        if (used + count + 1 > capacity) {
            break;
        }
        for (std::size_t i = 0; i < count; ++i) {
            target[used++] = bytes[i];
        }
        at += taken;
    }
    if (capacity > 0) {
        target[used] = '\0';
    }
    return used;
}

std::size_t ShowAnsi(const WindowsServices& os, const char* bytes, std::size_t length, char* target,
                     std::size_t capacity)
{
    // The longest ANSI text shown is a start's command line: a path and its quotes.
    constexpr std::size_t kLongest = kPathBufferSize + 2;
    const std::size_t kept = bytes != nullptr ? BoundedLength(bytes, length < kLongest ? length : kLongest) : 0;
    WCHAR wide[kLongest];
    const int read = kept > 0 ? os.MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(kept), wide,
                                                       static_cast<int>(sizeof wide / sizeof(WCHAR)))
                              : 0;
    return ShowWide(wide, read > 0 ? static_cast<std::size_t>(read) : 0, target, capacity);
}
