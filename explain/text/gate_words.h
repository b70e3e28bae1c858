// What would make a version pass a gate that rejects it, read off the gate's
// own rows (launcher/version_rule.h): each number that alone could, with the
// values the rows would take there, and an example from a row that needs
// more than one number changed:
//
//     "with build 24, or as e.g. 1.5.24.504"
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
void PutWhatWouldPass(const TextSink& out, const GateWords& words, const DWORD* version);
