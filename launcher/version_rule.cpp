#include "launcher/version_rule.h"

bool GateAccepts(const VersionGate& gate, const DWORD* version)
{
    for (int row = 0; row < gate.ruleCount; ++row) {
        if (RuleHolds(gate, gate.rules[row], version)) {
            return true;
        }
    }
    return false;
}
