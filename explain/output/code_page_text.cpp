#include "explain/output/code_page_text.h"

namespace {

// What the conversion wrote; Windows answers 0 for text it cannot convert or
// that does not fit, and for empty text.
std::size_t Written(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

// The texts converted here are a line of the explanation (kLongestLine bytes)
// or a name Windows takes (32767 units): both counts fit an int.

std::size_t AnsiToWide(const ConsoleServices& console, const char* ansi, std::size_t length, WCHAR* wide,
                       std::size_t capacity)
{
    return Written(
        console.MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), wide, static_cast<int>(capacity)));
}

std::size_t WideToUtf8(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* utf8,
                       std::size_t capacity)
{
    return Written(console.WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), utf8,
                                               static_cast<int>(capacity), nullptr, nullptr));
}

std::size_t WideToAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* ansi,
                       std::size_t capacity)
{
    // No flags: the best-fit form, which is what Windows' ANSI interfaces give.
    return Written(console.WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(units), ansi,
                                               static_cast<int>(capacity), nullptr, nullptr));
}
