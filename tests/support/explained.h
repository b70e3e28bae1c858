// Running launcher-explain's account of a run against the in-memory Windows,
// and reading lines of the text it makes.
#pragma once

#include "explain/run/run_account.h"
#include "tests/support/fake_windows.h"

#include <functional>

#include <string>
#include <vector>

// What lies on the disc beside the machine a case sets up.
enum class Disc {
    Whole,        // the launcher at its path and Pictavera\Setup.exe beside it
    NoInstaller,  // the launcher alone
    NoLauncher,   // the installer alone
};

// Puts the launcher (at the path it uses) and its installer on the disc: by
// their ANSI paths, or by their paths as Windows holds them where the launcher
// goes the wide route.
void LayOutDisc(FakeWindows& windows, Disc disc);

// The explanation of a run against `windows`, which must see no start request
// and be left tidy; `inspect`, when given, is shown the run's account.
std::string Explain(FakeWindows& windows, Disc disc = Disc::Whole,
                    const std::function<void(const RunAccount&)>& inspect = nullptr);

std::vector<std::string> Lines(const std::string& text);

// The value of the first line that starts with `label`, or "(missing)".
std::string ValueOf(const std::string& text, const std::string& label);

// `wide` as the explanation shows a path as Windows holds it: each character
// the code page cannot write exactly as \u+XXXX. Worked out here from the
// model's code page, to check the explanation's own showing against.
std::string ShownForm(const FakeWindows& windows, const std::wstring& wide);
