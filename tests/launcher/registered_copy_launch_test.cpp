#include "launcher/registered_copy_launch.h"

#include "tests/support/expect_start.h"
#include "tests/support/expect_tidy.h"
#include "tests/support/fake_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr char kApp[] = "C:\\Program Files\\Pictavera\\Pictavera.exe";
constexpr char kOtherApp[] = "C:\\Pictavera 2\\Pictavera.exe";
// Under code page 1252 the č has only the look-alike c.
const std::wstring kNotInCodePage = L"C:\\Účty\\app.exe";
const std::string kParameters = kCommandHead + "D:\\}";

bool Scan(FakeWindows& windows, const std::string& commandParameters = kParameters)
{
    LaunchContext context = {};
    std::memcpy(context.commandParameters, commandParameters.c_str(), commandParameters.size() + 1);
    return TryLaunchRegisteredCopy(windows.Services(), context);
}

bool WasOpened(const FakeWindows& windows, const std::string& entryName)
{
    return std::count(windows.openedKeyNames.begin(), windows.openedKeyNames.end(), entryName) > 0;
}

TEST(TryLaunchRegisteredCopy, NoApplicationKeyStartsNothing)
{
    FakeWindows windows;
    windows.Key("SOFTWARE\\Velmora");  // the maker, but not the application
    EXPECT_FALSE(Scan(windows));
    EXPECT_TRUE(windows.starts.empty());
    ExpectTidy(windows);
}

TEST(TryLaunchRegisteredCopy, ApplicationKeyWithoutEntriesStartsNothing)
{
    FakeWindows windows;
    windows.Key(kApplicationKeyPath).values["AppName"] = {REG_SZ, std::string(kApp) + '\0'};  // ignored: not an entry
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    EXPECT_FALSE(Scan(windows));
    EXPECT_TRUE(windows.starts.empty());
    EXPECT_EQ(1, std::count(windows.calls.begin(), windows.calls.end(), "RegEnumKeyExA"));
    ExpectTidy(windows);
}

TEST(TryLaunchRegisteredCopy, StartsAQualifyingCopyThroughTheShell)
{
    struct Case {
        std::string entryName;
        std::string appName;
    };
    // A name or path of one character is as good as a longer one.
    for (const Case& c : {Case{"{A}", kApp}, Case{"A", "B"}}) {
        FakeWindows windows;
        windows.AddInstallEntry(c.entryName, c.appName);
        windows.AddExecutable(c.appName, PackVersion(2, 0, 24, 0));
        EXPECT_TRUE(Scan(windows)) << c.entryName;
        ExpectShellStart(windows, c.appName, kParameters, nullptr);
        ExpectTidy(windows);
    }
}

TEST(TryLaunchRegisteredCopy, PassesTheCommandStringUnchangedEvenWhenEmpty)
{
    FakeWindows windows;
    windows.AddInstallEntry("{A}", kApp);
    windows.AddExecutable(kApp, PackVersion(1, 5, 24, 504));
    EXPECT_TRUE(Scan(windows, ""));
    ExpectShellStart(windows, kApp, "", nullptr);
}

TEST(TryLaunchRegisteredCopy, FirstQualifyingEntryWinsAndLaterOnesAreNeverOpened)
{
    FakeWindows windows;
    windows.AddInstallEntry("first", kApp);
    windows.AddInstallEntry("second", kOtherApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    windows.AddExecutable(kOtherApp, PackVersion(9, 0, 24, 0));  // higher, but later
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, kApp, kParameters, nullptr);
    EXPECT_FALSE(WasOpened(windows, "second"));
    ExpectTidy(windows);
}

