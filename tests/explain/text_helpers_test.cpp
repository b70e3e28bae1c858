// The text helpers every line of the explanation goes through: numbers, hex,
// escaped bytes, labels, UTF-16 surrogates, Windows' answers in words, and
// what a gate would accept, read off its rows.
#include "explain/text/bounded_copy.h"
#include "explain/text/gate_words.h"
#include "explain/text/quoting.h"
#include "explain/text/text_sink.h"
#include "explain/text/utf8_text.h"
#include "explain/text/wide_text.h"
#include "explain/text/windows_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Collect(void* text, const char* bytes, std::size_t length)
{
    static_cast<std::string*>(text)->append(bytes, length);
}

template <typename Write>
std::string Text(Write write)
{
    std::string text;
    write(TextSink{&Collect, &text});
    return text;
}

TEST(TextSink, WritesNumbersHexAndLabels)
{
    EXPECT_EQ("0", Text([](const TextSink& out) { PutNumber(out, 0); }));
    EXPECT_EQ("4294967295", Text([](const TextSink& out) { PutNumber(out, 4294967295UL); }));
    EXPECT_EQ("0x05", Text([](const TextSink& out) { PutHexByte(out, 0x05); }));
    EXPECT_EQ("0xFE", Text([](const TextSink& out) { PutHexByte(out, 0x1FE); }));
    char text[kLongestNumber];
    EXPECT_EQ("1F600", std::string(text, FormatHex(0x1F600, 4, text)));
    EXPECT_EQ("00E9", std::string(text, FormatHex(0xE9, 4, text)));
    // A label shorter than the value column is padded to it, a longer one gets one blank.
    EXPECT_EQ("Drive:           ", Text([](const TextSink& out) { PutLabel(out, "Drive:"); }));
    EXPECT_EQ("Sixteen letters: ", Text([](const TextSink& out) { PutLabel(out, "Sixteen letters:"); }));
    EXPECT_EQ("Seventeen letters ", Text([](const TextSink& out) { PutLabel(out, "Seventeen letters"); }));
    EXPECT_EQ("A label of twenty c ", Text([](const TextSink& out) { PutLabel(out, "A label of twenty c"); }));
}

// Control bytes show as \xNN; every other byte, those of other code pages
// among them, goes out as it is.
TEST(TextSink, EscapesControlBytesOnly)
{
    const std::string bytes("\x01\x1F\x20\x7E\x7F\x80\xFF\x00z", 9);
    EXPECT_EQ(std::string("\\x01\\x1F \x7E\\x7F\x80\xFF\\x00z"),
              Text([&](const TextSink& out) { PutEscaped(out, bytes.data(), bytes.size()); }));
}

