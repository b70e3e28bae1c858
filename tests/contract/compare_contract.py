#!/usr/bin/env python3
"""The contract table: the in-memory Windows held to the real one.

Runs the table's in-memory side (a program built for this machine) and its
real side (contract_probe.exe, run under Wine) in the code pages 1252
(en_US.UTF-8) and 932 (ja_JP.UTF-8), and compares their lines row by row. A
row whose lines differ fails and is named with both lines. A row that Wine
cannot show is held, on the in-memory side, to what Windows is documented to
answer; Wine's line, where it ran, is only shown.

    compare_contract.py --fake PROGRAM --probe contract_probe.exe --stubs DIR --work DIR
                        [--wine LOADER --wineserver SERVER] [--prefix EXISTING]
        runs the real side under this machine's Wine, in a private prefix
    compare_contract.py --fake PROGRAM --probe contract_probe.exe --wine-output DIR
        compares with the lines a run elsewhere left in DIR (the 32-bit build's,
        from the guest boot of the end-to-end suite: run_suite.py --contract)
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "wine"))
from wine_prefix import SetupError, add_wine_options, prefix_from_options  # noqa: E402

LOCALES = {"1252": "en_US.UTF-8", "932": "ja_JP.UTF-8"}
# The program's own folder, which code page 1252 writes only as a look-alike
# (kProbePath in contract_table.h).
PROBE_FOLDER = "\u00da\u010dty"
PROBE_NAME = "contract_probe.exe"
NOT_COMPARED = "not compared with Wine: "
KNOWN = "known difference: "
ERROR_FILE = "error.txt"


def output_path(folder, code_page):
    return os.path.join(folder, "wine-%s.txt" % code_page)


def run_on_wine(prefix, probe, stubs, work, output):
    """Runs the real side in `prefix` once per code page, on a fresh disc mapped
    to D: each time, and writes its lines into `output`. Leaves D: mapped to
    the disc: a caller that uses D: maps it again."""
    os.makedirs(output, exist_ok=True)
    for stale in glob.glob(os.path.join(output, "*.txt")):
        os.remove(stale)
    try:
        prefix.set_windows_version("win7")
        for code_page, locale in LOCALES.items():
            disc = os.path.join(os.path.abspath(work), "disc")
            shutil.rmtree(disc, ignore_errors=True)
            os.makedirs(os.path.join(disc, "stubs"))
            os.makedirs(os.path.join(disc, PROBE_FOLDER))
            for stub in glob.glob(os.path.join(stubs, "*.exe")):
                shutil.copy(stub, os.path.join(disc, "stubs"))
            shutil.copy(probe, os.path.join(disc, PROBE_FOLDER, PROBE_NAME))
            prefix.map_drive("d", disc)
            lines = output_path(output, code_page)
            code = prefix.run("D:\\%s\\%s" % (PROBE_FOLDER, PROBE_NAME), lang=locale, stdout_path=lines)
            if code != 0:
                with open(lines, encoding="latin-1") as handle:
                    raise SetupError("%s exited with %d under %s: %s" % (PROBE_NAME, code, locale,
                                                                           handle.read().strip()))
    except (SetupError, OSError, subprocess.SubprocessError) as error:
        with open(os.path.join(output, ERROR_FILE), "w") as handle:
            handle.write("%s\n" % error)
        raise


def parse(text):
    """{row name: (compared, shown, not compared because, known difference)} of a side's lines,
    in their order, and the lines that are no row."""
    rows, other = {}, []
    for line in text.splitlines():
        parts = line.split(" | ", 4)
        if len(parts) < 3 or not parts[0].isdigit():
            other.append(line)
            continue
        shown = parts[3][len("shown: "):] if len(parts) > 3 else ""
        mark = parts[4] if len(parts) > 4 else ""
        because = mark[len(NOT_COMPARED):] if mark.startswith(NOT_COMPARED) else ""
        known = mark[len(KNOWN):] if mark.startswith(KNOWN) else ""
        rows[parts[1]] = (parts[2], shown, because, known)
    return rows, other


def compare(fake_program, output):
    """Prints the table and returns the number of problems."""
    problems = 0
    for code_page in LOCALES:
        fake = subprocess.run([fake_program, code_page], capture_output=True, text=True)
        fake_rows, fake_other = parse(fake.stdout)
        if fake.returncode != 0 or not fake_rows:
            problems += 1
            print("FAIL  %s: the in-memory side does not give what Windows is documented to give (exit code %d)"
                  % (code_page, fake.returncode))
            for line in fake_other:
                print("        " + line)
        path = output_path(output, code_page)
        if not os.path.isfile(path):
            problems += 1
            print("FAIL  %s: no lines from Wine (%s is missing)" % (code_page, path))
            continue
        with open(path, encoding="latin-1") as handle:
            wine_rows, wine_other = parse(handle.read())
        for line in wine_other:
            problems += 1
            print("FAIL  %s: Wine's side says: %s" % (code_page, line))
        for name, (seen, shown, because, known) in fake_rows.items():
            wine_seen, wine_shown, _, _ = wine_rows.pop(name, (None, "", "", ""))
            details = "".join("\n        %s %s" % (label, text) for label, text in
                              (("shown in memory:", shown), ("shown by Wine:  ", wine_shown)) if text)
            if because:
                print("doc   %s | %s\n        in memory: %s\n        Wine:      %s\n        (not compared: %s)%s"
                      % (code_page, name, seen, wine_seen or "not run", because, details))
                continue
            if wine_seen is None:
                problems += 1
                print("FAIL  %s | %s: Wine gave no line" % (code_page, name))
                continue
            if known:
                agree = wine_seen == seen
                problems += 1 if agree else 0
                print("%s  %s | %s\n        in memory: %s\n        Wine:      %s\n        (%s: %s)%s"
                      % ("FAIL" if agree else "known", code_page, name, seen, wine_seen,
                         "the sides agree now: remove the mark of a known difference" if agree
                         else "known difference", known, details))
                continue
            if wine_seen != seen or "WRONG " in wine_shown:
                problems += 1
                print("FAIL  %s | %s\n        in memory: %s\n        Wine:      %s%s"
                      % (code_page, name, seen, wine_seen, details))
                continue
            print("same  %s | %s\n        %s%s" % (code_page, name, seen, details))
        for name in wine_rows:
            problems += 1
            print("FAIL  %s | %s: a row only Wine's side has (a stale build?)" % (code_page, name))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fake", required=True, help="the in-memory side, built for this machine")
    parser.add_argument("--probe", required=True, help="contract_probe.exe, the real side")
    parser.add_argument("--stubs", help="the stubs folder of the probe's build (to run it under Wine here)")
    parser.add_argument("--work", help="a folder for the disc and the prefix (to run it under Wine here)")
    parser.add_argument("--wine-output", help="the lines a run elsewhere left, instead of running Wine here")
    add_wine_options(parser)
    args = parser.parse_args()

    if args.wine_output:
        output = os.path.abspath(args.wine_output)
        error = os.path.join(output, ERROR_FILE)
        if os.path.isfile(error):
            with open(error) as handle:
                print("FAIL  the run under Wine failed: " + handle.read().strip())
            return 1
        lines = glob.glob(os.path.join(output, "wine-*.txt"))
        if lines and min(os.path.getmtime(p) for p in lines) < os.path.getmtime(args.probe):
            print("FAIL  the lines in %s are older than %s: run the end-to-end suite (wine_end_to_end) again"
                  % (output, args.probe))
            return 1
    else:
        if not (args.stubs and args.work):
            parser.error("give --stubs and --work to run under Wine here, or --wine-output")
        work = os.path.abspath(args.work)
        output = os.path.join(work, "wine-output")
        prefix, existing = prefix_from_options(args, os.path.join(work, "prefix"))
        try:
            if existing:
                prefix.use_existing()
            else:
                prefix.create()
            run_on_wine(prefix, os.path.abspath(args.probe), os.path.abspath(args.stubs), work, output)
        except SetupError as error:
            print("FAIL  could not run the contract table under Wine: %s" % error)
            return 1
        finally:
            prefix.kill()
    problems = compare(os.path.abspath(args.fake), output)
    print("contract table: %s" % ("%d problems" % problems if problems else "the in-memory Windows and Wine agree"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