// A copy the shell refuses to start (a program for another processor, a file
// a policy blocks) is passed over like one that does not qualify: the scan
// goes on. Where the user declined the consent the shell asked for it, the
// scan ends there and nothing more is started.
TEST(TryLaunchRegisteredCopy, CopyTheShellRefusesIsPassedOverOneTheUserDeclinedEndsTheScan)
{
    {
        FakeWindows windows;
        windows.AddInstallEntry("first", kApp);
        windows.AddInstallEntry("second", kOtherApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0)).runs = false;
        windows.AddExecutable(kOtherApp, PackVersion(2, 0, 24, 0));
        EXPECT_TRUE(Scan(windows));
        ASSERT_EQ(2u, windows.starts.size());
        EXPECT_EQ(kApp, windows.starts[0].file);
        EXPECT_EQ(kOtherApp, windows.starts[1].file);
        ExpectTidy(windows);
    }
    {
        FakeWindows windows;
        windows.AddInstallEntry("first", kApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        windows.shellExecuteResult = 2;  // the shell could not find the file
        EXPECT_FALSE(Scan(windows));
        EXPECT_EQ(1u, windows.starts.size());
        ExpectTidy(windows);
    }
    {
        FakeWindows windows;
        windows.AddInstallEntry("first", kApp);
        windows.AddInstallEntry("second", kOtherApp);
        windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
        windows.AddExecutable(kOtherApp, PackVersion(2, 0, 24, 0));
        windows.shellExecuteResult = 5;  // SE_ERR_ACCESSDENIED
        windows.shellRefusal = ERROR_CANCELLED;
        EXPECT_TRUE(Scan(windows));
        EXPECT_EQ(1u, windows.starts.size());
        EXPECT_FALSE(WasOpened(windows, "second"));
        ExpectTidy(windows);
    }
}

// Entries that are passed over, each followed by one that starts, and what
// the launcher tells of them: tests/explain/outcome_cases_test.cpp, the one
// table of situations for the launcher and its explanation.

TEST(TryLaunchRegisteredCopy, EntryWithEmptyNameIsNotOpened)
{
    FakeWindows windows;
    windows.AddInstallEntry("", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    EXPECT_FALSE(Scan(windows));
    EXPECT_FALSE(WasOpened(windows, ""));
    ExpectTidy(windows);
}

TEST(TryLaunchRegisteredCopy, EnumerationErrorEndsTheScan)
{
    FakeWindows windows;
    windows.AddInstallEntry("missing", "C:\\nowhere.exe");
    windows.AddInstallEntry("unreachable", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    windows.Key(kApplicationKeyPath).enumerationFailsAt = 1;
    EXPECT_FALSE(Scan(windows));
    EXPECT_TRUE(windows.starts.empty());
    ExpectTidy(windows);
}

TEST(TryLaunchRegisteredCopy, AppNameWithoutTerminatorEndsWhereItsDataEnds)
{
    for (const DWORD type : {REG_SZ, REG_BINARY}) {
        for (std::size_t length : {std::string(kApp).size(), std::size_t{259}}) {
            FakeWindows windows;
            std::string path = kApp;
            path.resize(length, 'p');
            FakeKey& entry = windows.AddInstallEntry("{A}", "");
            entry.values["AppName"] = {type, path};  // no terminator stored
            windows.AddExecutable(path, PackVersion(2, 0, 24, 0));
            EXPECT_TRUE(Scan(windows)) << "length " << length;
            ExpectShellStart(windows, path, kParameters, nullptr);
        }
    }
}

// A string value stored with an odd number of bytes ends in half a character;
// Windows hands it over with a terminator right after that byte, which makes
// the half a character of its own. It is no part of the path.
TEST(TryLaunchRegisteredCopy, AppNameEndsBeforeTheHalfCharacterOfAnOddByteCount)
{
    FakeWindows windows;
    const std::string path = kApp;
    FakeValue value = {REG_SZ, "", std::wstring(path.begin(), path.end())};  // no terminator stored
    value.wideTail = "x";
    windows.AddInstallEntry("{A}", "").values["AppName"] = value;
    windows.AddExecutable(path, PackVersion(2, 0, 24, 0));
    windows.AddExecutable(path + "x", PackVersion(2, 0, 24, 0));
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, path, kParameters, nullptr);
    ExpectTidy(windows);
}

TEST(TryLaunchRegisteredCopy, AppNameOf259BytesAndTerminatorFillsTheBuffer)
{
    FakeWindows windows;
    const std::string path = "C:\\" + std::string(252, 'p') + ".exe";
    ASSERT_EQ(259u, path.size());
    windows.AddInstallEntry("{A}", path);  // stored with its terminator: 260 bytes
    windows.AddExecutable(path, PackVersion(2, 0, 24, 0));
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, path, kParameters, nullptr);
}

