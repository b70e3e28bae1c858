// Windows' answer codes that launcher-explain.exe meets, in words: the
// launcher's registry calls, the start of a program, saving the text.
#pragma once

#include "explain/text/text_sink.h"
#include "platform/windows_types.h"

// "access denied, code 5"; a code without words of its own is "error, code N".
void PutAnswer(const TextSink& out, DWORD code);
