#include "explain/output/code_page_text.h"

#include "explain/text/wide_text.h"

namespace {

// What the conversion wrote; Windows answers 0 for text it cannot convert or
// that does not fit, and for empty text.
std::size_t Written(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// The most bytes one UTF-16 unit takes in an ANSI code page: three in UTF-8.
constexpr std::size_t kBytesPerUnit = 3;
// A piece of text converted at a time, and the bytes it may take.
constexpr std::size_t kPiece = 256;

bool SameUnits(const WCHAR* a, const WCHAR* b, std::size_t units)
{
    for (std::size_t i = 0; i < units; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// `units` of `wide` written in the ANSI code page into `ansi` (kPiece *
// kBytesPerUnit bytes), when those bytes read back as the same units.
std::size_t ExactAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* ansi)
{
    const std::size_t bytes = WideToAnsi(console, wide, units, ansi, kPiece * kBytesPerUnit);
    WCHAR readBack[kPiece];
    const std::size_t read = Written(
        console.MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(bytes), readBack, static_cast<int>(kPiece)));
    return bytes > 0 && read == units && SameUnits(readBack, wide, units) ? bytes : 0;
}

void PutCodePoint(const TextSink& out, unsigned long codePoint)
{
    Put(out, "\\u+");
    char hex[kLongestNumber];
    out.write(out.context, hex, FormatHex(codePoint, 4, hex));
}

// One piece, whole when it is exact, else character by character.
void PutPiece(const ConsoleServices& console, const WCHAR* wide, std::size_t units, const TextSink& out)
{
    char ansi[kPiece * kBytesPerUnit];
    std::size_t bytes = ExactAnsi(console, wide, units, ansi);
    if (bytes > 0) {
        out.write(out.context, ansi, bytes);
        return;
    }
    for (std::size_t at = 0; at < units;) {
        // ASCII is itself in every ANSI code page.
        if (CodeUnit(wide[at]) < 0x80) {
            const char ascii = static_cast<char>(CodeUnit(wide[at]));
            out.write(out.context, &ascii, 1);
            ++at;
            continue;
        }
        const bool pair = IsHighSurrogate(wide[at]) && at + 1 < units && IsLowSurrogate(wide[at + 1]);
        const std::size_t count = pair ? 2 : 1;
        bytes = ExactAnsi(console, wide + at, count, ansi);
        if (bytes > 0) {
            out.write(out.context, ansi, bytes);
        } else {
            const unsigned long unit = CodeUnit(wide[at]);
            PutCodePoint(out, pair ? 0x10000 + ((unit - 0xD800) << 10) + (CodeUnit(wide[at + 1]) - 0xDC00) : unit);
        }
        at += count;
    }
}

}  // namespace

// The texts converted here are a line of the explanation (kLongestLine bytes)
// or a name Windows takes (32767 units): both counts fit an int.

std::size_t Utf8ToWide(const ConsoleServices& console, const char* utf8, std::size_t length, WCHAR* wide,
                       std::size_t capacity)
{
    return Written(
        console.MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(length), wide, static_cast<int>(capacity)));
}

std::size_t WideToAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* ansi,
                       std::size_t capacity)
{
    // No flags: the best-fit form, which is what Windows' ANSI interfaces give.
    return Written(console.WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(units), ansi,
                                               static_cast<int>(capacity), nullptr, nullptr));
}

void PutInAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, const TextSink& out)
{
    for (std::size_t at = 0; at < units;) {
        std::size_t count = units - at < kPiece ? units - at : kPiece;
        // Never part a surrogate pair.
        if (at + count < units && IsHighSurrogate(wide[at + count - 1])) {
            --count;
        }
        PutPiece(console, wide + at, count, out);
        at += count;
    }
}
