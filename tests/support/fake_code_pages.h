// How the in-memory Windows writes wide text in an ANSI code page and reads it
// back: the conversions behind WideCharToMultiByte, MultiByteToWideChar and
// every ANSI form of an interface that hands over a path.
//
// A few real code pages are modelled by the characters the tests use: 1252
// (Western), 1251 (Cyrillic), 932 (Japanese, double-byte) and 65001 (UTF-8).
// Like Windows, the ANSI interfaces write a character a code page lacks in a
// "best-fit" form (a look-alike, such as c for č) or as '?'. Bytes the model
// has no character for (any byte of another code page, or a double-byte
// character outside the table) read as a private value above the Unicode
// range and are written back as the same bytes, so that any byte string the
// tests give as an ANSI path reads back exactly, as the ANSI path of a real
// file does. Wide text is UTF-16 as on Windows: a surrogate pair is one
// character (two units, one '?' in a code page that lacks it).
#pragma once

#include "platform/windows_types.h"

#include <set>
#include <string>

struct CodePageModel {
    UINT codePage;
    std::set<unsigned char> leadBytes;  // of a double-byte code page
};

struct AnsiText {
    std::string bytes;
    bool usedDefault = false;  // a character had no form, not even a best-fit one
    bool exact = true;         // every character was written as itself
};

// `wide` (no terminator needed) in the code page: with `bestFit` as the ANSI
// interfaces write it, else as WideCharToMultiByte with WC_NO_BEST_FIT_CHARS.
// A character without any form is written as `defaultChar` (U+FFFD in UTF-8).
AnsiText WriteInCodePage(const CodePageModel& page, const std::wstring& wide, bool bestFit,
                         const std::string& defaultChar = "?");

// `bytes` read in the code page.
std::wstring ReadInCodePage(const CodePageModel& page, const std::string& bytes);

// The model of a code page by its number, with the lead bytes Windows
// reports for the double-byte ones the tests use.
CodePageModel ModelOf(UINT codePage);

// WideCharToMultiByte and MultiByteToWideChar as Windows answers them, for
// both in-memory Windows (the launcher's and the console's): the count, or 0
// with `error` set to what GetLastError would then say. They honour the flags
// as Windows does: WC_NO_BEST_FIT_CHARS and the used-default question (which
// UTF-8 refuses with ERROR_INVALID_PARAMETER, as it refuses a default
// character), MB_ERR_INVALID_CHARS (bytes without a character fail with
// ERROR_NO_UNICODE_TRANSLATION), and flags a code page does not take
// (ERROR_INVALID_FLAGS). `unwritable` lists texts the code page is to fail
// to write exactly although the model has their characters (their last
// character comes out as the default).
int ConvertToBytes(const CodePageModel& page, DWORD flags, LPCWSTR wide, int count, LPSTR bytes, int capacity,
                   LPCSTR defaultChar, LPBOOL usedDefault, DWORD& error, const std::set<std::wstring>& unwritable = {});
int ConvertToWide(const CodePageModel& page, DWORD flags, LPCSTR bytes, int count, LPWSTR wide, int capacity,
                  DWORD& error);

// `wide` as the code page writes it, with `unwritable` applied as above.
AnsiText WriteModelled(const CodePageModel& page, const std::wstring& wide, bool bestFit,
                       const std::set<std::wstring>& unwritable, const std::string& defaultChar = "?");

// UTF-8 of wide text, for readable call subjects, and back.
std::string Utf8Of(const std::wstring& wide);
std::wstring WideOfUtf8(const std::string& utf8);
