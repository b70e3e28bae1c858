// A gate on version numbers, written as data: the rows of what it accepts.
// In a row each number is either exactly a value or at least one; a version
// passes when some row holds each of its numbers. The launcher's checks and
// launcher-explain.exe's account of what a gate would accept read the same rows.
#pragma once

#include "platform/windows_types.h"

constexpr int kMostVersionNumbers = 4;

struct NumberRule {
    WORD lowest;
    bool orMore;  // any value from `lowest` on; otherwise `lowest` alone
};

struct VersionRule {
    NumberRule numbers[kMostVersionNumbers];
};

struct VersionGate {
    const VersionRule* rules;
    int ruleCount;
    int numberCount;  // numbers in a version: the rest of each row is not read
};

inline bool NumberHolds(const NumberRule& rule, DWORD value)
{
    return rule.orMore ? value >= rule.lowest : value == rule.lowest;
}

// Whether `rule` holds each of the gate's numbers of `version`.
inline bool RuleHolds(const VersionGate& gate, const VersionRule& rule, const DWORD* version)
{
    for (int number = 0; number < gate.numberCount; ++number) {
        if (!NumberHolds(rule.numbers[number], version[number])) {
            return false;
        }
    }
    return true;
}

bool GateAccepts(const VersionGate& gate, const DWORD* version);
