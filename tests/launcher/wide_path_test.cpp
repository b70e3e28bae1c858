#include "launcher/wide_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A buffer full of a unit no call writes, so that what was not written shows.
template <std::size_t N>
void Spoil(WCHAR (&buffer)[N])
{
    for (WCHAR& unit : buffer) {
        unit = L'#';
    }
}

TEST(AppendWide, AppendsWithItsTerminatorOrLeavesTheBufferAsItWas)
{
    WCHAR buffer[8];
    Spoil(buffer);
    buffer[0] = L'a';
    buffer[1] = 0;
    EXPECT_TRUE(AppendWide(buffer, 8, L"bcdefg"));  // 7 units and the terminator: exactly full
    EXPECT_EQ(std::wstring(L"abcdefg"), buffer);
    EXPECT_FALSE(AppendWide(buffer, 8, L"h"));
    EXPECT_EQ(std::wstring(L"abcdefg"), buffer);
    buffer[1] = 0;
    buffer[2] = L'#';
    EXPECT_TRUE(AppendWide(buffer, 8, L""));
    EXPECT_EQ(std::wstring(L"a"), buffer);
}

TEST(WideFolderOf, KeepsThePathUpToAndWithItsLastSeparator)
{
    struct Case {
        const WCHAR* path;
        const WCHAR* folder;
    };
    const Case cases[] = {
        {L"D:\\\u010D\\launcher.exe", L"D:\\\u010D\\"},
        {L"D:\\a\\b/launcher.exe", L"D:\\a\\b/"},
        {L"\\\\server\\share\\launcher.exe", L"\\\\server\\share\\"},
        {L"\\launcher.exe", L"\\"},
        {L"D:launcher.exe", L""},
        {L"l", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        WidePathBuffer folder;
        Spoil(folder);
        WideFolderOf(c.path, folder);
        EXPECT_EQ(std::wstring(c.folder), folder) << std::wstring(c.path).size();
    }
}

TEST(WidenAscii, WidensByteForByteAndCutsToTheCapacity)
{
    WCHAR target[6];
    Spoil(target);
    WidenAscii("-param {D:\\}", target, 6);
    EXPECT_EQ(std::wstring(L"-para"), target);
    Spoil(target);
    WidenAscii("{D:\\}", target, 6);
    EXPECT_EQ(std::wstring(L"{D:\\}"), target);
    Spoil(target);
    WidenAscii("", target, 6);
    EXPECT_EQ(std::wstring(), target);
    Spoil(target);
    WidenAscii("abc", target, 1);
    EXPECT_EQ(std::wstring(), target);
}

}  // namespace
