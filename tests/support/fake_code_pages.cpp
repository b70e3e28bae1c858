/*
 * Models Windows' conversions between UTF-16 text and a few ANSI code pages. MakeTable builds, per
 * code page, the exact characters with their bytes, the reverse map for reading and the best-fit
 * look-alikes; TableOf builds each table once and keeps it. WriteInCodePage and ReadInCodePage
 * convert one character at a time, carrying bytes the table lacks through private values so that
 * they round-trip. WriteModelled adds texts a test wants to fail, and ConvertToBytes and
 * ConvertToWide wrap both directions in Windows' parameter and flag checks and its buffer rules
 * through Answer.
 */
#include "tests/support/fake_code_pages.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Where bytes without a modelled character are kept: above U+10FFFF, so that
// no real character is ever read as one.
constexpr wchar_t kRawByteBase = 0x110000;

// add keeps `exact` and `reverse` in step; `bestFit` serves writing only, so a look-alike never
// reads back as the character it replaced.
struct Table {
    std::map<wchar_t, std::string> exact;    // a character and its bytes
    std::map<wchar_t, std::string> bestFit;  // a character the page lacks, and its look-alike
    std::map<std::string, wchar_t> reverse;
};

// Any code page other than 1252, 1251 and 932 gets an empty table; UTF-8 (65001) needs none,
// because the writing and reading paths encode it directly.
Table MakeTable(UINT codePage)
{
    Table table;
    auto add = [&table](wchar_t character, std::string bytes) {
        table.exact[character] = bytes;
        table.reverse[bytes] = character;
    };
    auto fit = [&table](const std::map<wchar_t, char>& lookAlikes) {
        for (const auto& [character, lookAlike] : lookAlikes) {
            table.bestFit[character] = std::string(1, lookAlike);
        }
    };
    const std::map<wchar_t, char> latinLookAlikes = {
        {L'č', 'c'}, {L'Č', 'C'}, {L'ě', 'e'}, {L'ř', 'r'}, {L'Ř', 'R'}, {L'ł', 'l'},
        {L'Ł', 'L'}, {L'ș', 's'}, {L'ů', 'u'}, {L'ő', 'o'}, {L'ğ', 'g'}, {L'ı', 'i'},
    };
    if (codePage == 1252) {
        // 0xA0 to 0xFF are the same byte as their code point here, as in Latin-1, so é (0xE9) is
        // the byte 0xE9.
        for (wchar_t c = 0xA0; c <= 0xFF; ++c) {
            add(c, std::string(1, static_cast<char>(c)));
        }
        add(L'€', "\x80");
        add(L'Š', "\x8A");
        add(L'š', "\x9A");
        add(L'Ž', "\x8E");
        add(L'ž', "\x9E");
        add(L'œ', "\x9C");
        fit(latinLookAlikes);
        table.bestFit.erase(L'ș');  // s with a comma below, unlike s with a cedilla, has none here
    } else if (codePage == 1251) {
        // А to я (0x410 to 0x44F) fill 0xC0 to 0xFF in order; for example Б, 0x411, becomes 0xC1.
        for (wchar_t c = 0x410; c <= 0x44F; ++c) {
            add(c, std::string(1, static_cast<char>(0xC0 + (c - 0x410))));
        }
        add(L'Ё', "\xA8");
        add(L'ё', "\xB8");
        fit(latinLookAlikes);
        // Latin-1 letters missing from 1251 get look-alikes as well as the Central European ones.
        fit({{L'Ú', 'U'}, {L'é', 'e'}, {L'ü', 'u'}});
    } else if (codePage == 932) {
        add(L'ソ', "\x83\x5C");
        add(L'ア', "\x83\x41");
        add(L'フ', "\x83\x74");
        add(L'ト', "\x83\x67");
        add(L'表', "\x95\x5C");
        add(L'日', "\x93\xFA");
        // The Cyrillic alphabet is part of the Japanese code page: 0x8440 on
        // for the capitals, 0x8470 on for the small letters (0x847F unused),
        // each with Ё or ё after its sixth letter.
        auto cyrillic = [&add](wchar_t first, wchar_t yo, unsigned code) {
            for (int index = 0; index < 33; ++index) {
                // Six letters, then Ё or ё, then the rest shifted back by one: 33 codes in all.
                // For the capitals, А is 0x8440, Ё is 0x8446 and Ж (first + 6) is 0x8447.
                const wchar_t character = index < 6    ? static_cast<wchar_t>(first + index)
                                          : index == 6 ? yo
                                                       : static_cast<wchar_t>(first + index - 1);
                // For the small letters the sixteenth code would land on 0x847F, so it and every
                // later one move up by one.
                code += code == 0x847F ? 1 : 0;
                add(character, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
                ++code;
            }
        };
        cyrillic(L'А', L'Ё', 0x8440);
        cyrillic(L'а', L'ё', 0x8470);
        // Its best-fit forms are for Latin-1 letters only: č and the other
        // letters of Central Europe have none.
        fit({{L'é', 'e'}, {L'Ú', 'U'}, {L'ü', 'u'}});
    }
    return table;
}

const Table& TableOf(UINT codePage)
{
    // Tables are built on the first request for a code page; std::map never moves its nodes, so a
    // returned reference stays valid as more pages are added.
    static std::map<UINT, Table> tables;
    auto found = tables.find(codePage);
    if (found == tables.end()) {
        found = tables.emplace(codePage, MakeTable(codePage)).first;
    }
    return found->second;
}

// Writes one, two, three or four bytes depending on the size of the value, without checking that
// it is a valid character; for example é, 0xE9, gives C3 A9.
void AppendUtf8(std::string& out, unsigned long value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// One UTF-8 sequence at `at`: its value and length, or length 0 when invalid.
std::pair<unsigned long, std::size_t> DecodeUtf8(const std::string& bytes, std::size_t at)
{
    const auto first = static_cast<unsigned char>(bytes[at]);
    // A first byte from 0x80 to 0xC1 is either a continuation byte or the lead of an overlong
    // two-byte form, so it gets length 0.
    std::size_t length = first < 0x80                     ? 1
                         : first >= 0xF0 && first <= 0xF4 ? 4
                         : first >= 0xE0                  ? 3
                         : first >= 0xC2                  ? 2
                                                          : 0;
    if (length == 0 || at + length > bytes.size()) {
        return {0, 0};
    }
    // The mask 0xFF >> (length + 1) keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F
    // for three, 0x07 for four. For E2 82 AC: 0x2, then 0x82, then 0x20AC.
    unsigned long value = length == 1 ? first : first & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {0, 0};
        }
        value = (value << 6) | (next & 0x3F);
    }
    const unsigned long lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // `lowest` rejects overlong forms, such as C0-style encodings of ASCII written with more
    // bytes; surrogate values and values past U+10FFFF are rejected as well.
    if (value < lowest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {0, 0};
    }
    return {value, length};
}

