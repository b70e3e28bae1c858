#!/usr/bin/env python3
"""Checks the mutant finder of tools/mutate: it plants faults in code only,
never in comments, literals, preprocessor lines or template brackets, and
every mutant is a real, distinct change."""

import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import mutants  # noqa: E402

SAMPLE = r'''#include <cstring>
#define LIMIT 3 < 4
// a comment: x < 1 && y
/* another: return 0; */
namespace {
constexpr int kLimit = 7;
bool Small(int value)
{
    return value < kLimit;  // not past 7
}
}  // namespace

int Count(const char* text, int* out)
{
    const char* end = std::strchr(text, '1');
    const auto size = static_cast<unsigned>(end - text);
    if (size > 2 || !Small(1)) {
        return -1;
    }
    *out = 0;
    Record("a < b 2");
    return 1;
}

void Stop(bool early)
{
    if (early) {
        return;
    }
    Record("late");
    return;
}
'''


def changes(found, operator):
    return sorted(m.change for m in found if m.operator == operator)


class MutantFinderTest(unittest.TestCase):
    def setUp(self):
        self.found = mutants.find_mutants("sample.cpp", SAMPLE)

    def test_comments_literals_preprocessor_and_templates_are_left_alone(self):
        protected = [
            "#include <cstring>", "#define LIMIT 3 < 4", "// a comment: x < 1 && y", "/* another: return 0; */",
            "// not past 7", "'1'", '"a < b 2"', '"late"', "static_cast<unsigned>",
        ]
        for mutant in self.found:
            for text in protected:
                start = SAMPLE.index(text)
                inside = start <= mutant.start and mutant.end <= start + len(text)
                self.assertFalse(inside, f"{mutant.change} changes {text}")

    def test_each_kind_of_fault_is_planted(self):
        self.assertEqual(["`<` -> `<=`", "`>` -> `>=`"], changes(self.found, "relational"))
        self.assertEqual(["`||` -> `&&`"], changes(self.found, "logical"))
        self.assertEqual(["`!` dropped"], changes(self.found, "negation"))
        self.assertIn("`7` -> `6`", changes(self.found, "constant"))
        self.assertIn("`2` -> `3`", changes(self.found, "constant"))
        self.assertIn("`0` -> `1`", changes(self.found, "constant"))
        self.assertEqual(["`= std::strchr(text, '1')` -> `= {}`"], changes(self.found, "initialiser"))
        self.assertEqual(["`return value < kLimit;` -> `return !(value < kLimit);`"],
                         changes(self.found, "return"))
        deleted = [m.context for m in self.found if m.operator == "statement"]
        # The assignment, both calls, and the early return; not the declarations,
        # and not the return that ends its function anyway.
        self.assertEqual(4, len(deleted), deleted)
        self.assertTrue(any(c.endswith("*out = 0;") for c in deleted))
        self.assertTrue(any(c.startswith("if (early) {") for c in deleted))

    def test_every_mutant_of_the_launcher_changes_its_file_and_has_its_own_id(self):
        ids = set()
        for path in sorted((ROOT / "launcher").glob("*.[ch]*")):
            text = path.read_bytes().decode()
            for mutant in mutants.find_mutants(str(path.relative_to(ROOT)), text):
                self.assertNotEqual(text, mutant.apply(text), mutant.describe())
                self.assertNotIn(mutant.ident, ids, mutant.describe())
                ids.add(mutant.ident)
        self.assertTrue(ids)


if __name__ == "__main__":
    unittest.main()
