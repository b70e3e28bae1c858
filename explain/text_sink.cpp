/*
 * Formats text, decimal numbers, escaped bytes and padded labels, writing each piece straight to
 * the sink's callback with no buffering.
 */
#include "explain/text_sink.h"

#include <cstring>

namespace {

constexpr std::size_t kValueColumn = 17;

}  // namespace

void Put(const TextSink& out, const char* text)
{
    out.write(out.context, text, std::strlen(text));
}

void PutNumber(const TextSink& out, unsigned long value)
{
    char digits[24];
    // Digits are filled from the end; the do-while makes 0 write "0". The array holds more digits
    // than a 64-bit unsigned long has.
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.write(out.context, digits + at, sizeof digits - at);
}

void PutEscaped(const TextSink& out, const char* bytes, std::size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Bytes 0x80 and above pass unchanged, so UTF-8 characters stay intact.
        if (byte >= 0x20 && byte != 0x7F) {
            continue;
        }
        // A run of plain bytes goes out in one write; "a\tb" writes "a", "\x09", "b".
        out.write(out.context, bytes + plain, i - plain);
        const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        out.write(out.context, escaped, sizeof escaped);
        plain = i + 1;
    }
    out.write(out.context, bytes + plain, length - plain);
}

void PutLabel(const TextSink& out, const char* label)
{
    Put(out, label);
    static const char kSpaces[] = "                 ";
    const std::size_t length = std::strlen(label);
    // A label of 17 bytes or more still gets one space.
    const std::size_t pad = length < kValueColumn ? kValueColumn - length : 1;
    out.write(out.context, kSpaces, pad);
}
