/*
 * Runs launcher-explain's account of a run against the in-memory Windows and splits the text it
 * writes into lines and labelled values for assertions. Explain lays out the disc, runs ExplainRun
 * with FakePrograms as the reader of program headers, checks that nothing was started and that the
 * run left everything tidy, then writes the account against the shared ExampleMachine facts
 * through Collect. ShownForm works out, from the model's own code page, the form a path should
 * take in that text.
 */
#include "tests/support/explained.h"

#include "explain/run/explain_run.h"
#include "explain/text/explanation.h"
#include "tests/support/expect_tidy.h"
#include "tests/support/fake_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

// The TextSink callback: `text` is the std::string that Explain hands over as the sink's context,
// and each piece is appended in the order it is written.
void Collect(void* text, const char* bytes, std::size_t length)
{
    static_cast<std::string*>(text)->append(bytes, length);
}

// Builds just enough of a program image for the reader: the MZ mark, the header offset 0x80 stored
// at 0x3C, the PE signature at that offset, and the machine field four bytes after it, low byte
// first. A missing file, or a buffer under 0x86 bytes, gives 0, as if nothing could be read.
std::size_t ReadFakeProgram(const WCHAR* path, unsigned char* bytes, std::size_t capacity)
{
    const FakeFile* file = FakeWindows::Current().FindWide(path);
    if (file == nullptr || capacity < 0x86) {
        return 0;
    }
    std::fill(bytes, bytes + 0x86, static_cast<unsigned char>(0));
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x80;  // the PE header's place
    bytes[0x80] = 'P';
    bytes[0x81] = 'E';
    const unsigned machine = file->runs ? 0x014C : 0x0200;
    bytes[0x84] = static_cast<unsigned char>(machine & 0xFF);
    bytes[0x85] = static_cast<unsigned char>(machine >> 8);
    return 0x86;
}

}  // namespace

const MachineFacts& ExampleMachine()
{
    // Gathered once, on the first call, and shared by every later explanation, so every test
    // describes the same machine.
    static const MachineFacts facts = [] {
        FakeMachine machine;
        machine.AddOurs(L"D:\\launcher-explain.exe", 2, 0, 24, 5);
        machine.AddOurs(L"D:\\launcher.exe", 2, 0, 24, 5);
        MachineFacts gathered = {};
        GatherMachineFacts(machine.Services(), {L"D:\\launcher-explain.exe", L"D:\\launcher.exe", false, false},
                           gathered);
        return gathered;
    }();
    return facts;
}

ProgramReader FakePrograms()
{
    return ProgramReader{&ReadFakeProgram, 9};
}

std::string Explain(FakeWindows& windows, DiscContents disc, const std::function<void(const RunAccount&)>& inspect)
{
    windows.LayOutDisc(disc);
    auto run = std::make_unique<RunAccount>();
    EXPECT_EQ(0, ExplainRun(windows.Services(), FakePrograms(), windows.Module(), *run));
    EXPECT_TRUE(windows.starts.empty()) << "the explanation started a program";
    // The held-back process's handles are taken back by the recorder, never closed in Windows.
    EXPECT_EQ(0, std::count(windows.calls.begin(), windows.calls.end(), "CloseHandle"));
    ExpectTidy(windows);
    if (inspect) {
        inspect(*run);
    }
    std::string text;
    // The account is written only after the tidiness checks, so a failing test reports both;
    // Collect gathers the whole text into `text`.
    WriteExplanation(*run, ExampleMachine(), TextSink{&Collect, &text});
    // An empty text compares '\0' with the line end, so it fails here as well.
    EXPECT_EQ('\n', text.empty() ? '\0' : text.back()) << "the last line has its line end";
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each line end and makes no empty line after a final one, so "a\nb\n" gives two
    // lines and an empty text gives none.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ValueOf(const std::string& text, const std::string& label)
{
    for (const std::string& line : Lines(text)) {
        // rfind at position 0 is a prefix test; the value is then cut from column 17 onward,
        // whatever the label's length.
        if (line.rfind(label, 0) == 0) {
            return line.substr(17);
        }
    }
    return "(missing)";
}

std::string ShownForm(const FakeWindows& w, const std::wstring& wide)
{
    std::string shown;
    for (std::size_t at = 0; at < wide.size();) {
        // A high surrogate followed by a low one is one character; a lone surrogate is taken by
        // itself.
        const bool pair = at + 1 < wide.size() && wide[at] >= 0xD800 && wide[at] <= 0xDBFF && wide[at + 1] >= 0xDC00 &&
                          wide[at + 1] <= 0xDFFF;
        const std::wstring piece = wide.substr(at, pair ? 2 : 1);
        const AnsiText text = w.Write(piece, false);
        if (text.exact && w.ReadAnsi(text.bytes) == piece) {
            shown += text.bytes;
        } else {
            const unsigned long codePoint = pair ? 0x10000 + ((static_cast<unsigned long>(piece[0]) - 0xD800) << 10) +
                                                       (static_cast<unsigned long>(piece[1]) - 0xDC00)
                                                 : static_cast<unsigned long>(piece[0]);
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u+%04lX", codePoint);
            shown += escaped;
        }
        at += piece.size();
    }
    return shown;
}
