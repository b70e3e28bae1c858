// What would make a version pass a gate that rejects it, read off the gate's
// own rows (launcher/version_rule.h): each number that alone could, with the
// values the rows would take there, and an example from a row that needs
// more than one number changed:
//
//     "with build 24, or as e.g. 1.6.24.504"
#pragma once

#include "explain/text/text_sink.h"
#include "launcher/version_rule.h"

struct GateWords {
    const VersionGate* gate;
    const char* const* numberNames;  // "major version", ... one per number of the gate
    void (*putVersion)(const TextSink& out, const DWORD* version);
};

// The words for the launcher's two gates.
extern const GateWords kProductVersionWords;
extern const GateWords kShellLaunchWords;

void PutVersion(const TextSink& out, const GateWords& words, const DWORD* version);
// What would pass: the numbers that alone could, and examples from rows that
// need more than one changed; never an example below `version`, which would
// read as advice to go back to an older version.
void PutWhatWouldPass(const TextSink& out, const GateWords& words, const DWORD* version);

// The lowest version the gate accepts: "1.5.24.504".
void PutLowestAccepted(const TextSink& out, const GateWords& words);
// Whether `version` is below every version the gate accepts.
bool IsBelowAccepted(const GateWords& words, const DWORD* version);
