// Copies that never write past their target and never read past what their
// source holds: the values kept from a run may lack a terminator (a path
// that fills Windows XP's buffer, a registry value stored without one).
#pragma once

#include <cstddef>

// Copies at most `available` units of `source`, stopping at its terminator,
// and terminates `target`, cut to `capacity` units with the terminator.
template <typename Unit>
void CopyBounded(Unit* target, std::size_t capacity, const Unit* source, std::size_t available)
{
    std::size_t length = 0;
    if (source != nullptr) {
        while (length + 1 < capacity && length < available && source[length] != 0) {
            target[length] = source[length];
            ++length;
        }
    }
    target[length] = 0;
}

// The same for a zero-terminated `source`, or none.
template <typename Unit>
void CopyText(Unit* target, std::size_t capacity, const Unit* source)
{
    CopyBounded(target, capacity, source, capacity);
}
