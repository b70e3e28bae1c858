#include "explain/output/text_lines.h"

#include "explain/text/utf8_text.h"

#include <cstring>

namespace {

void Collect(void* context, const char* bytes, std::size_t length)
{
    LineSink& lines = *static_cast<LineSink*>(context);
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\n') {
            lines.line(lines.context, lines.pending, lines.length, true);
            lines.length = 0;
            continue;
        }
        if (lines.length == sizeof lines.pending) {
            const std::size_t whole = WholeUtf8(lines.pending, lines.length);
            lines.line(lines.context, lines.pending, whole, false);
            std::memmove(lines.pending, lines.pending + whole, lines.length - whole);
            lines.length -= whole;
        }
        lines.pending[lines.length++] = bytes[i];
    }
}

}  // namespace

void StartLines(LineSink& lines, void (*line)(void* context, const char* bytes, std::size_t length, bool ended),
                void* context)
{
    lines.line = line;
    lines.context = context;
    lines.length = 0;
}

TextSink TextInto(LineSink& lines)
{
    return TextSink{&Collect, &lines};
}

void FinishLines(LineSink& lines)
{
    if (lines.length > 0) {
        lines.line(lines.context, lines.pending, lines.length, false);
        lines.length = 0;
    }
}
