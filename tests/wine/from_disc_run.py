#!/usr/bin/env python3
"""The 32-bit release run from a real disc: makes the release's disc image
(tools/medium.py) with the suite's recording stub as the installer, boots the
32-bit Wine guest once with it in the guest's CD-ROM drive, and there, with
the drive mounted read-only as Windows reads it (Joliet names) and Wine's D:
a CD-ROM drive on it, runs D:\\launcher.exe on Windows 7 with nothing
installed, on Windows XP, and with a registered copy 2.0.24.0; after each,
D:\\launcher-explain.exe with no argument must name exactly what the launcher
started. Last, `vol D:` must show the disc's label.

A stub cannot write its record beside itself on the disc: it writes it into
C:\\work\\records, which RECORD_STUB_FOLDER names and the launcher passes on.

    from_disc_run.py --launcher launcher.exe --explain launcher-explain.exe --stubs DIR --work DIR --guest guest.py
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "vm32"))
import guest  # noqa: E402
import medium  # noqa: E402
from run_suite import APP, COMMAND, read_verdict, verdict_of_start  # noqa: E402
from wine_prefix import SetupError, add_wine_options, prefix_from_options, read_record, registry_file  # noqa: E402

# Mixed case and a blank: only the Joliet descriptor holds it so.
LABEL = "Pictavera Disc 1"
RECORDS = "C:\\work\\records"
INSTALLER = "D:\\Pictavera\\Setup.exe"
REGISTERED = "app_2_0_24_0"

# (name, Windows version, install entries, what must start: "shell", "cmdline" or "app")
SCENARIOS = [
    ("Windows 7, nothing installed: the installer through the shell", "win7", None, "shell"),
    ("Windows XP, nothing installed: the installer as a command line", "winxp64", None, "cmdline"),
    ("Windows 7, registered copy 2.0.24.0: the copy with the disc's root", "win7",
     [("{8E1C}", ("sz", APP % REGISTERED))], "app"),
]


def make_disc(args):
    """The release folder with its medium, Setup.exe being the recording stub; returns the image."""
    shutil.rmtree(args.work, ignore_errors=True)
    setup = os.path.join(args.work, "setup")
    release = os.path.join(args.work, "release")
    os.makedirs(setup)
    os.makedirs(release)
    shutil.copy(os.path.join(args.stubs, "record_stub.exe"), os.path.join(setup, "Setup.exe"))
    shutil.copy(args.launcher, os.path.join(release, "launcher.exe"))
    shutil.copy(args.explain, os.path.join(release, "launcher-explain.exe"))
    medium.write(release, setup, LABEL, lambda text: print(text, flush=True))
    return os.path.join(release, medium.ISO)


def expected_start(way):
    """(where the record lands as a Linux path below the prefix, {field: value})."""
    parameters = COMMAND % "D:"
    if way == "app":
        path = APP % REGISTERED
        return ("drive_c/apps/%s/Pictavera.exe.record" % REGISTERED,
                {"path": path, "args": parameters, "cmdline": '"%s" %s' % (path, parameters), "cwd": "C:\\work",
                 "show": "1"})
    record = "drive_c/work/records/Setup.exe.record"
    if way == "shell":
        return record, {"path": INSTALLER, "args": parameters, "cmdline": '"%s" %s' % (INSTALLER, parameters),
                        "cwd": "D:\\Pictavera", "show": "1"}
    return record, {"path": INSTALLER, "args": "", "cmdline": INSTALLER, "cwd": "C:\\work", "show": "1"}


class DiscRuns:
    def __init__(self, prefix, stubs, work, mount, device):
        self.prefix = prefix
        self.stubs = stubs
        self.work = work
        self.mount = mount
        self.device = device
        self.notes = []  # what the last check found, shown after its verdict

    def set_up(self):
        # The guest shows the disc's Joliet names, exactly as given.
        found = sorted(os.listdir(self.mount))
        if found != sorted(["Pictavera", "autorun.inf", "launcher.exe", "launcher-explain.exe"]):
            raise SetupError("the disc at %s shows %s" % (self.mount, found))
        self.prefix.use_existing()
        apps = self.prefix.c_drive("apps", REGISTERED)
        os.makedirs(apps, exist_ok=True)
        shutil.copy(os.path.join(self.stubs, REGISTERED + ".exe"), os.path.join(apps, "Pictavera.exe"))
        os.makedirs(self.prefix.c_drive("work", "records"), exist_ok=True)
        os.environ["RECORD_STUB_FOLDER"] = RECORDS
        self.prefix.map_drive("d", self.mount)
        # With the device linked too, Wine reads the disc's label from it.
        device_link = os.path.join(self.prefix.path, "dosdevices", "d::")
        if os.path.lexists(device_link):
            os.remove(device_link)
        os.symlink(self.device, device_link)
        self.prefix.start_session()

    def records(self):
        found = []
        for folder in (self.prefix.c_drive("work", "records"), self.prefix.c_drive("apps")):
            for parent, _, names in os.walk(folder):
                found += [os.path.join(parent, name) for name in names if name.endswith(".record")]
        return found

    def clear_records(self):
        for record in self.records():
            os.remove(record)

    def run(self, windows, entries, way):
        self.prefix.set_windows_version(windows)
        self.prefix.import_registry(registry_file(entries) + '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\n'
                                    '"d:"="cdrom"\n')
        self.clear_records()
        problems = []
        exit_code = self.prefix.run("D:\\launcher.exe")
        if exit_code != 0:
            problems.append("launcher exit code %d, expected 0" % exit_code)
        record, want = expected_start(way)
        record = os.path.join(self.prefix.path, record)
        others = [found for found in self.records() if found != record]
        problems += ["something else started: %s" % found for found in others]
        got = read_record(record) if os.path.exists(record) else None
        if got is None:
            problems.append("expected start did not happen: no %s" % record)
        else:
            self.notes.append("started: " + ", ".join("%s=%s" % (key, got.get(key)) for key in sorted(want)))
            problems += ["%s: got %r, expected %r" % (key, got.get(key), value) for key, value in want.items()
                         if got.get(key) != value]
        return problems + self.explanation(verdict_of_start(got, "shell" if way == "app" else way))

    def explanation(self, expected):
        self.clear_records()
        output = os.path.join(self.work, "explanation.txt")
        exit_code = self.prefix.run("D:\\launcher-explain.exe", stdout_path=output)
        with open(output, "rb") as handle:
            verdict = read_verdict(handle.read().decode("cp1252", errors="replace"))
        self.notes.append("explained: " + ", ".join("%s %s" % item for item in verdict.items()))
        problems = ["explanation started something: %s" % found for found in self.records()]
        if exit_code != 0:
            problems.append("explanation: exit code %d, expected 0" % exit_code)
        if verdict != expected:
            problems.append("explanation says %r, the launcher started %r" % (verdict, expected))
        return problems

    def volume_label(self):
        output = os.path.join(self.work, "vol.txt")
        self.prefix.run("C:\\windows\\system32\\cmd.exe", arguments=("/c", "vol", "D:"), stdout_path=output)
        with open(output, "rb") as handle:
            text = handle.read().decode("cp1252", errors="replace")
        wanted = "Volume in drive D is %s" % LABEL
        self.notes.append("vol D: " + " / ".join(text.split("\r\n")[:2]).strip())
        return [] if wanted in text.splitlines() else ["vol D: says %r, expected a line %r" % (text, wanted)]


def run_on_disc(args):
    prefix, _ = prefix_from_options(args, "/root/.wine")
    runs = DiscRuns(prefix, os.path.abspath(args.stubs), os.path.abspath(args.work), guest.CDROM_MOUNT,
                    guest.CDROM_DEVICE)
    os.makedirs(runs.work, exist_ok=True)
    checks = [(name, lambda windows=windows, entries=entries, way=way: runs.run(windows, entries, way))
              for name, windows, entries, way in SCENARIOS]
    checks.append(("vol D: shows the disc's label", runs.volume_label))
    failed = 0
    started = time.monotonic()
    try:
        runs.set_up()
        for name, check in checks:
            began = time.monotonic()
            runs.notes = []
            problems = check()
            print("%s  %-80s %5.1f s" % ("FAIL" if problems else "ok  ", name, time.monotonic() - began), flush=True)
            for line in problems + runs.notes:
                print("        " + line)
            failed += 1 if problems else 0
    except SetupError as error:
        print("could not set up the runs from the disc: %s" % error)
        failed += 1
    finally:
        prefix.kill()
    print("from the disc: %d of %d failed, in %.0f s" % (failed, len(checks), time.monotonic() - started))
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", help="the 32-bit launcher.exe (made into the disc)")
    parser.add_argument("--explain", help="launcher-explain.exe of the same build (made into the disc)")
    parser.add_argument("--stubs", required=True, help="the stubs folder of the same build")
    parser.add_argument("--work", required=True, help="a folder for the release, the disc image and the outputs")
    parser.add_argument("--guest", help="guest.py, which boots the guest with the disc")
    parser.add_argument("--in-guest", action="store_true", help="run the scenarios: the guest has the disc mounted")
    add_wine_options(parser)
    args = parser.parse_args()
    if args.in_guest:
        return run_on_disc(args)
    if not (args.launcher and args.explain and args.guest):
        parser.error("--launcher, --explain and --guest make the disc and boot the guest with it")
    try:
        image = make_disc(args)
    except medium.MediumError as error:
        print("could not make the disc: %s" % error)
        return 1
    inside = os.path.join(args.work, "guest")
    os.makedirs(inside)
    return subprocess.run([sys.executable, args.guest, "--cdrom", image, "--timeout", "900", "wine",
                           os.path.abspath(__file__), "--in-guest", "--stubs", args.stubs,
                           "--work", inside]).returncode


if __name__ == "__main__":
    sys.exit(main())
