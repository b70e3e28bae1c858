#!/usr/bin/python3
"""The version number is written once, in project() of the top CMakeLists.txt.
A copy of the sources with another number there builds (release preset)
executables whose version blocks carry that number, the copy's release checks
expect it, and the release checks of the sources as they are refuse them.

    version_test.py --source DIR --scratch DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_release  # noqa: E402

SOURCE = SCRATCH = None
# Four different numbers, none of them the project's, so that a field read from the wrong place shows.
CHANGED = (7, 8, 9, 10)
SHIPPED = {"launcher.exe": "gui", "launcher-explain.exe": "console"}


def version_blocks(path):
    """((file version), (product version), FileVersion text, ProductVersion text) of an executable."""
    pe = pefile.PE(path)
    fixed = pe.VS_FIXEDFILEINFO[0]

    def split(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for info in pe.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            strings.update(table.entries)
    return (split(fixed.FileVersionMS, fixed.FileVersionLS), split(fixed.ProductVersionMS, fixed.ProductVersionLS),
            strings.get(b"FileVersion", b"").decode(), strings.get(b"ProductVersion", b"").decode())


def release_checks(source, exe):
    return subprocess.run([sys.executable, os.path.join(source, "tests", "release", "check_release.py"), "--machine",
                           "i386", "--subsystem", SHIPPED[os.path.basename(exe)], exe], capture_output=True, text=True)


class OneVersionNumber(unittest.TestCase):
    def test_a_changed_number_reaches_the_version_blocks_and_the_checks_follow_it(self):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        copy = os.path.join(SCRATCH, "source")
        shutil.copytree(SOURCE, copy, ignore=shutil.ignore_patterns(".git", "build", "dist"))
        listing = os.path.join(copy, "CMakeLists.txt")
        with open(listing) as handle:
            text, changes = re.subn(r"^(project\(\w+ VERSION )[\d.]+", r"\g<1>" + ".".join(map(str, CHANGED)),
                                    handle.read(), count=1, flags=re.MULTILINE)
        self.assertEqual(1, changes)
        with open(listing, "w") as handle:
            handle.write(text)
        build = os.path.join(SCRATCH, "build")
        for command in (["cmake", "--preset", "mingw-x86", "-B", build, "-DLAUNCHER_TESTS=OFF"],
                        ["cmake", "--build", build, "--parallel", "2"]):
            subprocess.run(command, cwd=copy, check=True, stdout=subprocess.DEVNULL)

        text, kept_text = ".".join(map(str, CHANGED)), ".".join(map(str, check_release.EXPECTED_VERSION))
        self.assertNotEqual(CHANGED, check_release.EXPECTED_VERSION)
        for name in SHIPPED:
            exe = os.path.join(build, name)
            with self.subTest(exe=name):
                self.assertEqual((CHANGED, CHANGED, text, text), version_blocks(exe))
                followed = release_checks(copy, exe)
                self.assertEqual(0, followed.returncode, followed.stdout)
                # The checks of the unchanged sources expect their own number, and say so.
                kept = release_checks(SOURCE, exe)
                self.assertEqual(1, kept.returncode, kept.stdout)
                self.assertIn("file version %s, expected %s" % (CHANGED, check_release.EXPECTED_VERSION), kept.stdout)
                self.assertIn("FileVersion string '%s', expected '%s'" % (text, kept_text), kept.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    arguments = parser.parse_args()
    SOURCE, SCRATCH = os.path.abspath(arguments.source), os.path.abspath(arguments.scratch)
    unittest.main(argv=sys.argv[:1], verbosity=2)
