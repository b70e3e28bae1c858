// Under a double-byte ANSI code page (Japanese, Chinese, Korean) a lead byte
// and the byte after it form one character, and that second byte may be 0x5C,
// the backslash. Paths must therefore be walked by character. The set of lead
// bytes is worked out once from the code page, before any path is touched, and
// then passed by value to whatever walks a path.
#pragma once

#include "platform/windows_services.h"

#include <cstddef>

struct LeadByteSet {
    bool isLead[256];
};

// The lead bytes of the system's ANSI code page: a built-in table for the
// common double-byte pages, otherwise what GetCPInfo reports.
LeadByteSet LeadBytesForAnsiCodePage(const WindowsServices& os);

// The lead bytes of `codePage`, asking GetCPInfo only for pages not built in.
LeadByteSet LeadBytesForCodePage(const WindowsServices& os, UINT codePage);

inline bool IsLeadByte(const LeadByteSet& leadBytes, char candidate)
{
    return leadBytes.isLead[static_cast<unsigned char>(candidate)];
}

// Bytes taken by the character at `text`, which is not the terminator: 2 for
// a lead byte followed by a second byte, otherwise 1. A lead byte right before
// the terminator counts as one byte so that no walk passes the terminator.
inline std::size_t CharacterLength(const LeadByteSet& leadBytes, const char* text)
{
    return IsLeadByte(leadBytes, text[0]) && text[1] != '\0' ? 2 : 1;
}
