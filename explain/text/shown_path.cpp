#include "explain/text/shown_path.h"

#include "explain/text/text_sink.h"
#include "explain/text/wide_text.h"
#include "launcher/file_path.h"

#include <cstring>

namespace {

// "\u+00E9": the code point in upper-case hex, at least four digits.
std::size_t FormatCodePoint(unsigned long codePoint, char* text)
{
    text[0] = '\\';
    text[1] = 'u';
    text[2] = '+';
    return 3 + FormatHex(codePoint, 4, text + 3);
}

}  // namespace

void ShowWidePath(const WindowsServices& os, const WCHAR* wide, char* target, std::size_t capacity)
{
    std::size_t used = 0;
    target[0] = '\0';
    for (std::size_t at = 0; wide[at] != 0;) {
        // One character: a UTF-16 surrogate pair is one, where WCHAR is 16 bits.
        WCHAR piece[3] = {wide[at], 0, 0};
        unsigned long codePoint = CodeUnit(wide[at]);
        std::size_t units = 1;
        if (IsHighSurrogate(wide[at]) && IsLowSurrogate(wide[at + 1])) {
            piece[1] = wide[at + 1];
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (CodeUnit(wide[at + 1]) - 0xDC00);
            units = 2;
        }
        PathBuffer bytes = {};
        char escaped[kLongestNumber + 3];
        const char* text = bytes;
        std::size_t length = 0;
        if (ToExactAnsi(os, piece, bytes)) {
            length = std::strlen(bytes);
        } else {
            length = FormatCodePoint(codePoint, escaped);
            text = escaped;
        }
        if (used + length + 1 > capacity) {
            break;
        }
        std::memcpy(target + used, text, length);
        used += length;
        target[used] = '\0';
        at += units;
    }
}
