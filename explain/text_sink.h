// Where an explanation is written: a plain callback, so that the program sends
// it to its standard output and tests collect it in memory. No formatting
// library: a few helpers for text, numbers and raw bytes.
#pragma once

#include <cstddef>

struct TextSink {
    void (*write)(void* context, const char* bytes, std::size_t length);
    void* context;
};

void Put(const TextSink& out, const char* text);
void PutNumber(const TextSink& out, unsigned long value);
// Bytes as they are, except control bytes (below 0x20, and 0x7F), which are
// written as \xNN so that a stray byte in a registry value shows.
void PutEscaped(const TextSink& out, const char* bytes, std::size_t length);
// `label` padded to the column where the values of the explanation start.
void PutLabel(const TextSink& out, const char* label);
