/*
 * Turns UTF-16 text into UTF-8 written to a TextSink, and finds where whole UTF-8 characters end.
 * PutWideText measures zero-terminated text and passes it to PutWide, which joins surrogate pairs
 * into code points and hands each one to PutCodePoint. PutCodePoint writes every character in a
 * single sink call. CopyAsUtf8 runs the same path into Keep, which fills a bounded array, so a
 * copy that is cut ends on a whole character. WholeUtf8 walks bytes with Utf8SequenceLength.
 */
#include "explain/text/utf8_text.h"

#include "explain/text/wide_text.h"

namespace {

constexpr unsigned long kReplacement = 0xFFFD;

// Uses the shortest form, e.g. U+00E9 (below 0x800) becomes 0xC3 0xA9; all bytes go out in one
// write, which lets Keep take or drop the character whole.
void PutCodePoint(const TextSink& out, unsigned long value)
{
    char bytes[4];
    std::size_t count = 0;
    if (value < 0x80) {
        bytes[count++] = static_cast<char>(value);
    } else if (value < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | (value >> 6));
        bytes[count++] = static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        bytes[count++] = static_cast<char>(0xE0 | (value >> 12));
        bytes[count++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (value & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xF0 | (value >> 18));
        bytes[count++] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (value & 0x3F));
    }
    out.write(out.context, bytes, count);
}

struct BoundedText {
    char* target;
    std::size_t capacity;  // without the terminator
    std::size_t length;
    bool full;
};

// Takes whole characters only: once one does not fit, nothing more.
void Keep(void* context, const char* bytes, std::size_t length)
{
    BoundedText& text = *static_cast<BoundedText*>(context);
    // Once full is set, even a shorter later character is refused, so the copy never skips one
    // character and keeps the next.
    if (text.full || text.length + length > text.capacity) {
        text.full = true;
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        text.target[text.length++] = bytes[i];
    }
}

}  // namespace

void CopyAsUtf8(char* target, std::size_t capacity, const WCHAR* wide, std::size_t units)
{
    // One byte of the capacity is kept back for the terminator written after PutWide returns.
    BoundedText text = {target, capacity - 1, 0, false};
    // PutWide hands on one character at a time.
    PutWide(TextSink{&Keep, &text}, wide, units);
    target[text.length] = '\0';
}

void PutWide(const TextSink& out, const WCHAR* wide, std::size_t units)
{
    for (std::size_t at = 0; at < units; ++at) {
        unsigned long value = CodeUnit(wide[at]);
        if (IsHighSurrogate(wide[at]) && at + 1 < units && IsLowSurrogate(wide[at + 1])) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            value = 0x10000 + ((value - 0xD800) << 10) + (CodeUnit(wide[at + 1]) - 0xDC00);
            ++at;
        } else if (IsHighSurrogate(wide[at]) || IsLowSurrogate(wide[at])) {
            value = kReplacement;
        }
        PutCodePoint(out, value);
    }
}

void PutWideText(const TextSink& out, const WCHAR* wide)
{
    if (wide != nullptr) {
        PutWide(out, wide, WideLength(wide));
    }
}

std::size_t Utf8SequenceLength(char lead)
{
    const auto first = static_cast<unsigned char>(lead);
    // Continuation bytes 0x80 to 0xBF fall here, as do 0xC0 and 0xC1, which would only lead
    // overlong forms.
    if (first < 0xC2) {
        return 1;
    }
    if (first < 0xE0) {
        return 2;
    }
    if (first < 0xF0) {
        return 3;
    }
    return first < 0xF5 ? 4 : 1;
}

std::size_t WholeUtf8(const char* text, std::size_t length)
{
    std::size_t at = 0;
    while (at < length) {
        const std::size_t step = Utf8SequenceLength(text[at]);
        // Example: "a", 0xE2, 0x82 with length 3: at 1 the step is 3 and 4 > 3, so 1 is returned
        // and the cut sequence is left out.
        if (at + step > length) {
            break;
        }
        at += step;
    }
    return at;
}
