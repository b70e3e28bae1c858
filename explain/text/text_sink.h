// Where an explanation is written: a plain callback, so that the program sends
// it to its standard output and tests collect it in memory. No formatting
// library: the one set of helpers for text, numbers, hex and raw bytes.
#pragma once

#include <cstddef>

struct TextSink {
    void (*write)(void* context, const char* bytes, std::size_t length);
    void* context;
};

// Writes `value` into `text` in decimal, or in upper-case hex with at least
// `digits` digits, and returns the number of characters; no terminator.
// `text` takes kLongestNumber characters.
constexpr std::size_t kLongestNumber = 20;
std::size_t FormatNumber(unsigned long value, char* text);
std::size_t FormatHex(unsigned long value, std::size_t digits, char* text);

void Put(const TextSink& out, const char* text);
void PutNumber(const TextSink& out, unsigned long value);
// "0x5C": a byte in hex, two upper-case digits.
void PutHexByte(const TextSink& out, unsigned value);
// Bytes as they are, except control bytes (below 0x20, and 0x7F), which are
// written as \xNN so that a stray byte in a registry value shows.
void PutEscaped(const TextSink& out, const char* bytes, std::size_t length);
// The column where the values of the explanation start, and `label` padded
// to it (with one space where it is longer).
constexpr std::size_t kValueColumn = 17;
void PutLabel(const TextSink& out, const char* label);
