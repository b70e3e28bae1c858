#include "launcher/exact_path.h"

namespace {

bool SameWide(const WCHAR* a, const WCHAR* b)
{
    std::size_t i = 0;
    while (a[i] != 0 && a[i] == b[i]) {
        ++i;
    }
    return a[i] == b[i];
}

}  // namespace

bool ToExactAnsi(const WindowsServices& os, const WCHAR* wide, PathBuffer& target)
{
    // No best-fit flags are passed (UTF-8 as the ANSI code page refuses them):
    // whether the bytes read back as the same path is what decides, in every
    // code page.
    const int written =
        os.WideCharToMultiByte(CP_ACP, 0, wide, -1, target, static_cast<int>(sizeof target), nullptr, nullptr);
    if (written <= 0 || written > static_cast<int>(sizeof target) || target[written - 1] != '\0') {
        target[0] = '\0';
        return false;
    }
    WidePathBuffer readBack = {};
    const int read = os.MultiByteToWideChar(CP_ACP, 0, target, -1, readBack, static_cast<int>(kPathBufferSize));
    if (read <= 0 || read > static_cast<int>(kPathBufferSize) || !SameWide(readBack, wide)) {
        target[0] = '\0';
        return false;
    }
    return true;
}

PathForm ExactAnsiPath(const WindowsServices& os, const WCHAR* wide, PathBuffer& target)
{
    if (ToExactAnsi(os, wide, target)) {
        return PathForm::Exact;
    }
    WidePathBuffer shortPath = {};
    const DWORD length = os.GetShortPathNameW(wide, shortPath, static_cast<DWORD>(kPathBufferSize));
    // 0 when it failed; the size it needs when it did not fit. On a volume
    // without short names Windows answers the path itself, which is no other form.
    if (length == 0 || length >= kPathBufferSize || shortPath[length] != 0 || SameWide(shortPath, wide)) {
        return PathForm::Wide;
    }
    return ToExactAnsi(os, shortPath, target) ? PathForm::ShortPath : PathForm::Wide;
}
