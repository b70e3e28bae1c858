#include "tests/support/explained.h"

#include "explain/run/explain_run.h"
#include "explain/text/explanation.h"
#include "tests/support/expect_tidy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

void Collect(void* text, const char* bytes, std::size_t length)
{
    static_cast<std::string*>(text)->append(bytes, length);
}

// Whether `wide` has an ANSI form that names it: written exactly, in a path buffer.
bool HasExactAnsiForm(const FakeWindows& w, const std::wstring& wide)
{
    const AnsiText text = w.Write(wide, false);
    return text.exact && text.bytes.size() < 260;
}

// The launcher's path as the launcher uses it through the ANSI services: as
// Windows gives it, or its short path where the code page cannot write it;
// empty where neither names it and the launcher goes the wide route.
std::string LauncherPathUsed(const FakeWindows& w)
{
    const std::wstring wide = w.ModulePathWide();
    if (HasExactAnsiForm(w, wide) || wide.size() >= 260) {
        return w.ModulePathAnsi();
    }
    auto shortPath = w.shortPaths.find(wide);
    if (shortPath != w.shortPaths.end() && HasExactAnsiForm(w, shortPath->second)) {
        return w.BestFitAnsi(shortPath->second);
    }
    return "";
}

}  // namespace

void LayOutDisc(FakeWindows& w, Disc disc)
{
    const std::string launcher = LauncherPathUsed(w);
    const std::wstring wide = w.ModulePathWide();
    if (launcher.empty() && !wide.empty()) {
        // The wide route: both are known by their paths as Windows holds them.
        const std::wstring folder = wide.substr(0, wide.rfind(L'\\') + 1);
        if (disc != Disc::NoLauncher) {
            w.wideFiles[wide] = FakeFile{};
        }
        if (disc != Disc::NoInstaller) {
            w.wideFiles[folder + L"Pictavera\\Setup.exe"] = FakeFile{};
        }
        return;
    }
    const std::size_t folderEnd = launcher.rfind('\\');
    const std::string folder = folderEnd == std::string::npos ? "" : launcher.substr(0, folderEnd + 1);
    if (disc != Disc::NoLauncher && !launcher.empty()) {
        w.files[launcher] = FakeFile{};
    }
    if (disc != Disc::NoInstaller) {
        w.files[folder + "Pictavera\\Setup.exe"] = FakeFile{};
    }
}

std::string Explain(FakeWindows& windows, Disc disc, const std::function<void(const RunAccount&)>& inspect)
{
    LayOutDisc(windows, disc);
    auto run = std::make_unique<RunAccount>();
    EXPECT_EQ(0, ExplainRun(windows.Services(), windows.Module(), *run));
    EXPECT_TRUE(windows.starts.empty()) << "the explanation started a program";
    // The held-back process's handles are taken back by the recorder, never closed in Windows.
    EXPECT_EQ(0, std::count(windows.calls.begin(), windows.calls.end(), "CloseHandle"));
    ExpectTidy(windows);
    if (inspect) {
        inspect(*run);
    }
    std::string text;
    WriteExplanation(*run, TextSink{&Collect, &text});
    EXPECT_EQ('\n', text.empty() ? '\0' : text.back()) << "the last line has its line end";
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ValueOf(const std::string& text, const std::string& label)
{
    for (const std::string& line : Lines(text)) {
        if (line.rfind(label, 0) == 0) {
            return line.substr(17);
        }
    }
    return "(missing)";
}

std::string ShownForm(const FakeWindows& w, const std::wstring& wide)
{
    std::string shown;
    for (std::size_t at = 0; at < wide.size();) {
        const bool pair = at + 1 < wide.size() && wide[at] >= 0xD800 && wide[at] <= 0xDBFF && wide[at + 1] >= 0xDC00 &&
                          wide[at + 1] <= 0xDFFF;
        const std::wstring piece = wide.substr(at, pair ? 2 : 1);
        const AnsiText text = w.Write(piece, false);
        if (text.exact && w.ReadAnsi(text.bytes) == piece) {
            shown += text.bytes;
        } else {
            const unsigned long codePoint = pair ? 0x10000 + ((static_cast<unsigned long>(piece[0]) - 0xD800) << 10) +
                                                       (static_cast<unsigned long>(piece[1]) - 0xDC00)
                                                 : static_cast<unsigned long>(piece[0]);
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u+%04lX", codePoint);
            shown += escaped;
        }
        at += piece.size();
    }
    return shown;
}
