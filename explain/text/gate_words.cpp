/*
 * Turns a version gate's rows into text: the version itself, what would make a rejected version
 * pass, and the lowest version any row accepts. Each GateWords pairs a gate with a name per number
 * and a printer, so the same code serves the four-number product gate and the three-number Windows
 * gate. PutWhatWouldPass makes two passes over the rows. The first pass lists, number by number,
 * the rows that fail only there, sorted by RulesPassingAlone and merged by PutValues. The second
 * gives an example for each row failing in two or more numbers.
 */
#include "explain/text/gate_words.h"

#include "launcher/os_version.h"
#include "launcher/product_version.h"

#include <algorithm>

namespace {

// "2.0.24.0"
void PutProductVersion(const TextSink& out, const DWORD* version)
{
    // Always prints kMostVersionNumbers numbers rather than the gate's count, so `version` must
    // hold that many.
    for (int i = 0; i < kMostVersionNumbers; ++i) {
        if (i > 0) {
            Put(out, ".");
        }
        PutNumber(out, version[i]);
    }
}

// "6.1 build 7601"
void PutWindowsVersion(const TextSink& out, const DWORD* version)
{
    PutNumber(out, version[0]);
    Put(out, ".");
    PutNumber(out, version[1]);
    Put(out, " build ");
    PutNumber(out, version[2]);
}

const char* const kProductNumberNames[] = {"major version", "minor version", "build", "revision"};
const char* const kWindowsNumberNames[] = {"major version", "minor version", "build"};

// Rows a gate may have for the words to name every one.
constexpr int kMostRules = 8;

// Numbers of `version` that `rule` does not hold.
int FailingNumbers(const VersionGate& gate, const VersionRule& rule, const DWORD* version)
{
    int failing = 0;
    for (int number = 0; number < gate.numberCount; ++number) {
        failing += NumberHolds(rule.numbers[number], version[number]) ? 0 : 1;
    }
    return failing;
}

// The rules for `number` of the rows that `version` fails in that number
// alone, in order of their lowest value. Returns how many.
int RulesPassingAlone(const VersionGate& gate, int number, const DWORD* version, NumberRule* rules)
{
    int count = 0;
    for (int row = 0; row < gate.ruleCount && count < kMostRules; ++row) {
        const VersionRule& rule = gate.rules[row];
        // Keeps only rows whose single failing number is `number`, since only these pass once that
        // number alone changes.
        if (FailingNumbers(gate, rule, version) != 1 || NumberHolds(rule.numbers[number], version[number])) {
            continue;
        }
        // Insertion by lowest value. Rows wanting 504 and then 5 end up as 5, 504, so PutValues
        // meets neighbouring values side by side.
        int at = count++;
        for (; at > 0 && rules[at - 1].lowest > rule.numbers[number].lowest; --at) {
            rules[at] = rules[at - 1];
        }
        rules[at] = rule.numbers[number];
    }
    return count;
}

// The values `rules` take, joined where they meet: "5", "504 or more",
// "1 or more" for exactly 1 and 2 or more.
void PutValues(const TextSink& out, const NumberRule* rules, int count)
{
    for (int i = 0; i < count;) {
        DWORD highest = rules[i].lowest;
        bool orMore = rules[i].orMore;
        int next = i + 1;
        // The run grows while the next value is at most one past the highest so far, and an "or
        // more" rule ends it. For example, 3, 4 and 5 exact give "3 to 5"; 1 exact then 2 or more
        // give "1 or more"; 5 and 504 or more stay apart as "5 or 504 or more".
        for (; next < count && !orMore && rules[next].lowest <= highest + 1; ++next) {
            highest = rules[next].lowest > highest ? rules[next].lowest : highest;
            orMore = rules[next].orMore;
        }
        Put(out, i > 0 ? " or " : "");
        PutNumber(out, rules[i].lowest);
        if (orMore) {
            Put(out, " or more");
        } else if (highest != rules[i].lowest) {
            Put(out, " to ");
            PutNumber(out, highest);
        }
        i = next;
    }
}

// Whether `a` is below `b`, the first number that differs deciding.
bool IsBelow(const VersionGate& gate, const DWORD* a, const DWORD* b)
{
    return std::lexicographical_compare(a, a + gate.numberCount, b, b + gate.numberCount);
}

// The lowest version the gate accepts: of each row its lowest values, the
// lowest of those.
void LowestAccepted(const VersionGate& gate, DWORD* lowest)
{
    // The first row seeds `lowest`. With no rows it stays as the caller left it, which is zeros in
    // both callers.
    for (int row = 0; row < gate.ruleCount; ++row) {
        DWORD candidate[kMostVersionNumbers] = {};
        for (int number = 0; number < gate.numberCount; ++number) {
            candidate[number] = gate.rules[row].numbers[number].lowest;
        }
        if (row == 0 || IsBelow(gate, candidate, lowest)) {
            for (int number = 0; number < gate.numberCount; ++number) {
                lowest[number] = candidate[number];
            }
        }
    }
}

}  // namespace

const GateWords kProductVersionWords = {&kProductVersionGate, kProductNumberNames, &PutProductVersion};
const GateWords kShellLaunchWords = {&kShellLaunchGate, kWindowsNumberNames, &PutWindowsVersion};

void PutVersion(const TextSink& out, const GateWords& words, const DWORD* version)
{
    words.putVersion(out, version);
}

void PutWhatWouldPass(const TextSink& out, const GateWords& words, const DWORD* version)
{
    const VersionGate& gate = *words.gate;
    bool any = false;
    for (int number = 0; number < gate.numberCount; ++number) {
        NumberRule rules[kMostRules];
        const int count = RulesPassingAlone(gate, number, version, rules);
        if (count == 0) {
            continue;
        }
        Put(out, any ? ", or with " : "with ");
        Put(out, words.numberNames[number]);
        Put(out, " ");
        PutValues(out, rules, count);
        any = true;
    }
    // Rows failing in one number were named above and rows failing in none accept, so only those
    // failing in two or more are left.
    for (int row = 0; row < gate.ruleCount; ++row) {
        const VersionRule& rule = gate.rules[row];
        if (FailingNumbers(gate, rule, version) < 2) {
            continue;
        }
        DWORD example[kMostVersionNumbers] = {};
        for (int number = 0; number < gate.numberCount; ++number) {
            const bool holds = NumberHolds(rule.numbers[number], version[number]);
            example[number] = holds ? version[number] : rule.numbers[number].lowest;
        }
        if (IsBelow(gate, example, version)) {
            continue;
        }
        Put(out, any ? ", or as e.g. " : "as e.g. ");
        words.putVersion(out, example);
        any = true;
    }
}

void PutLowestAccepted(const TextSink& out, const GateWords& words)
{
    DWORD lowest[kMostVersionNumbers] = {};
    LowestAccepted(*words.gate, lowest);
    words.putVersion(out, lowest);
}

bool IsBelowAccepted(const GateWords& words, const DWORD* version)
{
    DWORD lowest[kMostVersionNumbers] = {};
    LowestAccepted(*words.gate, lowest);
    // False does not mean accepted: a version above the lowest accepted one can still fail every
    // row.
    return IsBelow(*words.gate, version, lowest);
}
