/*
 * Writes every piece of the explanation through the sink's callback with an explicit length, so
 * nothing relies on a terminator. The number helpers format into a caller's buffer of
 * kLongestNumber characters. PutEscaped and PutLabel build on the same callback.
 */
#include "explain/text/text_sink.h"

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void Put(const TextSink& out, const char* text)
{
    out.write(out.context, text, std::strlen(text));
}

namespace {

// Digits come out least significant first and are then reversed. The do-while writes "0" for zero,
// and least pads with leading zeros: FormatHex(0x5, 2) gives "05". Twenty characters hold any
// 64-bit value in decimal.
std::size_t FormatDigits(unsigned long value, unsigned base, std::size_t least, char* text)
{
    char digits[kLongestNumber];
    std::size_t count = 0;
    do {
        digits[count++] = kHexDigits[value % base];
        value /= base;
    } while (value != 0 || count < least);
    for (std::size_t at = 0; at < count; ++at) {
        text[at] = digits[count - 1 - at];
    }
    return count;
}

}  // namespace

std::size_t FormatNumber(unsigned long value, char* text)
{
    return FormatDigits(value, 10, 1, text);
}

std::size_t FormatHex(unsigned long value, std::size_t digits, char* text)
{
    // Clamping the digit count keeps the padding within the caller's kLongestNumber buffer.
    return FormatDigits(value, 16, digits < kLongestNumber ? digits : kLongestNumber, text);
}

void PutNumber(const TextSink& out, unsigned long value)
{
    char text[kLongestNumber];
    out.write(out.context, text, FormatNumber(value, text));
}

void PutHexByte(const TextSink& out, unsigned value)
{
    char text[kLongestNumber] = {'0', 'x'};
    // The value is masked to one byte, so exactly two digits follow "0x": 0x5C.
    out.write(out.context, text, 2 + FormatHex(value & 0xFF, 2, text + 2));
}

// Plain bytes are written in runs between control bytes, so the callback can receive zero-length
// writes. Bytes from 0x80 upward pass through unchanged. "a\tb" becomes "a", "\x09", "b".
void PutEscaped(const TextSink& out, const char* bytes, std::size_t length)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte != 0x7F) {
            continue;
        }
        out.write(out.context, bytes + plain, i - plain);
        const char escaped[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        out.write(out.context, escaped, sizeof escaped);
        plain = i + 1;
    }
    out.write(out.context, bytes + plain, length - plain);
}

void PutLabel(const TextSink& out, const char* label)
{
    Put(out, label);
    // kSpaces holds kValueColumn spaces, and pad never exceeds that. "In short:" (9 characters)
    // gets 8 spaces, so its value starts at column 17.
    static const char kSpaces[] = "                 ";
    const std::size_t length = std::strlen(label);
    const std::size_t pad = length < kValueColumn ? kValueColumn - length : 1;
    out.write(out.context, kSpaces, pad);
}
