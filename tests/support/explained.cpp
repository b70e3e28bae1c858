#include "tests/support/explained.h"

#include "explain/run/explain_run.h"
#include "explain/text/explanation.h"
#include "tests/support/expect_tidy.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

void Collect(void* text, const char* bytes, std::size_t length)
{
    static_cast<std::string*>(text)->append(bytes, length);
}

// The launcher's path as the launcher uses it: as Windows gives it, or its
// short path where the code page cannot write it.
std::string LauncherPathUsed(const FakeWindows& w)
{
    auto shortPath = w.shortPaths.find(w.ModulePathWide());
    if (w.Write(w.ModulePathWide(), false).exact || shortPath == w.shortPaths.end()) {
        return w.ModulePathAnsi();
    }
    return w.BestFitAnsi(shortPath->second);
}

}  // namespace

void LayOutDisc(FakeWindows& w, Disc disc)
{
    const std::string launcher = LauncherPathUsed(w);
    const std::size_t folderEnd = launcher.rfind('\\');
    const std::string folder = folderEnd == std::string::npos ? "" : launcher.substr(0, folderEnd + 1);
    if (disc != Disc::NoLauncher && !launcher.empty()) {
        w.files[launcher] = FakeFile{};
    }
    if (disc != Disc::NoInstaller) {
        w.files[folder + "Pictavera\\Setup.exe"] = FakeFile{};
    }
}

std::string Explain(FakeWindows& windows, Disc disc)
{
    LayOutDisc(windows, disc);
    auto run = std::make_unique<RunAccount>();
    EXPECT_EQ(0, ExplainRun(windows.Services(), windows.Module(), *run));
    EXPECT_TRUE(windows.starts.empty()) << "the explanation started a program";
    ExpectTidy(windows);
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
