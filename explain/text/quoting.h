// The sentences of the explanation's tables quote what an outcome or a
// situation is about through marks, which these fill in:
//
//     {path}     a path or name, as the text shows it
//     {page}     the ANSI code page
//     {answer}   Windows' answer in words, with its code: "access denied, code 5"
//     {index}    an install entry's enumeration index
//     {version}  the version a gate judged: "2.0.24.0", "6.1 build 7601"
//     {accepted} what would make a rejected version pass its gate, from the gate's rows
//     {lowest}   the lowest version the gate accepts
#pragma once

#include "explain/text/gate_words.h"
#include "explain/text/text_sink.h"
#include "platform/windows_types.h"

// What a sentence may quote; what it is not about stays empty.
struct Quotes {
    UINT codePage = 0;
    const char* path = nullptr;
    // Windows' answer: the code a call answered, and for a refused start the
    // last error it left, which says why.
    DWORD code = 0;
    DWORD lastError = 0;
    DWORD index = 0;
    const DWORD* version = nullptr;
    const GateWords* gate = nullptr;
};

// `text` with its marks replaced by what they quote; a mark it has nothing
// for is left as it stands.
void PutQuoted(const TextSink& out, const char* text, const Quotes& quotes);

// Text as it stands, with any control character shown as \xNN.
void PutShown(const TextSink& out, const char* text);