// The bound on the value is the ANSI one: a string whose ANSI form does not
// fit is passed over, even where its wide form and a short path would.
TEST(TryLaunchRegisteredCopy, AppNameTooLongInTheCodePageIsPassedOverWhateverItsOtherForms)
{
    FakeWindows windows;
    windows.ansiCodePage = 932;
    const std::wstring path = L"C:\\" + std::wstring(200, L'ソ') + L".exe";  // 207 characters, 407 bytes
    windows.AddInstallEntryWide("{A}", path);
    windows.shortPaths[path] = L"C:\\SOSOSO~1.EXE";
    windows.AddExecutable("C:\\SOSOSO~1.EXE", PackVersion(2, 0, 24, 0));
    windows.AddInstallEntry("next", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, kApp, kParameters, nullptr);
}

// A string that fills the buffer exactly is written exactly like any other.
TEST(TryLaunchRegisteredCopy, AppNameOf259BytesTheCodePageCannotWriteStartsThroughItsShortPath)
{
    FakeWindows windows;
    const std::wstring path = L"C:\\Účty\\" + std::wstring(247, L'p') + L".exe";
    ASSERT_EQ(259u, windows.BestFitAnsi(path).size());
    windows.AddInstallEntryWide("{A}", path);
    windows.AddExecutable(windows.BestFitAnsi(path), PackVersion(2, 0, 24, 0));  // the look-alike
    windows.shortPaths[path] = L"C:\\UCTY~1\\PPPPPP~1.EXE";
    windows.AddExecutable("C:\\UCTY~1\\PPPPPP~1.EXE", PackVersion(2, 0, 24, 0));
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, "C:\\UCTY~1\\PPPPPP~1.EXE", kParameters, nullptr);
}

TEST(TryLaunchRegisteredCopy, EnvironmentReferenceIsUsedLiterally)
{
    FakeWindows windows;
    const std::string literal = "%ProgramFiles%\\Pictavera\\Pictavera.exe";
    windows.AddInstallEntry("{A}", literal).values["AppName"].type = REG_EXPAND_SZ;
    windows.AddExecutable(literal, PackVersion(2, 0, 24, 0));
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, literal, kParameters, nullptr);
}

TEST(TryLaunchRegisteredCopy, ReadsTheViewA32BitProgramSees)
{
    FakeWindows windows;
    // The 64-bit view holds an entry a 32-bit launcher could never see.
    FakeKey& app64 = windows.Key(kApplicationKeyPath, false);
    app64.subkeys.push_back({"{64}", FakeKey{}});
    app64.subkeys.back().second.values["AppName"] = {REG_SZ, std::string(kOtherApp) + '\0'};
    windows.AddExecutable(kOtherApp, PackVersion(2, 0, 24, 0));
    windows.AddInstallEntry("{32}", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));

    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, kApp, kParameters, nullptr);
    for (REGSAM access : windows.keyOpenAccess) {
        EXPECT_EQ(KEY_READ, access & ~KEY_WOW64_32KEY);
    }
}

