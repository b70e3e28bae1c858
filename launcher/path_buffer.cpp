#include "launcher/path_buffer.h"

#include <cstring>

std::size_t BoundedLength(const char* text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') {
        ++length;
    }
    return length;
}

bool AppendString(char* buffer, std::size_t capacity, const char* text)
{
    const std::size_t used = BoundedLength(buffer, capacity);
    const std::size_t added = BoundedLength(text, capacity);
    if (used + added + 1 > capacity) {
        return false;
    }
    std::memcpy(buffer + used, text, added);
    buffer[used + added] = '\0';
    return true;
}