// The model's own: launcher-explain's wide_text.h has functions of these
// names, which the in-memory Windows must not stand in for.
bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

AnsiText WriteInCodePage(const CodePageModel& page, const std::wstring& wide, bool bestFit,
                         const std::string& defaultChar)
{
    const Table& table = TableOf(page.codePage);
    AnsiText text;
    for (std::size_t at = 0; at < wide.size(); ++at) {
        const wchar_t character = wide[at];
        // Windows holds text in UTF-16: a surrogate pair is one character, beyond every table here.
        const bool pair = IsHighSurrogate(character) && at + 1 < wide.size() && IsLowSurrogate(wide[at + 1]);
        const bool lone = !pair && (IsHighSurrogate(character) || IsLowSurrogate(character));
        // The order of branches matters: raw values come first so that unknown bytes go back out
        // unchanged, and ASCII is written as itself in every page before any table is consulted.
        if (character >= kRawByteBase) {
            const auto raw = static_cast<unsigned long>(character - kRawByteBase);
            // A raw value above 0xFF came from a double-byte character and is written as its lead
            // byte, then its trail byte.
            if (raw > 0xFF) {
                text.bytes += static_cast<char>(raw >> 8);
            }
            text.bytes += static_cast<char>(raw & 0xFF);
        } else if (character < 0x80) {
            text.bytes += static_cast<char>(character);
        } else if (page.codePage == CP_UTF8 && !lone) {
            const unsigned long codePoint = pair ? 0x10000 + ((static_cast<unsigned long>(character) - 0xD800) << 10) +
                                                       (static_cast<unsigned long>(wide[at + 1]) - 0xDC00)
                                                 : static_cast<unsigned long>(character);
            AppendUtf8(text.bytes, codePoint);
        } else if (auto exact = table.exact.find(character); exact != table.exact.end()) {
            text.bytes += exact->second;
        } else if (auto lookAlike = table.bestFit.find(character); bestFit && lookAlike != table.bestFit.end()) {
            text.bytes += lookAlike->second;
            text.exact = false;
        } else {
            text.bytes += page.codePage == CP_UTF8 ? "\xEF\xBF\xBD" : defaultChar;  // U+FFFD for a lone surrogate
            text.exact = false;
            text.usedDefault = true;
        }
        // Skips the low unit of a pair; in a non-UTF-8 page the high unit has already produced a
        // single default for the whole pair.
        at += pair ? 1 : 0;
    }
    return text;
}

