#include "explain/output/code_page_text.h"

#include <climits>

namespace {

constexpr std::size_t kMostUnits = INT_MAX;

std::size_t Written(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

std::size_t AnsiToWide(const ConsoleServices& console, const char* ansi, std::size_t length, WCHAR* wide,
                       std::size_t capacity)
{
    if (length == 0 || length > kMostUnits || capacity > kMostUnits) {
        return 0;
    }
    return Written(
        console.MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), wide, static_cast<int>(capacity)));
}

std::size_t WideToUtf8(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* utf8,
                       std::size_t capacity)
{
    if (units == 0 || units > kMostUnits || capacity > kMostUnits) {
        return 0;
    }
    return Written(console.WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), utf8,
                                               static_cast<int>(capacity), nullptr, nullptr));
}

std::size_t WideToAnsi(const ConsoleServices& console, const WCHAR* wide, std::size_t units, char* ansi,
                       std::size_t capacity)
{
    if (units == 0 || units > kMostUnits || capacity > kMostUnits) {
        return 0;
    }
    // No flags: the best-fit form, which is what Windows' ANSI interfaces give.
    return Written(console.WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(units), ansi,
                                               static_cast<int>(capacity), nullptr, nullptr));
}
