#include "launcher/product_version.h"

#include <cstdint>

namespace {

constexpr VersionRule kAcceptedProductVersions[] = {
    {{{1, false}, {5, false}, {24, false}, {504, true}}},
    {{{2, true}, {0, true}, {24, false}, {0, true}}},
};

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
// version out of its root record. Returns Outcome::None when it did, else the
// outcome that says why not.
Outcome ReadIntoBlock(const WindowsServices& os, const FilePath& path, void* block, DWORD blockSize,
                      ProductVersion& version)
{
    if (VersionInfo(os, path, blockSize, block) == 0) {
        return Outcome::VersionUnreadable;
    }
    void* record = nullptr;
    UINT length = 0;
    if (QueryRootRecord(os, path, block, &record, &length) == 0) {
        return Outcome::VersionNoRootRecord;
    }
    if (!RecordLiesInBlock(block, blockSize, record, length)) {
        return Outcome::VersionRootDamaged;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(record);
    version.major = static_cast<WORD>(fixed->dwProductVersionMS >> 16);
    version.minor = static_cast<WORD>(fixed->dwProductVersionMS & 0xFFFF);
    version.build = static_cast<WORD>(fixed->dwProductVersionLS >> 16);
    version.revision = static_cast<WORD>(fixed->dwProductVersionLS & 0xFFFF);
    return Outcome::None;
}

// ReadProductVersion, returning Outcome::None when it read the version, else
// the outcome that says why not.
Outcome ReadVersion(const WindowsServices& os, const FilePath& path, ProductVersion& version)
{
    DWORD unusedHandle = 0;
    const DWORD blockSize = VersionInfoSize(os, path, &unusedHandle);
    if (blockSize == 0) {
        return Outcome::VersionNoResource;
    }
    const HANDLE heap = os.GetProcessHeap();
    void* block = heap != nullptr ? os.HeapAlloc(heap, 0, blockSize) : nullptr;
    if (block == nullptr) {
        return Outcome::VersionNoMemory;
    }
    const Outcome read = ReadIntoBlock(os, path, block, blockSize, version);
    os.HeapFree(heap, 0, block);
    return read;
}

}  // namespace

const VersionGate kProductVersionGate = {kAcceptedProductVersions,
                                         static_cast<int>(sizeof kAcceptedProductVersions / sizeof(VersionRule)), 4};

int ReadProductVersion(const WindowsServices& os, const FilePath& path, ProductVersion& version, Outcome* failure)
{
    const Outcome read = ReadVersion(os, path, version);
    if (read == Outcome::None) {
        return 0;
    }
    if (failure != nullptr) {
        *failure = read;
    }
    return -1;
}

void ProductVersionNumbers(const ProductVersion& version, DWORD* numbers)
{
    numbers[0] = version.major;
    numbers[1] = version.minor;
    numbers[2] = version.build;
    numbers[3] = version.revision;
}

bool IsAcceptedProductVersion(const ProductVersion& version)
{
    DWORD numbers[kMostVersionNumbers];
    ProductVersionNumbers(version, numbers);
    return GateAccepts(kProductVersionGate, numbers);
}
