/*
 * Fills the marks in the explanation's sentences from a Quotes. PutQuoted copies the text between
 * marks as it stands and writes each mark's value in its place. A mark that is unknown, or whose
 * value is missing from the Quotes, is written back as it stood.
 */
#include "explain/text/quoting.h"

#include "explain/text/windows_answers.h"

#include <cstring>

namespace {

// For a refused start the reason it left, with what the start service
// answered where that differs; else the code.
void PutQuotedAnswer(const TextSink& out, const Quotes& quotes)
{
    // A nonzero lastError is the reason shown, and the code follows only where it differs:
    // lastError 5 with code 2 writes the answer for 5, then ", answer 2". With lastError 0, only
    // the code is written.
    PutAnswer(out, quotes.lastError != 0 ? quotes.lastError : quotes.code);
    if (quotes.lastError != 0 && quotes.code != quotes.lastError) {
        Put(out, ", answer ");
        PutNumber(out, quotes.code);
    }
}

}  // namespace

void PutShown(const TextSink& out, const char* text)
{
    PutEscaped(out, text, std::strlen(text));
}

void PutQuoted(const TextSink& out, const char* text, const Quotes& quotes)
{
    while (*text != '\0') {
        const char* mark = std::strchr(text, '{');
        const char* end = mark != nullptr ? std::strchr(mark, '}') : nullptr;
        if (end == nullptr) {
            Put(out, text);
            return;
        }
        out.write(out.context, text, static_cast<std::size_t>(mark - text));
        // The length counts both braces, so strncmp matches the whole mark only: "{pathx}" differs
        // from "{path}" at the closing brace.
        const std::size_t length = static_cast<std::size_t>(end - mark + 1);
        const auto is = [&](const char* name) { return std::strncmp(mark, name, length) == 0; };
        // {version} and {accepted} need both a gate and a version; {lowest} needs only the gate.
        const bool judged = quotes.gate != nullptr && quotes.version != nullptr;
        if (is("{path}") && quotes.path != nullptr) {
            PutShown(out, quotes.path);
        } else if (is("{page}")) {
            PutNumber(out, quotes.codePage);
        } else if (is("{answer}")) {
            PutQuotedAnswer(out, quotes);
        } else if (is("{index}")) {
            PutNumber(out, quotes.index);
        } else if (is("{version}") && judged) {
            PutVersion(out, *quotes.gate, quotes.version);
        } else if (is("{accepted}") && judged) {
            PutWhatWouldPass(out, *quotes.gate, quotes.version);
        } else if (is("{lowest}") && quotes.gate != nullptr) {
            PutLowestAccepted(out, *quotes.gate);
        } else {
            // For example, "{path}" with a null path stays "{path}" in the output.
            out.write(out.context, mark, length);
        }
        text = end + 1;
    }
}
