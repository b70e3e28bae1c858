// Running launcher-explain's account of a run against the in-memory Windows,
// and reading lines of the text it makes.
#pragma once

#include "explain/run/machine_facts.h"
#include "explain/run/recorder.h"
#include "explain/run/run_account.h"
#include "tests/support/fake_windows.h"

#include <functional>

#include <string>
#include <vector>

// The machine of every explanation these tests make: Windows 7 Service Pack 1,
// 32-bit, in English, on 2026-12-13 at 14:05, with both programs of release
// 2.0.24.5 on drive D:.
const MachineFacts& ExampleMachine();

// What the explanation's held-back starts read of a program in the in-memory
// Windows: a program for 32-bit Intel, or for the Itanium where the model says
// Windows will not run it; nothing for a file that is not there. Windows
// itself is 64-bit Intel.
ProgramReader FakePrograms();

// The explanation of a run against `windows`, which must see no start request
// and be left tidy; `inspect`, when given, is shown the run's account.
std::string Explain(FakeWindows& windows, DiscContents disc = DiscContents::Whole,
                    const std::function<void(const RunAccount&)>& inspect = nullptr);

std::vector<std::string> Lines(const std::string& text);

// The value of the first line that starts with `label`, or "(missing)".
std::string ValueOf(const std::string& text, const std::string& label);

// `wide` as the explanation shows a path as Windows holds it: each character
// the code page cannot write exactly as \u+XXXX. Worked out here from the
// model's code page, to check the explanation's own showing against.
std::string ShownForm(const FakeWindows& windows, const std::wstring& wide);