// A bounded copy stops at the source's terminator, at what the source holds,
// or at the target's room, and always terminates the target.
TEST(BoundedCopy, NeverWritesPastTheTargetNorReadsPastTheSource)
{
    struct Case {
        const char* source;
        std::size_t available;
        std::size_t capacity;
        std::string copied;
    };
    const Case cases[] = {
        {"abcdef", 6, 4, "abc"}, {"abcdef", 2, 8, "ab"}, {"ab", 6, 8, "ab"}, {"abc", 3, 4, "abc"}, {"abc", 3, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        std::string target(c.capacity + 4, '#');
        CopyBounded(target.data(), c.capacity, c.source, c.available);
        EXPECT_EQ(c.copied, std::string(target.c_str()));
        EXPECT_EQ(std::string(4, '#'), target.substr(c.capacity));
    }
}

TEST(WideText, TellsTheHalvesOfASurrogatePair)
{
    struct Case {
        unsigned unit;
        bool high;
        bool low;
    };
    const Case cases[] = {{0xD7FF, false, false}, {0xD800, true, false}, {0xDBFF, true, false},
                          {0xDC00, false, true},  {0xDFFF, false, true}, {0xE000, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(c.high, IsHighSurrogate(static_cast<WCHAR>(c.unit)));
        EXPECT_EQ(c.low, IsLowSurrogate(static_cast<WCHAR>(c.unit)));
    }
}

void PutSimpleVersion(const TextSink& out, const DWORD* version)
{
    PutNumber(out, version[0]);
    Put(out, ".");
    PutNumber(out, version[1]);
}

// A gate's words come from its rows whatever their order: the values a
// number takes alone, joined where they meet.
TEST(GateWords, ReadsWhatWouldPassOffAnyRows)
{
    static const char* const kNames[] = {"major", "minor"};
    struct Case {
        const char* what;
        std::vector<VersionRule> rows;
        std::string words;
    };
    const Case cases[] = {
        {"values out of order, two meeting",
         {{{{6, false}, {0, false}}}, {{{3, false}, {0, false}}}, {{{4, false}, {0, false}}}},
         "with major 3 to 4 or 6"},
        {"a value and a run from the next one on",
         {{{{2, true}, {0, false}}}, {{{1, false}, {0, false}}}},
         "with major 1 or more"},
        {"two numbers in one row", {{{{7, false}, {5, true}}}}, "as e.g. 7.5"},
        {"either number alone",
         {{{{9, false}, {0, true}}}, {{{0, true}, {8, false}}}},
         "with major 9, or with minor 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VersionGate gate = {c.rows.data(), static_cast<int>(c.rows.size()), 2};
        const GateWords words = {&gate, kNames, &PutSimpleVersion};
        const DWORD version[] = {0, 0};
        EXPECT_EQ(c.words, Text([&](const TextSink& out) { PutWhatWouldPass(out, words, version); }));
    }
}

// A mark is filled only when the sentence has what it quotes; any other mark,
// one of no known name among them, is left whole as it stands.
TEST(Quoting, LeavesAMarkItHasNothingForAsItStands)
{
    static const char* const kNames[] = {"major", "minor"};
    const VersionRule rows[] = {{{{3, false}, {1, true}}}};
    const VersionGate gate = {rows, 1, 2};
    const GateWords words = {&gate, kNames, &PutSimpleVersion};
    const DWORD version[] = {2, 0};
    Quotes nothing;
    Quotes gateOnly;
    gateOnly.gate = &words;
    Quotes judged = gateOnly;
    judged.version = version;
    struct Case {
        const char* what;
        const Quotes& quotes;
        const char* text;
        std::string quoted;
    };
    const Case cases[] = {
        {"a mark of no known name", nothing, "a {x} b", "a {x} b"},
        {"nothing to quote", nothing, "at {path}: {version} from {lowest}", "at {path}: {version} from {lowest}"},
        {"a gate but no version", gateOnly, "{x} {version} {accepted}, from {lowest}",
         "{x} {version} {accepted}, from 3.1"},
        {"a version judged", judged, "{version}, {x}: {accepted}", "2.0, {x}: as e.g. 3.1"},
        {"a mark never closed", judged, "a {version", "a {version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.quoted, Text([&](const TextSink& out) { PutQuoted(out, c.text, c.quotes); }));
    }
}

}  // namespace

namespace {

// Names as Windows holds them go into the text as UTF-8: a surrogate pair as
// one character, a unit of a broken pair as U+FFFD, as Windows converts it.
TEST(Utf8Text, PutsWideTextAsUtf8)
{
    const struct {
        const char* what;
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {"ASCII", L"D:\\a", "D:\\a"},
        {"two and three bytes", {wchar_t(0x394), wchar_t(0x30BD)}, "\xCE\x94\xE3\x82\xBD"},
        {"a surrogate pair", {wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {"a high surrogate alone, at the end", {L'a', wchar_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {"a low surrogate alone",
         {wchar_t(0xDE00), L'b'},
         "\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.utf8, Text([&](const TextSink& out) { PutWide(out, c.wide.data(), c.wide.size()); }));
        EXPECT_EQ(c.utf8, Text([&](const TextSink& out) { PutWideText(out, c.wide.c_str()); }));
    }
    EXPECT_EQ("", Text([](const TextSink& out) { PutWideText(out, nullptr); }));
}

// A name copied into a record of the account is cut only between whole
// characters, and never past its room.
TEST(Utf8Text, CopiesWholeCharactersThatFit)
{
    const struct {
        std::wstring wide;
        std::size_t capacity;
        std::string copied;
    } cases[] = {
        {L"D:\\\u00DA\u010Dty", 64, "D:\\\xC3\x9A\xC4\x8Dty"},
        {L"D:\\\u00DA\u010Dty", 6, "D:\\\xC3\x9A"},  // the two bytes of č do not fit with the terminator
        {L"D:\\\u00DA\u010Dty", 8, "D:\\\xC3\x9A\xC4\x8D"},
        {{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}, 5, "a"},  // a pair's four bytes, or nothing of it
        {L"a\u30BDb", 3, "a"},                               // nothing after a character that did not fit
        {L"D:\\", 1, ""},
    };
    for (const auto& c : cases) {
        std::string target(c.capacity + 8, '#');
        CopyAsUtf8(target.data(), c.capacity, c.wide.data(), c.wide.size());
        EXPECT_EQ(c.copied, std::string(target.c_str())) << c.capacity;
        EXPECT_EQ(std::string(8, '#'), target.substr(c.capacity)) << "wrote past its room";
    }
}

TEST(Utf8Text, CountsOnlyWholeCharacters)
{
    const std::string text = "a\xCE\x94\xF0\x9F\x98\x80";
    const std::size_t whole[] = {0, 1, 1, 3, 3, 3, 3, 7};
    for (std::size_t length = 0; length <= text.size(); ++length) {
        // Each length in a buffer of its own, so that a read past it is seen.
        const std::vector<char> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(whole[length], WholeUtf8(bytes.data(), length)) << length;
    }
    EXPECT_EQ(2u, WholeUtf8("\x80\xFF", 2)) << "bytes that begin no character count one each";
}

// Each character at the edges of its length in UTF-8, as Windows converts it.
TEST(Utf8Text, PutsEachLengthOfCharacterUpToItsEdges)
{
    const struct {
        std::wstring wide;
        std::string utf8;
    } cases[] = {
        {{wchar_t(0x7F)}, "\x7F"},
        {{wchar_t(0x80)}, "\xC2\x80"},
        {{wchar_t(0x7FF)}, "\xDF\xBF"},
        {{wchar_t(0x800)}, "\xE0\xA0\x80"},
        {{wchar_t(0xFFFF)}, "\xEF\xBF\xBF"},
        {{wchar_t(0xD800), wchar_t(0xDC00)}, "\xF0\x90\x80\x80"},  // U+10000
        {{wchar_t(0xDBFF), wchar_t(0xDFFF)}, "\xF4\x8F\xBF\xBF"},  // U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf8, Text([&](const TextSink& out) { PutWide(out, c.wide.data(), c.wide.size()); }));
    }
}

// A pair cut by the end of the units given is broken: its low half, past
// the end, is not read.
TEST(Utf8Text, ReadsNoUnitPastThoseGiven)
{
    const std::wstring wide = {L'a', wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ("a\xEF\xBF\xBD", Text([&](const TextSink& out) { PutWide(out, wide.data(), 2); }));
}

// A character is whole once all its bytes are in; every lead byte at the
// edges of its range, followed by continuation bytes.
TEST(Utf8Text, TellsHowLongACharacterIsFromItsFirstByte)
{
    const struct {
        unsigned char lead;
        std::size_t bytes;  // of its character; 1 for a byte that begins none
    } cases[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC1, 1}, {0xC2, 2}, {0xDF, 2},
        {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 1}, {0xFF, 1},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(1, static_cast<char>(c.lead)) + "\x80\x80\x80";
        for (std::size_t length = 1; length <= 4; ++length) {
            EXPECT_EQ(length >= c.bytes ? length : 0, WholeUtf8(text.data(), length))
                << std::hex << unsigned(c.lead) << " cut after " << length;
        }
    }
}

// The shell's answer to a folder query, in words where it carries a Windows
// code, and as its eight hex digits otherwise.
TEST(WindowsAnswers, PutsTheShellsAnswer)
{
    const struct {
        HRESULT result;
        std::string words;
    } cases[] = {
        {static_cast<HRESULT>(0x80070005L), "access denied, code 5"},
        {static_cast<HRESULT>(0x80070002L), "not found, code 2"},
        {static_cast<HRESULT>(0x8007FFFFL), "error, code 65535"},
        {S_FALSE, "the folder does not exist"},
        {static_cast<HRESULT>(0x80004005L), "error, code 0x80004005"},
        {static_cast<HRESULT>(0x80080005L), "error, code 0x80080005"},  // not a Windows code
        {S_OK, "error, code 0x00000000"},                               // answered, but named no folder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.words, Text([&](const TextSink& out) { PutResult(out, c.result); })) << c.words;
    }
}

}  // namespace