std::wstring ReadInCodePage(const CodePageModel& page, const std::string& bytes)
{
    const Table& table = TableOf(page.codePage);
    std::wstring wide;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        if (first < 0x80) {
            wide += static_cast<wchar_t>(first);
            ++at;
            continue;
        }
        if (page.codePage == CP_UTF8) {
            const auto [value, length] = DecodeUtf8(bytes, at);
            // An invalid sequence reads only its first byte as a raw value and moves on by one, so
            // the bytes after it are tried again as a fresh sequence.
            if (length == 0) {
                wide += static_cast<wchar_t>(kRawByteBase + first);
            } else if (value > 0xFFFF) {
                // Characters past 0xFFFF are split into a surrogate pair: 0x1F600 gives D800 +
                // 0x3D and DC00 + 0x200, that is D83D DE00.
                wide += static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10));
                wide += static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
            } else {
                wide += static_cast<wchar_t>(value);
            }
            at += length > 0 ? length : 1;
            continue;
        }
        // A lead byte at the very end has no trail byte, so it is read by itself.
        const bool pair = page.leadBytes.count(first) != 0 && at + 1 < bytes.size();
        const std::string character = bytes.substr(at, pair ? 2 : 1);
        auto known = table.reverse.find(character);
        if (known != table.reverse.end()) {
            wide += known->second;
        } else {
            // The raw value keeps both bytes, so WriteInCodePage's raw branch writes the same two
            // bytes back.
            const unsigned long raw =
                pair ? (static_cast<unsigned long>(first) << 8) | static_cast<unsigned char>(bytes[at + 1]) : first;
            wide += static_cast<wchar_t>(kRawByteBase + raw);
        }
        at += character.size();
    }
    return wide;
}

CodePageModel ModelOf(UINT codePage)
{
    CodePageModel page = {codePage, {}};
    if (codePage == 932) {
        // 932 takes 0x81 to 0x9F and 0xE0 to 0xFC as lead bytes; every other page has none.
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead <= 0x9F || lead >= 0xE0) {
                page.leadBytes.insert(static_cast<unsigned char>(lead));
            }
        }
    }
    return page;
}

AnsiText WriteModelled(const CodePageModel& page, const std::wstring& wide, bool bestFit,
                       const std::set<std::wstring>& unwritable, const std::string& defaultChar)
{
    // Only a whole-text match counts: everything but the last wide unit is written normally, and
    // then the default is appended in its place.
    if (unwritable.count(wide) != 0 && !wide.empty()) {
        AnsiText text = WriteInCodePage(page, wide.substr(0, wide.size() - 1), bestFit, defaultChar);
        text.bytes += defaultChar;
        text.exact = false;
        text.usedDefault = true;
        return text;
    }
    return WriteInCodePage(page, wide, bestFit, defaultChar);
}

namespace {

constexpr DWORD kInvalidParameter = 87;        // ERROR_INVALID_PARAMETER
constexpr DWORD kInsufficientBuffer = 122;     // ERROR_INSUFFICIENT_BUFFER
constexpr DWORD kInvalidFlags = 1004;          // ERROR_INVALID_FLAGS
constexpr DWORD kNoUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION
constexpr DWORD kErrorOnInvalidBytes = 0x08;   // MB_ERR_INVALID_CHARS
constexpr DWORD kErrorOnInvalidUnits = 0x80;   // WC_ERR_INVALID_CHARS, for UTF-8 alone
constexpr DWORD kReadingFlags = 0x0F;          // MB_PRECOMPOSED, MB_COMPOSITE, MB_USEGLYPHCHARS, MB_ERR_INVALID_CHARS

// Hands `converted` to the caller's buffer as Windows does: the count
// needed when `capacity` is 0, a refusal when it does not fit (what was
// written then is undefined; the model writes what fits).
template <typename Unit>
int Answer(const std::basic_string<Unit>& converted, Unit* target, int capacity, DWORD& error)
{
    // A capacity of 0 asks for the size needed; the size includes any terminator the caller
    // appended.
    if (capacity == 0) {
        return static_cast<int>(converted.size());
    }
    const std::size_t room = static_cast<std::size_t>(capacity);
    std::copy_n(converted.begin(), std::min(room, converted.size()), target);
    if (converted.size() > room) {
        error = kInsufficientBuffer;
        return 0;
    }
    return static_cast<int>(converted.size());
}

}  // namespace

