#include "explain/output/ansi_explanation.h"

#include "explain/text/explanation.h"
#include "explain/text/machine_words.h"
#include "explain/text/utf8_text.h"

#include <cstring>

namespace {

constexpr std::size_t kAnsiLine = 2048;

struct AnsiLines {
    const ConsoleServices* console;
    const RunAccount* run;
    TextSink out;
    const MachineFacts* machine;  // its header follows the first line, then nullptr
    char pending[kAnsiLine];
    std::size_t length;
};

// Bytes at the start of `bytes` that form whole characters of the run's code page.
std::size_t WholeAnsi(const LeadByteSet& leadBytes, const char* bytes, std::size_t length)
{
    std::size_t at = 0;
    while (at < length) {
        const std::size_t step = IsLeadByte(leadBytes, bytes[at]) ? 2 : 1;
        if (at + step > length) {
            break;
        }
        at += step;
    }
    return at;
}

void Convert(AnsiLines& lines, std::size_t length)
{
    WCHAR wide[kAnsiLine];
    const int units =
        length == 0 ? 0
                    : lines.console->MultiByteToWideChar(lines.run->codePage, 0, lines.pending,
                                                         static_cast<int>(length), wide, static_cast<int>(kAnsiLine));
    PutWide(lines.out, wide, units > 0 ? static_cast<std::size_t>(units) : 0);
}

// '\n' is never the second byte of a double-byte character, so a line ends there in every code page.
void Collect(void* context, const char* bytes, std::size_t length)
{
    AnsiLines& lines = *static_cast<AnsiLines*>(context);
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\n') {
            Convert(lines, lines.length);
            lines.out.write(lines.out.context, "\n", 1);
            lines.length = 0;
            if (lines.machine != nullptr) {
                WriteMachineHeader(*lines.machine, lines.out);
                lines.machine = nullptr;
            }
            continue;
        }
        if (lines.length == sizeof lines.pending) {
            const std::size_t whole = WholeAnsi(lines.run->leadBytes, lines.pending, lines.length);
            Convert(lines, whole);
            std::memmove(lines.pending, lines.pending + whole, lines.length - whole);
            lines.length -= whole;
        }
        lines.pending[lines.length++] = bytes[i];
    }
}

// One at a time, and too large for the stack.
AnsiLines converting;

}  // namespace

void WriteAnsiExplanationAsUtf8(const ConsoleServices& console, const RunAccount& run, const MachineFacts& machine,
                                const TextSink& out)
{
    converting.console = &console;
    converting.machine = &machine;
    converting.run = &run;
    converting.out = out;
    converting.length = 0;
    WriteExplanation(run, TextSink{&Collect, &converting});
    Convert(converting, converting.length);
}