// Only a string value is converted for the ANSI query, and only then can it be
// a look-alike of the real path; a value of another type is used as stored.
TEST(TryLaunchRegisteredCopy, WritesStringValuesExactlyAndUsesOthersAsStored)
{
    struct Case {
        const char* what;
        DWORD type;
        std::wstring held;  // as Windows holds a string value
        std::string stored;
        std::string started;  // empty: nothing
    };
    const std::wstring real = L"C:\\Účty\\Pictavera.exe";
    const std::string shortPath = "C:\\UCTY~1\\PICTAV~1.EXE";
    const Case cases[] = {
        {"string with a short path", REG_SZ, real + L'\0', "", shortPath},
        {"string with references", REG_EXPAND_SZ, real + L'\0', "", shortPath},
        {"first string of several", REG_MULTI_SZ, real + L'\0' + L"D:\\x.exe" + L'\0' + L'\0', "", shortPath},
        {"exact string", REG_SZ, L"C:\\Übersicht\\Pictavera.exe", "",
         "C:\\\xDC"
         "bersicht\\Pictavera.exe"},
        // Bytes that read as a name with ü: used as they are, with no other form asked for.
        {"binary", REG_BINARY, L"", std::string("C:\\\xFC\\Pictavera.exe") + '\0', "C:\\\xFC\\Pictavera.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindows windows;
        windows.AddInstallEntry("{A}", "").values["AppName"] = {c.type, c.stored, c.held};
        windows.shortPaths[real] = L"C:\\UCTY~1\\PICTAV~1.EXE";
        windows.AddExecutable(c.started, PackVersion(2, 0, 24, 0));
        windows.AddExecutable(windows.BestFitAnsi(real), PackVersion(2, 0, 24, 0));  // the look-alike
        EXPECT_TRUE(Scan(windows));
        ExpectShellStart(windows, c.started, kParameters, nullptr);
        const bool wideAsked = std::count(windows.calls.begin(), windows.calls.end(), "RegQueryValueExW") != 0;
        EXPECT_EQ(c.type != REG_BINARY, wideAsked);
        ExpectTidy(windows);
    }
}

TEST(TryLaunchRegisteredCopy, StringThatCannotBeReadAsWindowsHoldsItIsPassedOver)
{
    FakeWindows windows;
    windows.AddInstallEntry("1", kApp);
    windows.AddExecutable(kApp, PackVersion(2, 0, 24, 0));
    windows.AddInstallEntry("2", kOtherApp);
    windows.AddExecutable(kOtherApp, PackVersion(1, 5, 24, 504));
    windows.failingService = "RegQueryValueExW";
    EXPECT_TRUE(Scan(windows));
    ExpectShellStart(windows, kOtherApp, kParameters, nullptr);
    ExpectTidy(windows);
}

TEST(IsExistingFile, FilesYesFoldersAndMissingNo)
{
    FakeWindows windows;
    windows.files["C:\\file"].attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    windows.files["C:\\normal"].attributes = FILE_ATTRIBUTE_NORMAL;
    windows.files["C:\\folder"].attributes = FILE_ATTRIBUTE_DIRECTORY;
    windows.files["C:\\hidden folder"].attributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
    const WindowsServices os = windows.Services();
    EXPECT_EQ(1, IsExistingFile(os, AnsiPath("C:\\file")));
    EXPECT_EQ(1, IsExistingFile(os, AnsiPath("C:\\normal")));
    EXPECT_EQ(0, IsExistingFile(os, AnsiPath("C:\\folder")));
    EXPECT_EQ(0, IsExistingFile(os, AnsiPath("C:\\hidden folder")));
    EXPECT_EQ(0, IsExistingFile(os, AnsiPath("C:\\missing")));
    EXPECT_EQ(0, IsExistingFile(os, AnsiPath("")));
}

// The same answers for a path as Windows holds it, through the wide service.
TEST(IsExistingFile, AsksTheWideServiceForAPathAsWindowsHoldsIt)
{
    FakeWindows windows;
    windows.wideFiles[L"C:\\Účty\\file"].attributes = FILE_ATTRIBUTE_READONLY;
    windows.wideFiles[L"C:\\Účty\\folder"].attributes = FILE_ATTRIBUTE_DIRECTORY;
    windows.files["C:\\Ucty\\missing"] = FakeFile{};  // the look-alike of the missing one
    const WindowsServices os = windows.Services();
    EXPECT_EQ(1, IsExistingFile(os, WidePath(L"C:\\Účty\\file")));
    EXPECT_EQ(0, IsExistingFile(os, WidePath(L"C:\\Účty\\folder")));
    EXPECT_EQ(0, IsExistingFile(os, WidePath(L"C:\\Účty\\missing")));
    EXPECT_EQ(0, std::count(windows.calls.begin(), windows.calls.end(), "GetFileAttributesA"));
}

}  // namespace
