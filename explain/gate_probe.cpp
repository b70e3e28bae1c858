/*
 * Wraps the launcher's two version gates as probes over an array of DWORD numbers, then asks them
 * which versions they accept. AcceptedValuesOf sweeps one number from 0 to 65535 with the others
 * held, and records how many values pass, the lowest, the highest and whether they form one
 * unbroken run. AcceptedWithTwoChanged walks pairs of positions, later ones first, over a thinned
 * set of values from NextTried, and copies out the first version the gate accepts. Each sweep
 * works on a local copy of the fields, so the probe is never changed.
 */
#include "explain/gate_probe.h"

#include "launcher/os_version.h"
#include "launcher/product_version.h"

namespace {

bool AcceptsProductVersion(const DWORD* fields)
{
    // Narrowing to WORD loses nothing here, since every value the sweeps try is below 65536.
    const ProductVersion version = {static_cast<WORD>(fields[0]), static_cast<WORD>(fields[1]),
                                    static_cast<WORD>(fields[2]), static_cast<WORD>(fields[3])};
    return IsAcceptedProductVersion(version);
}

bool AcceptsShellLaunch(const DWORD* fields)
{
    // The shell gate reads only three numbers, so the fourth slot of the array is ignored.
    const OsVersion version = {fields[0], fields[1], fields[2]};
    return NeedsShellLaunch(version);
}

// The values tried for a number in the search over pairs: every small value,
// then every hundred, then the largest. Sweeping two numbers fully would take
// four billion questions.
constexpr DWORD kAllBelow = 1024;
constexpr DWORD kStep = 100;

// Steps through the values a pair search tries. For example, 5 gives 6, 1023 gives 1100, 1100
// gives 1200, 65400 gives 65500, 65500 gives 65535, and 65535 gives 65536, which ends the caller's
// loop.
DWORD NextTried(DWORD value)
{
    if (value + 1 < kAllBelow) {
        return value + 1;
    }
    // Keeps the next hundred from passing the largest value. For example, 65434 still rounds up to
    // 65500.
    if (value < kSweptValues - 1 - kStep) {
        return (value / kStep + 1) * kStep;
    }
    return value < kSweptValues - 1 ? kSweptValues - 1 : kSweptValues;
}

}  // namespace

AcceptedValues AcceptedValuesOf(const GateProbe& probe, int field)
{
    // With no accepted value, count stays 0 and lowest and highest stay 0, so callers must check
    // count first.
    AcceptedValues found = {0, 0, 0, true};
    DWORD fields[kMaxVersionFields] = {};
    for (int i = 0; i < probe.fieldCount; ++i) {
        fields[i] = probe.fields[i];
    }
    for (DWORD value = 0; value < kSweptValues; ++value) {
        fields[field] = value;
        if (!probe.accepts(fields)) {
            continue;
        }
        if (found.count == 0) {
            found.lowest = value;
        } else if (value != found.highest + 1) {
            found.contiguous = false;
        }
        found.highest = value;
        ++found.count;
    }
    return found;
}

bool AcceptedWithTwoChanged(const GateProbe& probe, DWORD* example)
{
    DWORD fields[kMaxVersionFields] = {};
    // With four numbers, the pairs come in the order (2,3), (1,3), (1,2), (0,3), (0,2), (0,1).
    for (int first = probe.fieldCount - 2; first >= 0; --first) {
        for (int second = probe.fieldCount - 1; second > first; --second) {
            // Resets the copy for each pair, so values left over from the previous pair's search
            // cannot leak into this one.
            for (int i = 0; i < probe.fieldCount; ++i) {
                fields[i] = probe.fields[i];
            }
            for (DWORD a = 0; a < kSweptValues; a = NextTried(a)) {
                // Skips the probed value, so an example really differs in both numbers, not just
                // one.
                if (a == probe.fields[first]) {
                    continue;
                }
                fields[first] = a;
                for (DWORD b = 0; b < kSweptValues; b = NextTried(b)) {
                    if (b == probe.fields[second]) {
                        continue;
                    }
                    fields[second] = b;
                    if (probe.accepts(fields)) {
                        for (int i = 0; i < probe.fieldCount; ++i) {
                            example[i] = fields[i];
                        }
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

GateProbe ProductVersionProbe(WORD major, WORD minor, WORD build, WORD revision)
{
    return {4, {major, minor, build, revision}, &AcceptsProductVersion};
}

GateProbe ShellLaunchProbe(DWORD major, DWORD minor, DWORD build)
{
    return {3, {major, minor, build, 0}, &AcceptsShellLaunch};
}