int ConvertToBytes(const CodePageModel& page, DWORD flags, LPCWSTR wide, int count, LPSTR bytes, int capacity,
                   LPCSTR defaultChar, LPBOOL usedDefault, DWORD& error, const std::set<std::wstring>& unwritable)
{
    // The parameter checks come before the flag checks, so a bad pointer or count wins over a bad
    // flag.
    if (wide == nullptr || count == 0 || count < -1 || capacity < 0 || (bytes == nullptr && capacity > 0)) {
        error = kInvalidParameter;
        return 0;
    }
    // UTF-8 has no best-fit forms and no default character: Windows refuses
    // to be asked for either.
    if (page.codePage == CP_UTF8 &&
        ((flags & ~kErrorOnInvalidUnits) != 0 || defaultChar != nullptr || usedDefault != nullptr)) {
        error = kInvalidParameter;
        return 0;
    }
    if ((flags & ~(WC_NO_BEST_FIT_CHARS | (page.codePage == CP_UTF8 ? kErrorOnInvalidUnits : 0))) != 0) {
        error = kInvalidFlags;
        return 0;
    }
    std::wstring text = count == -1 ? std::wstring(wide) : std::wstring(wide, static_cast<std::size_t>(count));
    // Best fit is used unless WC_NO_BEST_FIT_CHARS is given, and only the first byte of a given
    // default character is used.
    const AnsiText converted = WriteModelled(page, text, (flags & WC_NO_BEST_FIT_CHARS) == 0, unwritable,
                                             defaultChar != nullptr ? std::string(1, defaultChar[0]) : "?");
    if (page.codePage == CP_UTF8 && (flags & kErrorOnInvalidUnits) != 0 && converted.usedDefault) {
        error = kNoUnicodeTranslation;
        return 0;
    }
    std::string written = converted.bytes;
    // With count -1 the input is read up to its terminator, and a terminator is added to the
    // output and counted in the result.
    if (count == -1) {
        written += '\0';
    }
    // The flag is written before Answer, so the caller gets it even when the buffer turns out too
    // small.
    if (usedDefault != nullptr) {
        *usedDefault = converted.usedDefault ? 1 : 0;
    }
    return Answer(written, bytes, capacity, error);
}

int ConvertToWide(const CodePageModel& page, DWORD flags, LPCSTR bytes, int count, LPWSTR wide, int capacity,
                  DWORD& error)
{
    if (bytes == nullptr || count == 0 || count < -1 || capacity < 0 || (wide == nullptr && capacity > 0)) {
        error = kInvalidParameter;
        return 0;
    }
    // Pages other than UTF-8 accept every reading flag, MB_ERR_INVALID_CHARS among them, so the
    // check below applies to them too.
    if ((flags & ~(page.codePage == CP_UTF8 ? kErrorOnInvalidBytes : kReadingFlags)) != 0) {
        error = kInvalidFlags;
        return 0;
    }
    const std::string text = count == -1 ? std::string(bytes) : std::string(bytes, static_cast<std::size_t>(count));
    std::wstring read = ReadInCodePage(page, text);
    // Any raw value means some bytes had no character, so the whole call fails instead of
    // returning a partial result.
    if ((flags & kErrorOnInvalidBytes) != 0 &&
        std::any_of(read.begin(), read.end(), [](wchar_t unit) { return unit >= kRawByteBase; })) {
        error = kNoUnicodeTranslation;
        return 0;
    }
    if (count == -1) {
        read += L'\0';
    }
    return Answer(read, wide, capacity, error);
}

std::string Utf8Of(const std::wstring& wide)
{
    std::string utf8;
    // Each UTF-16 unit is encoded by itself, so a surrogate pair becomes two three-byte sequences,
    // and WideOfUtf8 reads these back as the same two units.
    for (const wchar_t character : wide) {
        AppendUtf8(utf8, static_cast<unsigned long>(character));
    }
    return utf8;
}

std::wstring WideOfUtf8(const std::string& utf8)
{
    std::wstring wide;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto first = static_cast<unsigned char>(utf8[at]);
        // The length is taken from the lead byte alone, without validation; a sequence cut short
        // at the end uses only the bytes that remain, and a four-byte sequence becomes one wchar_t
        // value.
        const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
        unsigned long value = length == 1 ? first : first & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length && at + i < utf8.size(); ++i) {
            value = (value << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
        }
        wide += static_cast<wchar_t>(value);
        at += length;
    }
    return wide;
}
