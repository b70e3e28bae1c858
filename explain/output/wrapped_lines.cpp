#include "explain/output/wrapped_lines.h"

#include "explain/text/text_sink.h"
#include "explain/text/wide_text.h"

namespace {

const WCHAR kBreak[] = {'\r', '\n'};
const WCHAR kIndent[kValueColumn] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
// A continuation row keeps at least this many columns for its text, or is not indented.
constexpr std::size_t kLeastText = 20;

struct Range {
    unsigned long first;
    unsigned long last;
};

// East Asian wide and full-width characters, and the emoji, which a console
// shows two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x4DBF}, {0x4E00, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

bool IsBlank(WCHAR unit)
{
    return unit == static_cast<WCHAR>(' ');
}

// The units of the character at `at`: two for a surrogate pair.
std::size_t UnitsAt(const WCHAR* text, std::size_t count, std::size_t at)
{
    return IsHighSurrogate(text[at]) && at + 1 < count && IsLowSurrogate(text[at + 1]) ? 2 : 1;
}

std::size_t ColumnsAt(const WCHAR* text, std::size_t count, std::size_t at)
{
    const unsigned long unit = CodeUnit(text[at]);
    if (UnitsAt(text, count, at) == 2) {
        return ColumnsOf(0x10000 + ((unit - 0xD800) << 10) + (CodeUnit(text[at + 1]) - 0xDC00));
    }
    return ColumnsOf(unit);
}

// kValueColumn when the line begins with a label padded to it: text ending
// with ':' (or "..."), blanks up to the value column, a value there.
std::size_t IndentOf(const WCHAR* text, std::size_t count)
{
    if (count <= kValueColumn || IsBlank(text[kValueColumn]) || !IsBlank(text[kValueColumn - 1])) {
        return 0;
    }
    std::size_t end = kValueColumn;
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    const bool colon = end >= 1 && text[end - 1] == static_cast<WCHAR>(':');
    const bool dots = end == 3 && text[0] == static_cast<WCHAR>('.') && text[1] == static_cast<WCHAR>('.') &&
                      text[2] == static_cast<WCHAR>('.');
    return colon || dots ? kValueColumn : 0;
}

void NewRow(Wrapping& w, const WrappedSink& out)
{
    out.write(out.context, kBreak, 2);
    out.write(out.context, kIndent, w.indent);
    w.column = w.indent;
}

// A word that fits no row: as much as fits on each, cut between characters.
void CutWord(Wrapping& w, const WCHAR* text, std::size_t count, std::size_t at, std::size_t end, const WrappedSink& out)
{
    const std::size_t last = w.width - 1;
    std::size_t from = at;
    while (at < end) {
        const std::size_t columns = ColumnsAt(text, count, at);
        if (w.column + columns > last && w.column > w.indent) {
            out.write(out.context, text + from, at - from);
            NewRow(w, out);
            from = at;
        }
        w.column += columns;
        at += UnitsAt(text, count, at);
    }
    out.write(out.context, text + from, end - from);
}

}  // namespace

std::size_t ColumnsOf(unsigned long codePoint)
{
    for (const Range& range : kWide) {
        if (codePoint >= range.first && codePoint <= range.last) {
            return 2;
        }
    }
    return 1;
}

void WrapLine(Wrapping& w, const WCHAR* text, std::size_t count, bool ended, const WrappedSink& out)
{
    if (w.width == 0) {
        out.write(out.context, text, count);
    } else {
        // The last column is left free (see the header).
        const std::size_t last = w.width - 1;
        if (!w.midLine) {
            w.column = 0;
            w.indent = IndentOf(text, count);
            w.indent = last >= w.indent + kLeastText ? w.indent : 0;
        }
        // Blanks are written only once a word follows them on the same row.
        std::size_t blanksFrom = 0;
        std::size_t blanks = 0;
        std::size_t blankColumns = 0;
        for (std::size_t at = 0; at < count;) {
            std::size_t end = at;
            std::size_t columns = 0;
            const bool isBlank = IsBlank(text[at]);
            while (end < count && IsBlank(text[end]) == isBlank) {
                columns += ColumnsAt(text, count, end);
                end += UnitsAt(text, count, end);
            }
            if (isBlank) {
                blanksFrom = at;
                blanks = end - at;
                blankColumns = columns;
            } else if (w.column + blankColumns + columns <= last ||
                       (columns > last - w.indent && w.column + blankColumns < last)) {
                // It fits here, or fits no row and starts here.
                out.write(out.context, text + blanksFrom, blanks);
                w.column += blankColumns;
                CutWord(w, text, count, at, end, out);
                blanks = blankColumns = 0;
            } else {
                // The blanks where the row breaks are left out.
                if (w.column > w.indent) {
                    NewRow(w, out);
                }
                CutWord(w, text, count, at, end, out);
                blanks = blankColumns = 0;
            }
            at = end;
        }
        out.write(out.context, text + blanksFrom, blanks);
        w.column += blankColumns;
    }
    w.midLine = !ended;
    if (ended) {
        out.write(out.context, kBreak, 2);
    }
}
