#include "explain/run/module_path.h"

#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BesideCase {
    std::wstring ownPath;
    std::wstring launcher;
};

TEST(LauncherBeside, TakesTheFolderOfThisProgram)
{
    const BesideCase cases[] = {
        {L"D:\\launcher-explain.exe", L"D:\\launcher.exe"},
        {L"C:\\Support Tools\\x\\launcher-explain.exe", L"C:\\Support Tools\\x\\launcher.exe"},
        {L"E:/disc/sub\\explain.exe", L"E:/disc/sub\\launcher.exe"},
        {L"explain.exe", L"launcher.exe"},
        {L"\\explain.exe", L"\\launcher.exe"},
        // As Windows holds them, names need no stepping by code page.
        {L"D:\\dir\\ソx.exe", L"D:\\dir\\launcher.exe"},
        {L"D:\\Účty\\ソ\\explain.exe", L"D:\\Účty\\ソ\\launcher.exe"},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(Utf8Of(c.ownPath));
        WCHAR target[300] = L"x";
        ASSERT_TRUE(LauncherBeside(c.ownPath.c_str(), target, sizeof target / sizeof target[0]));
        EXPECT_EQ(c.launcher, target);
    }
}

TEST(LauncherBeside, RefusesWhatDoesNotFit)
{
    WCHAR target[18] = L"x";
    EXPECT_TRUE(LauncherBeside(L"C:\\a\\e.exe", target, 18));  // 17 characters and the terminator
    EXPECT_EQ(std::wstring(L"C:\\a\\launcher.exe"), target);
    EXPECT_FALSE(LauncherBeside(L"C:\\ab\\e.exe", target, 18));
    EXPECT_EQ(std::wstring(), target);
}

TEST(AnswerModulePathWith, AnswersAsWindows7AndLaterDo)
{
    const std::wstring longest(259, L'p');
    const std::wstring tooLong(300, L'p');
    FakeWindows windows;
    WindowsServices os = windows.Services();
    for (const std::wstring& path : {std::wstring(L"D:\\launcher.exe"), longest, tooLong}) {
        AnswerModulePathWith(os, path.c_str());
        const std::size_t kept = path.size() < 260 ? path.size() : 259;
        char ansi[260];
        EXPECT_EQ(path.size() < 260 ? path.size() : 260u, os.GetModuleFileNameA(nullptr, ansi, sizeof ansi));
        EXPECT_EQ(std::string(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(kept)), std::string(ansi));
        WCHAR wide[260];
        EXPECT_EQ(path.size() < 260 ? path.size() : 260u, os.GetModuleFileNameW(nullptr, wide, 260));
        EXPECT_EQ(path.substr(0, kept), std::wstring(wide));
    }
}

// The ANSI interface gives a path the code page cannot write in its best-fit
// form, as Windows does; the wide one gives it as it is.
TEST(AnswerModulePathWith, GivesTheAnsiFormAsWindowsWritesIt)
{
    FakeWindows windows;
    WindowsServices os = windows.Services();
    const std::wstring path = L"D:\\Účty\\launcher.exe";
    AnswerModulePathWith(os, path.c_str());
    char ansi[260];
    os.GetModuleFileNameA(nullptr, ansi, sizeof ansi);
    EXPECT_EQ(windows.BestFitAnsi(path), std::string(ansi));
    EXPECT_EQ(
        "D:\\\xDA"
        "cty\\launcher.exe",
        std::string(ansi));
    WCHAR wide[260];
    os.GetModuleFileNameW(nullptr, wide, 260);
    EXPECT_EQ(path, std::wstring(wide));
}

}  // namespace

namespace {

// Both forms answer a buffer of any size as Windows 7 and later do: the path
// and its terminator when they fit, with the count of characters; else as
// much as fits with a terminator, and the buffer's size; nothing at all for
// a buffer of none.
TEST(AnswerModulePathWith, AnswersBuffersOfEverySize)
{
    struct Case {
        std::wstring path;
        DWORD size;
        DWORD count;
        std::string kept;
    };
    const Case cases[] = {
        {L"D:\\a.exe", 0, 0, "#"},
        {L"D:\\a.exe", 1, 1, ""},
        {L"D:\\a.exe", 8, 8, "D:\\a.ex"},
        {L"D:\\a.exe", 9, 8, "D:\\a.exe"},
        {std::wstring(260, L'p'), 260, 260, std::string(259, 'p')},
        {std::wstring(260, L'p'), 261, 260, std::string(260, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.path.size()) + " characters into " + std::to_string(c.size));
        FakeWindows windows;
        WindowsServices os = windows.Services();
        AnswerModulePathWith(os, c.path.c_str());
        std::string ansi(c.size + 1, '#');
        EXPECT_EQ(c.count, os.GetModuleFileNameA(nullptr, ansi.data(), c.size));
        EXPECT_EQ(c.kept, std::string(ansi.c_str()));
        std::wstring wide(c.size + 1, L'#');
        EXPECT_EQ(c.count, os.GetModuleFileNameW(nullptr, wide.data(), c.size));
        EXPECT_EQ(std::wstring(c.kept.begin(), c.kept.end()), std::wstring(wide.c_str()));
    }
}

}  // namespace
