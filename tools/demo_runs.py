#!/usr/bin/env python3
"""The second half of tools/demo: runs the built launcher under Wine on a
sample disc and says in plain words what it started, then shows what
launcher-explain.exe tells a support person about a machine whose installed
copy is rejected. With --release it runs the 32-bit release executables
themselves, which needs a 32-bit Wine: tools/demo --release runs it that way
inside the guest (tests/vm32)."""
import argparse
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
from wine_prefix import add_wine_options, prefix_from_options, read_record, registry_file  # noqa: E402

RELEASE = os.path.join(ROOT, "build", "mingw-x86", "launcher.exe")
LAUNCHER = os.path.join(ROOT, "build", "mingw-x64", "launcher.exe")
WORK = os.path.join(ROOT, "build", "demo")
APP = "C:\\Program Files\\Pictavera\\Pictavera.exe"


def stubs_of(launcher):
    return os.path.join(os.path.dirname(launcher), "tests", "wine", "stubs")


def show_run(prefix, disc, title, entries, explanation):
    print("\n" + title)
    print("-" * len(title))
    print(explanation)
    prefix.import_registry(registry_file(entries))
    records = [os.path.join(disc, "Pictavera", "Setup.exe.record"),
               prefix.c_drive("Program Files", "Pictavera", "Pictavera.exe.record")]
    for record in records:
        if os.path.exists(record):
            os.remove(record)
    code = prefix.run("D:\\launcher.exe")
    print("  launcher.exe ended with exit code %d, without waiting for what it started." % code)
    started = [r for r in records if os.path.exists(r)]
    if not started:
        print("  It started nothing.")
    for record in started:
        fields = read_record(record)
        what = "the installer" if fields["path"].endswith("Setup.exe") else "the installed copy"
        print("  It started %s:" % what)
        print("    program:        %s" % fields["path"])
        print("    command line:   %s" % fields["cmdline"])
        print("    working folder: %s" % fields["cwd"])
        print("    show state:     %s (SW_SHOWNORMAL)" % fields["show"])


def show_explanation(prefix, disc, stubs):
    title = "Run 3: an installed copy whose product version is rejected, explained"
    print("\n" + title)
    print("-" * len(title))
    old = "C:\\Program Files\\Pictavera 2.0.25\\Pictavera.exe"
    print("The registry now names %s, whose product version is 2.0.25.0\n"
          "(its file version is 2.0.24.5). The user says the disc always starts the installer.\n"
          "Beside the launcher lies launcher-explain.exe; run with no argument, it says:\n" % old)
    os.makedirs(prefix.c_drive("Program Files", "Pictavera 2.0.25"), exist_ok=True)
    shutil.copy(os.path.join(stubs, "app_2_0_25_0.exe"), prefix.c_drive("Program Files", "Pictavera 2.0.25",
                                                                        "Pictavera.exe"))
    prefix.import_registry(registry_file([("{8E1C5A2B}", ("sz", old))]))
    records = [os.path.join(disc, "Pictavera", "Setup.exe.record"),
               prefix.c_drive("Program Files", "Pictavera 2.0.25", "Pictavera.exe.record")]
    for record in records:
        if os.path.exists(record):
            os.remove(record)
    output = os.path.join(WORK, "explanation.txt")
    code = prefix.run("D:\\launcher-explain.exe", stdout_path=output)
    with open(output, "rb") as handle:
        for line in handle.read().decode("cp1252").splitlines():
            print("    " + line)
    started = [r for r in records if os.path.exists(r)]
    print("\n  launcher-explain.exe ended with exit code %d and started %s." %
          (code, "nothing" if not started else ", ".join(started)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--release", action="store_true", help="run the 32-bit release executable itself")
    add_wine_options(parser)
    args = parser.parse_args()
    launcher = RELEASE if args.release else LAUNCHER

    print("Pictavera launcher demo")
    print("=======================")
    print("Built %s (%d bytes): the 32-bit release executable." % (os.path.relpath(RELEASE, ROOT),
                                                                   os.path.getsize(RELEASE)))
    if args.release:
        print("This demo runs that very file under 32-bit Wine, inside a small Debian guest under QEMU.")
    else:
        print("Built %s: the same program for x86_64, which Wine on this machine can run." %
              os.path.relpath(LAUNCHER, ROOT))
        print("(tools/demo --release runs the 32-bit release itself, in a guest with 32-bit Wine.)")

    prefix, existing = prefix_from_options(args, os.path.join(WORK, "prefix"))
    if existing:
        print("\nUsing the Windows installation prepared under Wine in %s." % prefix.path, flush=True)
        prefix.use_existing()
    else:
        print("\nCreating a private Windows installation under Wine (about 10 seconds)...", flush=True)
        prefix.create()
    prefix.set_windows_version("win7")
    disc = os.path.join(WORK, "disc")
    shutil.rmtree(disc, ignore_errors=True)
    os.makedirs(os.path.join(disc, "Pictavera"))
    shutil.copy(launcher, os.path.join(disc, "launcher.exe"))
    # launcher-explain.exe of the same build lies beside the launcher, as it ships.
    shutil.copy(os.path.join(os.path.dirname(launcher), "launcher-explain.exe"),
                os.path.join(disc, "launcher-explain.exe"))
    stubs = stubs_of(launcher)
    shutil.copy(os.path.join(stubs, "record_stub.exe"), os.path.join(disc, "Pictavera", "Setup.exe"))
    os.makedirs(prefix.c_drive("Program Files", "Pictavera"), exist_ok=True)
    shutil.copy(os.path.join(stubs, "app_2_0_24_0.exe"), prefix.c_drive("Program Files", "Pictavera", "Pictavera.exe"))
    prefix.map_drive("d", disc)
    print("The sample disc is drive D: of a Windows 7 system:")
    print("  D:\\launcher.exe")
    print("  D:\\Pictavera\\Setup.exe   (a stand-in installer that writes down how it was started)")
    print("and %s is a stand-in application with product version 2.0.24.0." % APP)

    try:
        show_run(prefix, disc, "Run 1: nothing installed", None,
                 "The registry has no HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera, so the launcher falls back\n"
                 "to the installer beside it, through the shell (Windows 7 and later).")
        show_run(prefix, disc, "Run 2: an installed copy registered", [("{8E1C5A2B}", ("sz", APP))],
                 "The registry now holds HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora\\Pictavera\\{8E1C5A2B} with\n"
                 "AppName = %s. The file exists and its product version 2.0.24.0\n"
                 "passes the version gate, so the launcher starts it instead of the installer." % APP)
        print("\nBoth programs received the drive root of the disc, D:\\, in the -param option.")
        show_explanation(prefix, disc, stubs)
    finally:
        prefix.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
