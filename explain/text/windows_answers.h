// Windows' answer codes that launcher-explain.exe meets, in words: the
// launcher's registry calls, the start of a program, saving the text.
#pragma once

#include "explain/text/text_sink.h"
#include "platform/windows_types.h"

// "access denied, code 5"; a code without words of its own is "error, code N".
void PutAnswer(const TextSink& out, DWORD code);

// An HRESULT, as the shell answers: one that carries a Windows code as that
// code's words; S_FALSE from a folder query as "the folder does not exist";
// any other as "error, code 0x80004005".
void PutResult(const TextSink& out, HRESULT result);
