#include "explain/text/shown_path.h"

#include "explain/text/utf8_text.h"
#include "launcher/path_buffer.h"

void ShowAnsi(const WindowsServices& os, const char* bytes, std::size_t length, char* target, std::size_t capacity)
{
    // The longest ANSI text shown is a start's command line: a path and its quotes.
    constexpr std::size_t kLongest = kPathBufferSize + 2;
    const std::size_t kept = BoundedLength(bytes, length < kLongest ? length : kLongest);
    WCHAR wide[kLongest] = {};
    const int read = kept > 0 ? os.MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(kept), wide,
                                                       static_cast<int>(sizeof wide / sizeof(WCHAR)))
                              : 0;
    // MultiByteToWideChar answers 0 when it fails, never less.
    CopyAsUtf8(target, capacity, wide, static_cast<std::size_t>(read));
}
