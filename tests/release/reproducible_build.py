#!/usr/bin/python3
"""Proves that a cross preset builds the same bytes wherever and whenever it runs.

Copies the sources into two scratch folders whose paths differ in length,
builds the shipped executables (every *.exe at the top of the build folder) of
one preset in each, the second at least a second after the first, and requires
byte-identical files with no scratch path inside, a time stamp of zero and a
correct PE checksum. A third build with SOURCE_DATE_EPOCH set must carry that
time stamp.

    reproducible_build.py --preset mingw-x86|mingw-x64 --source DIR --scratch DIR
Exits 0 when everything holds, 1 with one line per problem otherwise.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

import pefile

NOT_COPIED = {"build", "dist", ".git", "__pycache__"}
EPOCH = 1700000000


def copy_sources(source, target):
    shutil.copytree(source, target, ignore=lambda folder, names: [n for n in names if n in NOT_COPIED])


def build(sources, preset, build_folder=None, epoch=None):
    """Configures and builds the preset without tests; returns {file name: bytes} of the shipped executables."""
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    configure = ["cmake", "--preset", preset, "-DLAUNCHER_TESTS=OFF"]
    if build_folder:
        configure += ["-B", build_folder]
    subprocess.run(configure, cwd=sources, env=env, check=True, stdout=subprocess.DEVNULL)
    folder = build_folder or os.path.join(sources, "build", preset)
    subprocess.run(["cmake", "--build", folder, "--parallel", "2"], cwd=sources, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    executables = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.exe"))):
        with open(path, "rb") as handle:
            executables[os.path.basename(path)] = handle.read()
    return executables


def header_problems(name, data, time_stamp):
    pe = pefile.PE(data=data, fast_load=True)
    problems = []
    if pe.FILE_HEADER.TimeDateStamp != time_stamp:
        problems.append("%s: time stamp %d, expected %d" % (name, pe.FILE_HEADER.TimeDateStamp, time_stamp))
    if pe.OPTIONAL_HEADER.CheckSum != pe.generate_checksum():
        problems.append("%s: PE checksum 0x%x, the file's is 0x%x"
                        % (name, pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()))
    return problems


def first_difference(one, other):
    for offset, (a, b) in enumerate(zip(one, other)):
        if a != b:
            return offset
    return min(len(one), len(other))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preset", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    first = os.path.join(args.scratch, "a", "src")
    second = os.path.join(args.scratch, "second-copy-in-a-longer-folder", "src")
    copy_sources(args.source, first)
    copy_sources(args.source, second)

    built_first = build(first, args.preset)
    time.sleep(1.1)  # the linker's clock would show in the time stamp
    built_second = build(second, args.preset)

    problems = []
    if not built_first:
        problems.append("the build made no executable")
    if sorted(built_first) != sorted(built_second):
        problems.append("the builds made different files: %s and %s" % (sorted(built_first), sorted(built_second)))
    for name, data in built_first.items():
        other = built_second.get(name)
        if other is not None and other != data:
            problems.append("%s differs between the builds from byte 0x%x on" % (name, first_difference(data, other)))
        for build_data in (data, other or b""):
            for path in (first, second, args.source):
                for encoded in (path.encode(), path.encode("utf-16-le")):
                    if encoded in build_data:
                        problems.append("%s holds the build path %s" % (name, path))
        problems += header_problems(name, data, 0)

    stamped = build(first, args.preset, os.path.join(args.scratch, "a", "stamped"), EPOCH)
    for name, data in stamped.items():
        problems += header_problems(name + " (SOURCE_DATE_EPOCH=%d)" % EPOCH, data, EPOCH)

    for problem in problems:
        print(problem)
    if not problems:
        print("%s: %s byte-identical from two folders; SOURCE_DATE_EPOCH sets the time stamp"
              % (args.preset, ", ".join("%s (%d bytes)" % (n, len(d)) for n, d in sorted(built_first.items()))))
    shutil.rmtree(args.scratch, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
