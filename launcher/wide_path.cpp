#include "launcher/wide_path.h"

std::size_t WideLength(const WCHAR* text)
{
    std::size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

bool AppendWide(WCHAR* buffer, std::size_t capacity, const WCHAR* text)
{
    const std::size_t at = WideLength(buffer);
    const std::size_t length = WideLength(text);
    if (at + length + 1 > capacity) {
        return false;
    }
    for (std::size_t i = 0; i <= length; ++i) {
        buffer[at + i] = text[i];
    }
    return true;
}

void WideFolderOf(const WCHAR* path, WidePathBuffer& folder)
{
    std::size_t end = 0;
    for (std::size_t i = 0; path[i] != 0 && i < kPathBufferSize; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') {
            end = i + 1;
        }
    }
    for (std::size_t i = 0; i < end; ++i) {
        folder[i] = path[i];
    }
    folder[end] = 0;
}

void WidenAscii(const char* text, WCHAR* target, std::size_t capacity)
{
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < capacity; ++i) {
        target[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    }
    target[i] = 0;
}
