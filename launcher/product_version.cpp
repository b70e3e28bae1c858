#include "launcher/product_version.h"

#include <cstdint>

namespace {

// VerQueryValueA hands back a pointer and a length taken from the resource
// itself; a damaged or crafted resource can make either stray. The record is
// only read when all of it lies inside the block.
bool RecordLiesInBlock(const void* block, DWORD blockSize, const void* record, UINT length)
{
    if (length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    return at >= start && at - start <= blockSize && blockSize - (at - start) >= sizeof(VS_FIXEDFILEINFO);
}

// Reads the version information of `path` into `block` and copies the product
// version out of its root record.
int ReadIntoBlock(const WindowsServices& os, const char* path, void* block, DWORD blockSize, ProductVersion& version)
{
    if (os.GetFileVersionInfoA(path, 0, blockSize, block) == 0) {
        return -1;
    }
    void* record = nullptr;
    UINT length = 0;
    if (os.VerQueryValueA(block, "\\", &record, &length) == 0 || !RecordLiesInBlock(block, blockSize, record, length)) {
        return -1;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(record);
    version.major = static_cast<WORD>(fixed->dwProductVersionMS >> 16);
    version.minor = static_cast<WORD>(fixed->dwProductVersionMS & 0xFFFF);
    version.build = static_cast<WORD>(fixed->dwProductVersionLS >> 16);
    version.revision = static_cast<WORD>(fixed->dwProductVersionLS & 0xFFFF);
    return 0;
}

}  // namespace

int ReadProductVersion(const WindowsServices& os, const char* path, ProductVersion& version)
{
    if (path == nullptr || path[0] == '\0') {
        return -1;
    }
    DWORD unusedHandle = 0;
    const DWORD blockSize = os.GetFileVersionInfoSizeA(path, &unusedHandle);
    if (blockSize == 0) {
        return -1;
    }
    const HANDLE heap = os.GetProcessHeap();
    void* block = heap != nullptr ? os.HeapAlloc(heap, 0, blockSize) : nullptr;
    if (block == nullptr) {
        return -1;
    }
    const int result = ReadIntoBlock(os, path, block, blockSize, version);
    os.HeapFree(heap, 0, block);
    return result;
}

bool IsAcceptedProductVersion(const ProductVersion& version)
{
    constexpr WORD kRequiredBuild = 24;
    if (version.major == 0) {
        return false;
    }
    if (version.major == 1) {
        return version.minor == 5 && version.build == kRequiredBuild && version.revision >= 504;
    }
    return version.build == kRequiredBuild;
}
