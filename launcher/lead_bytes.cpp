#include "launcher/lead_bytes.h"

namespace {

struct ByteRange {
    unsigned char first;
    unsigned char last;
};

struct BuiltInCodePage {
    UINT codePage;
    ByteRange ranges[3];
};

// Lead-byte ranges of the double-byte code pages Windows uses as ANSI pages.
// Ranges left out are zero, and a range with `first` 0 ends the list.
constexpr BuiltInCodePage kBuiltInCodePages[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},                 // Japanese (Shift JIS)
    {936, {{0x81, 0xFE}}},                               // Simplified Chinese (GBK)
    {949, {{0x81, 0xFE}}},                               // Korean (Unified Hangul)
    {950, {{0x81, 0xFE}}},                               // Traditional Chinese (Big5)
    {1361, {{0x81, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}},  // Korean (Johab)
};

void MarkRange(LeadByteSet& set, BYTE first, BYTE last)
{
    for (unsigned value = first; value <= last; ++value) {
        set.isLead[value] = true;
    }
}

}  // namespace

LeadByteSet LeadBytesForCodePage(const WindowsServices& os, UINT codePage)
{
    LeadByteSet set = {};
    for (const BuiltInCodePage& page : kBuiltInCodePages) {
        if (page.codePage == codePage) {
            for (const ByteRange& range : page.ranges) {
                if (range.first != 0) {
                    MarkRange(set, range.first, range.last);
                }
            }
            return set;
        }
    }

    CPINFO info = {};
    if (os.GetCPInfo(codePage, &info) == 0 || info.MaxCharSize < 2) {
        return set;
    }
    // LeadByte holds [first, last] pairs, ended by a pair of zeros or by its end.
    for (UINT i = 0; i + 1 < MAX_LEADBYTES; i += 2) {
        const BYTE first = info.LeadByte[i];
        const BYTE last = info.LeadByte[i + 1];
        if (first == 0) {
            break;
        }
        MarkRange(set, first, last);
    }
    return set;
}

LeadByteSet LeadBytesForAnsiCodePage(const WindowsServices& os)
{
    return LeadBytesForCodePage(os, os.GetACP());
}
