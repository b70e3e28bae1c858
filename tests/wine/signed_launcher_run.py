#!/usr/bin/python3
"""A signed launcher behaves as the unsigned one: signs a copy of the launcher
of either build with a throwaway certificate, requires the release checks to
accept it with its signature, and runs the typical scenarios of the Wine suite
on it; with --guest, inside the 32-bit Wine guest (tests/vm32/guest.py).

    signed_launcher_run.py --launcher launcher.exe --stubs DIR --work DIR [--guest guest.py]
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RELEASE = os.path.join(os.path.dirname(HERE), "release")
sys.path.insert(0, RELEASE)
import check_release  # noqa: E402
import throwaway_signing  # noqa: E402
from run_suite import architecture  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--stubs", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--guest", help="run the scenarios through this guest.py, for a 32-bit launcher")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    p12, password_file = throwaway_signing.make_certificate(os.path.join(args.work, "certificate"))
    signed = os.path.join(args.work, "signed", "launcher.exe")
    os.makedirs(os.path.dirname(signed))
    throwaway_signing.sign(args.launcher, signed, p12, password_file)
    with open(signed, "rb") as handle:
        data = handle.read()
    with open(args.launcher, "rb") as handle:
        if data == handle.read():
            sys.exit("signing left the launcher unchanged")
    problems = check_release.check(data, architecture(args.launcher))
    if problems:
        sys.exit("the signed launcher fails the release checks:\n" + "\n".join(problems))
    print("signed launcher passes the release checks", flush=True)
    suite = [os.path.join(HERE, "run_suite.py"), "--launcher", signed, "--stubs", args.stubs,
             "--work", os.path.join(args.work, "suite"), "--only", "typical run"]
    if args.guest:
        # The guest shares the folders it is given, which must exist.
        os.makedirs(os.path.join(args.work, "suite"))
        return subprocess.run([sys.executable, args.guest, "--timeout", "600", "wine"] + suite).returncode
    return subprocess.run([sys.executable] + suite).returncode


if __name__ == "__main__":
    sys.exit(main())
