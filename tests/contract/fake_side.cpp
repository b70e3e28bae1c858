// The contract table against the in-memory Windows: prints each row's line for
// the ANSI code page given as the argument (1252 or 932), as the real side
// prints it under Wine. A row that Wine cannot show must give the line Windows
// is documented to give; the exit code is the number of rows that do not.
#include "tests/contract/contract_table.h"
#include "tests/support/fake_windows.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Ascii(const char16_t* text)
{
    std::string ascii;
    for (; *text != 0; ++text) {
        ascii += static_cast<char>(*text);
    }
    return ascii;
}

FakeFile FileOf(const DiscEntry& entry)
{
    FakeFile file;
    file.runs = !entry.foreignMachine;
    if (entry.kind == DiscEntry::Kind::Folder) {
        file.attributes = FILE_ATTRIBUTE_DIRECTORY;
        return file;
    }
    if (entry.kind == DiscEntry::Kind::Copy && entry.product[0] + entry.product[1] + entry.product[2] != 0) {
        const PackedVersion product =
            PackVersion(entry.product[0], entry.product[1], entry.product[2], entry.product[3]);
        const PackedVersion version = PackVersion(entry.file[0], entry.file[1], entry.file[2], entry.file[3]);
        file.resource = VersionResource::Valid;
        file.productVersionMS = product.ms;
        file.productVersionLS = product.ls;
        file.fileVersionMS = version.ms;
        file.fileVersionLS = version.ls;
    }
    return file;
}

// The row's situation: the disc (each file under every ANSI path the code page
// writes exactly: its own and its short one), the table's registry values,
// the program's own path.
void SetUp(FakeWindows& windows, const ContractRow& row)
{
    for (const DiscEntry& entry : Disc()) {
        const WideText path = Wide(entry.path);
        const AnsiText ansi = windows.Write(path, false);
        if (ansi.exact) {
            windows.files[ansi.bytes] = FileOf(entry);
        } else {
            // The wide services find it by the path as Windows holds it.
            windows.wideFiles[path] = FileOf(entry);
        }
        if (!ansi.exact && row.fake.noShortNames) {
            // Without a short path, such a file is known to the in-memory
            // Windows only by its look-alike, as the unit tables give it.
            windows.files[windows.BestFitAnsi(path)] = FileOf(entry);
        }
        if (entry.shortPath != nullptr && !row.fake.noShortNames) {
            windows.shortPaths[path] = Wide(entry.shortPath);
            windows.files[Ascii(entry.shortPath)] = FileOf(entry);
        }
    }
    FakeKey& key = windows.Key(kRegistryKey, true);
    for (const ContractRow& other : ContractTable()) {
        for (const RegistryValue& value : other.values) {
            const bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ;
            key.values[value.name] =
                text ? FakeValue(value.type, "", Wide(value.text)) : FakeValue(value.type, value.bytes);
        }
    }
    windows.modulePathWide = Wide(row.fake.modulePath.empty() ? std::u16string(kProbePath) : row.fake.modulePath);
    windows.cutsPathLikeWindowsXp = row.fake.cutsPathLikeWindowsXp;
}

}  // namespace

int main(int argc, char** argv)
{
    const UINT codePage = argc > 1 ? static_cast<UINT>(std::atoi(argv[1])) : 1252;
    int wrong = 0;
    for (const ContractRow& row : ContractTable()) {
        FakeWindows windows;
        windows.ansiCodePage = codePage;
        SetUp(windows, row);
        const WindowsServices os = windows.Services();
        const ProbeContext context = {os, windows.Module(), nullptr, nullptr};
        const Observation seen = row.probe(context, row);
        if (row.knownDifference != nullptr) {
            std::printf("%s | known difference: %s\n", RowLine(codePage, row, seen).c_str(), row.knownDifference);
            continue;
        }
        if (row.wineCannotShow == nullptr) {
            std::printf("%s\n", RowLine(codePage, row, seen).c_str());
            continue;
        }
        std::printf("%s | not compared with Wine: %s\n", RowLine(codePage, row, seen).c_str(), row.wineCannotShow);
        if (seen.line != Documented(codePage, row)) {
            ++wrong;
            std::printf("WRONG %u | %s | Windows is documented to answer: %s\n", codePage, row.name,
                        Documented(codePage, row).c_str());
        }
    }
    return wrong;
}
