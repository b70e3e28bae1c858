// Names the rule a version breaks by asking the launcher's own gate, not by
// restating it: each number of the version is swept on its own to find the
// values the gate would accept there, and when no single number can make the
// version acceptable, pairs of numbers are tried for an example it accepts.
#pragma once

#include "platform/windows_types.h"

constexpr int kMaxVersionFields = 4;
// The values each number is swept over: the version numbers both gates look at
// are 16-bit in practice (product versions are, Windows builds fit).
constexpr DWORD kSweptValues = 65536;

struct GateProbe {
    int fieldCount;
    DWORD fields[kMaxVersionFields];
    bool (*accepts)(const DWORD* fields);
};

// The values of one number, the others unchanged, that the gate accepts.
struct AcceptedValues {
    DWORD count;
    DWORD lowest;
    DWORD highest;
    bool contiguous;  // every value from lowest to highest is accepted
};

AcceptedValues AcceptedValuesOf(const GateProbe& probe, int field);

// A version the gate accepts that differs from the probed one in exactly two
// numbers, preferring the later numbers and the lowest values; false when none
// is found among the values tried.
bool AcceptedWithTwoChanged(const GateProbe& probe, DWORD* example);

// The launcher's two gates, as probes.
GateProbe ProductVersionProbe(WORD major, WORD minor, WORD build, WORD revision);
GateProbe ShellLaunchProbe(DWORD major, DWORD minor, DWORD build);
