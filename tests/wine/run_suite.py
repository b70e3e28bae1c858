#!/usr/bin/env python3
"""End-to-end runs of a real launcher.exe under Wine, either build.

One Wine prefix serves a suite run: a private one created under --work, or
with --prefix one made before (the 32-bit guest's). For each scenario the
disc folder is laid out afresh and mapped to D:, the install entries are
written into the registry views, the Windows version is set, the launcher is
run and everything it started is waited for. Every program the launcher
could start is a stub that records how it was started, so each scenario
asserts exactly which program started, with which command line, working
folder and show state, that nothing else started, and that the launcher
exited with 0. The stubs must be built for the launcher's architecture (the
stubs folder of the same build); a scenario that cannot apply to that
architecture says why instead of running.

With --explain, every scenario that runs the launcher also runs
launcher-explain.exe beside it (with no argument, and from elsewhere with the
launcher's path when the launcher has another name, where the run beside it
must say that no launcher.exe is there): it must exit with 0,
start nothing, and end with a verdict naming exactly the program, way,
parameters and working folder the launcher really started, or nothing (with a
Reason naming the installer where the launcher asked for one that is not
there); and its command line is checked once. With --console, the console runs
of launcher-explain.exe (console_runs.py) follow, on the same prefix.

    run_suite.py --launcher launcher.exe --stubs DIR --work DIR [--explain launcher-explain.exe [--console]]
                 [--only NAME...] [--wine LOADER --wineserver SERVER] [--prefix EXISTING]
"""
import argparse
import glob
import os
import shutil
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_runs import ConsoleChecks  # noqa: E402
from wine_prefix import SetupError, add_wine_options, prefix_from_options, read_record, registry_file  # noqa: E402

COMMAND = "-runtype {1} -cmd {C010F587-1433-4476-BEDB-0D364F61A05F} -param {%s\\}"
APP = "C:\\apps\\%s\\Pictavera.exe"


def app(stub):
    return ("sz", APP % stub)


class Scenario:
    def __init__(self, name, windows, expect, entries=None, launcher="launcher.exe", folder="", lang=None,
                 planted_dll=False, planted_exe=None, run=None, entries64=None, arguments=(), minimized=False,
                 decoy_folder=None, unexplained=None, not_for=None, exact_names=False, started_by=None,
                 installer="there"):
        self.name = name
        self.windows = windows          # winecfg -v name
        # ("installer", "shell"|"cmdline"), ("app", stub), ("planted dll",), ("nothing",), or ("checks",):
        # the program run instead of the launcher checks itself and reports in its own record.
        self.expect = expect
        self.entries = entries          # None: no application key; else [(name, (type, value))]
        self.launcher = launcher        # the launcher's file name on the disc
        self.folder = folder            # the launcher's folder below D:\, with a trailing backslash
        self.lang = lang                # locale, which sets Wine's ANSI code page
        self.planted_dll = planted_dll  # a version.dll beside the launcher, with native DLLs preferred
        self.planted_exe = planted_exe  # a program planted on the disc, as a path below D:\
        self.run = run                  # run this program of the disc instead of the launcher
        self.entries64 = entries64      # entries in the 64-bit view only
        self.arguments = arguments      # on the launcher's own command line
        self.minimized = minimized      # the launcher itself started minimized
        self.decoy_folder = decoy_folder  # another folder below D:\ with a Pictavera\Setup.exe that must not start
        # Why launcher-explain.exe is not run: only for scenarios that run another program than the launcher.
        self.unexplained = unexplained
        if (run is None) != (unexplained is None):
            raise ValueError("%s: a scenario that runs another program says why it is not explained" % name)
        self.not_for = not_for or {}    # {architecture: why the scenario cannot apply to that build}
        # The started program is told by its path as Windows holds it: the ANSI
        # path of a name the code page cannot write is itself a look-alike.
        self.exact_names = exact_names
        # How the started program was named on its command line: "wide", by its
        # path as Windows holds it (in quotes, and alone on a bare command line);
        # "short", by another form that the ANSI code page writes exactly.
        self.started_by = started_by
        # "there", or missing: "no file" (an empty Pictavera folder) or "no folder" (not even that).
        self.installer = installer


# Under code page 1252 (en_US) the č of Účty has only the look-alike c, so
# Windows' ANSI interfaces give that folder as Úcty: the folder of a planted twin.
NOT_IN_1252 = "\u00da\u010dty"
LOOK_ALIKE = "\u00dacty"

# Two folders of 70 katakana: 140 bytes each in code page 932, so the launcher's
# ANSI path is longer than 259 bytes and Windows hands it back cut.
DEEP = "\u30bd" * 70 + "\\" + "\u30bd" * 70 + "\\"

# 28 nested folders named čč: 84 characters, but Wine gives each name the code
# page cannot write an 8-character short name (underscores, a '~' and a hash),
# so the short form of a path through them passes 259 characters while the
# path itself is well under. Under code page 1252 their ANSI form is the
# look-alike chain cc\cc\..., where a twin can be planted.
NO_SHORT_FORM = "\\".join(["\u010d\u010d"] * 28)
NO_SHORT_FORM_LOOK_ALIKE = "\\".join(["cc"] * 28)

# The application stub 2.0.24.0 made for the Itanium (tests/wine/CMakeLists.txt):
# its version reads, but no Windows the launcher runs on starts it.
FOREIGN = "app_2_0_24_0_ia64"

SCENARIOS = [
    # Windows 7: the installer is started through the shell.
    Scenario("typical run: registered copy 2.0.24.0 is started", "win7", ("app", "app_2_0_24_0"),
             entries=[("{8E1C}", app("app_2_0_24_0"))]),
    Scenario("typical run: nothing installed, installer through the shell", "win7", ("installer", "shell")),
    Scenario("application key without entries", "win7", ("installer", "shell"), entries=[]),
    Scenario("1.5.24.504 accepted", "win7", ("app", "app_1_5_24_504"), entries=[("e", app("app_1_5_24_504"))]),
    Scenario("1.5.24.503 rejected", "win7", ("installer", "shell"), entries=[("e", app("app_1_5_24_503"))]),
    Scenario("product 2.0.25.0 rejected although file version is 2.0.24.5", "win7", ("installer", "shell"),
             entries=[("e", app("app_2_0_25_0"))]),
    Scenario("product 2.0.24.5 accepted although file version is 2.0.25.0", "win7", ("app", "app_2_0_24_5"),
             entries=[("e", app("app_2_0_24_5"))]),
    Scenario("65535.0.24.0 accepted", "win7", ("app", "app_65535_0_24_0"),
             entries=[("e", app("app_65535_0_24_0"))]),
    Scenario("0.5.24.504 rejected", "win7", ("installer", "shell"), entries=[("e", app("app_0_5_24_504"))]),
    Scenario("entry naming a folder is passed over", "win7", ("installer", "shell"),
             entries=[("e", ("sz", "C:\\apps\\folder.exe"))]),
    Scenario("executable without version resource is passed over", "win7", ("installer", "shell"),
             entries=[("e", app("noversion"))]),
    Scenario("environment reference is not expanded", "win7", ("installer", "shell"),
             entries=[("e", ("expand_sz", "%SystemDrive%\\apps\\app_2_0_24_0\\Pictavera.exe"))]),
    Scenario("number value is passed over", "win7", ("installer", "shell"), entries=[("e", ("dword", 0x41))]),
    Scenario("binary value holding a path is used: the type is not examined", "win7", ("app", "app_2_0_24_0"),
             entries=[("e", ("binary", (APP % "app_2_0_24_0").encode() + b"\0"))]),
    Scenario("two qualifying entries: only the first is started", "win7", ("app", "app_2_0_24_0"),
             entries=[("1-first", app("app_2_0_24_0")), ("2-second", app("app_1_5_24_504"))]),
    Scenario("rejected entry, then a qualifying one", "win7", ("app", "app_2_0_24_5"),
             entries=[("1-old", app("app_1_5_24_503")), ("2-new", app("app_2_0_24_5"))]),
    # The launcher reads the 32-bit view: the 32-bit build with KEY_READ alone,
    # redirected there by Windows, the x86_64 build by asking for that view.
    Scenario("entry in the 64-bit view only is not seen", "win7", ("installer", "shell"),
             entries64=[("e", app("app_2_0_24_0"))]),
    Scenario("entries in both views: the one in the 32-bit view is started", "win7", ("app", "app_1_5_24_504"),
             entries=[("e", app("app_1_5_24_504"))], entries64=[("a", app("app_2_0_24_0"))]),
    Scenario("launcher in a folder: installer beside it, drive root as parameter", "win7", ("installer", "shell"),
             folder="Disk1\\Tools\\", launcher="launch.exe"),
    Scenario("launcher in a folder: registered copy gets the drive root", "win7", ("app", "app_2_0_24_0"),
             folder="Disk1\\Tools\\", launcher="launch.exe", entries=[("e", app("app_2_0_24_0"))]),
    Scenario("code page 932: launcher name starting with a character whose second byte is 0x5C", "win7",
             ("installer", "shell"), folder="\u30bd\\", launcher="\u30bdlaunch.exe", lang="ja_JP.UTF-8"),
    # GetModuleFileNameA cuts the path; the whole path has a short form that
    # fits, written exactly: the installer beside the launcher starts by it.
    Scenario("own path cut short: the installer beside it starts by its short path, never one in the folder the "
             "cut path names", "win7", ("installer", "shell"), folder=DEEP, launcher="launch.exe",
             lang="ja_JP.UTF-8", decoy_folder=DEEP.split("\\")[0] + "\\", exact_names=True, started_by="short"),
    Scenario("own path cut short: a registered copy still starts with the drive root", "win7",
             ("app", "app_2_0_24_0"), folder=DEEP, launcher="launch.exe", lang="ja_JP.UTF-8",
             entries=[("e", app("app_2_0_24_0"))]),
    Scenario("planted version.dll is not loaded (Windows 7)", "win7", ("app", "app_2_0_24_0"),
             entries=[("e", app("app_2_0_24_0"))], planted_dll=True),
    Scenario("control: a program importing version.dll loads the planted copy", "win7", ("planted dll",),
             planted_dll=True, run="naive_importer.exe", unexplained="runs a naive importer, not the launcher"),
    Scenario("arguments and show state given to the launcher change nothing", "win7", ("installer", "shell"),
             arguments=("/S", "-param", "{E:\\}"), minimized=True),
    Scenario("arguments given to the launcher change nothing (registered copy)", "win7", ("app", "app_2_0_24_0"),
             entries=[("e", app("app_2_0_24_0"))], arguments=("--install",), minimized=True),
    Scenario("the Windows services as filled on Windows 7 (search narrowed)", "win7", ("checks",),
             run="system_services_check.exe", unexplained="runs the check of the services' fill, not the launcher"),
    Scenario("launcher in a folder the code page cannot write: its installer starts, never the look-alike's",
             "win7", ("installer", "shell"), folder=NOT_IN_1252 + "\\", lang="en_US.UTF-8",
             decoy_folder=LOOK_ALIKE + "\\", exact_names=True),
    # In the field: a Cyrillic name on a Western European Windows (no look-alike
    # at all, the ANSI form holds '?'), Latin letters with diacritics on a
    # Japanese one.
    Scenario("launcher in a Cyrillic folder under code page 1252: its installer starts", "win7",
             ("installer", "shell"), folder="\u0414\u0438\u0441\u043a\\", lang="en_US.UTF-8", exact_names=True),
    Scenario("launcher in a folder with diacritics under code page 932: its installer starts", "win7",
             ("installer", "shell"), folder=NOT_IN_1252 + "\\", lang="ja_JP.UTF-8", exact_names=True),
    Scenario("AppName the code page cannot write: the real copy starts, never its look-alike", "win7",
             ("app", NOT_IN_1252), entries=[("e", app(NOT_IN_1252))], lang="en_US.UTF-8", exact_names=True),
    # Neither the path nor its short form can be written in ANSI: the program
    # is started by its path as Windows holds it.
    Scenario("launcher in folders whose short path does not fit: its installer starts through the shell by its "
             "own path, never the look-alike's", "win7", ("installer", "shell"), folder=NO_SHORT_FORM + "\\",
             lang="en_US.UTF-8", decoy_folder=NO_SHORT_FORM_LOOK_ALIKE + "\\", exact_names=True,
             started_by="wide"),
    Scenario("AppName whose short path does not fit: the real copy starts by its own path, never its look-alike",
             "win7", ("app", NO_SHORT_FORM), entries=[("e", app(NO_SHORT_FORM))], lang="en_US.UTF-8",
             exact_names=True, started_by="wide"),
    Scenario("Windows 10: installer through the shell", "win10", ("installer", "shell")),
    Scenario("Windows 10: registered copy", "win10", ("app", "app_1_5_24_504"),
             entries=[("e", app("app_1_5_24_504"))]),
    # Before Windows 7: the installer is run as a bare command line.
    Scenario("Vista: installer as a command line", "vista", ("installer", "cmdline")),
    Scenario("Vista: registered copy through the shell", "vista", ("app", "app_2_0_24_0"),
             entries=[("e", app("app_2_0_24_0"))]),
    Scenario("planted version.dll is not loaded (Vista)", "vista", ("app", "app_2_0_24_0"),
             entries=[("e", app("app_2_0_24_0"))], planted_dll=True),
    Scenario("XP: installer as a command line", "winxp64", ("installer", "cmdline")),
    Scenario("XP: rejected copy, installer as a command line", "winxp64", ("installer", "cmdline"),
             entries=[("e", app("app_1_5_24_503"))]),
    Scenario("XP: launcher in a folder the code page cannot write: its installer runs, never the look-alike's",
             "winxp64", ("installer", "cmdline"), folder=NOT_IN_1252 + "\\", lang="en_US.UTF-8",
             decoy_folder=LOOK_ALIKE + "\\", exact_names=True),
    Scenario("XP: launcher in folders whose short path does not fit: its installer runs as a command line by its "
             "own path, never the look-alike's", "winxp64", ("installer", "cmdline"), folder=NO_SHORT_FORM + "\\",
             lang="en_US.UTF-8", decoy_folder=NO_SHORT_FORM_LOOK_ALIKE + "\\", exact_names=True,
             started_by="wide"),
    Scenario("planted my.exe does not run instead of the installer from a folder with a blank", "winxp64",
             ("installer", "cmdline"), folder="my disc\\", planted_exe="my.exe"),
    Scenario("the Windows services as filled on XP (DLLs preloaded)", "winxp64", ("checks",),
             run="system_services_check.exe", unexplained="runs the check of the services' fill, not the launcher"),
    Scenario("planted version.dll is not loaded (XP)", "winxp64", ("app", "app_2_0_24_0"),
             entries=[("e", app("app_2_0_24_0"))], planted_dll=True),
    # A registered copy Windows will not run (a program for another processor,
    # its version 2.0.24.0 readable): the shell refuses it, and the launcher
    # goes on as past a copy that does not qualify, to the next entry, then the
    # installer.
    Scenario("registered copy Windows will not run: the installer starts instead", "win7", ("installer", "shell"),
             entries=[("e", app(FOREIGN))]),
    Scenario("registered copy Windows will not run, then a good copy: the good copy starts, not the installer",
             "win7", ("app", "app_1_5_24_504"),
             entries=[("1-foreign", app(FOREIGN)), ("2-good", app("app_1_5_24_504"))]),
    Scenario("XP: registered copy Windows will not run: the installer runs as a command line", "winxp64",
             ("installer", "cmdline"), entries=[("e", app(FOREIGN))]),
    # The installer is not on the disc: the launcher still asks for it, and nothing starts.
    Scenario("installer missing (Windows 7): the shell is asked for it, nothing starts", "win7", ("nothing",),
             installer="no file"),
    Scenario("installer missing, no Pictavera folder either (Vista): nothing starts", "vista", ("nothing",),
             installer="no folder"),
    Scenario("installer missing (XP), folder with a blank: the command line starts nothing", "winxp64",
             ("nothing",), folder="my disc\\", installer="no file"),
    Scenario("installer missing: a registered copy starts all the same", "win7", ("app", "app_2_0_24_0"),
             entries=[("e", app("app_2_0_24_0"))], installer="no folder"),
]


EXPLAIN = "launcher-explain.exe"
VERDICT_LABELS = ("Would start:", "How:", "Parameters:", "Working folder:")


def read_verdict(text):
    """{label: value} of the closing verdict lines of an explanation."""
    verdict = {}
    for line in text.splitlines():
        for label in VERDICT_LABELS:
            if line.startswith(label):
                verdict[label] = line[17:]
    return verdict


def program_of(command_line):
    """The program a command line names: quoted, or up to the first blank."""
    if command_line.startswith('"'):
        return command_line[1:].split('"', 1)[0]
    return command_line.split(" ", 1)[0]


def shown(text, encoding):
    """`text` as the explanation shows a path as Windows holds it: each
    character the code page cannot write exactly as \\u+XXXX."""
    def exact(character):
        try:
            return character.encode(encoding).decode(encoding) == character
        except UnicodeError:
            return False
    return "".join(c if exact(c) else "\\u+%04X" % ord(c) for c in text)


def verdict_of_start(fields, way, wide_encoding=None):
    """The verdict that names the start a stub recorded: `fields` from its
    record (None when nothing started), `way` "shell" or "cmdline". The program
    is the one its command line names, as the launcher asked for it (a short
    path, where the launcher used one). The working folder a program gets from
    the shell is recorded without its closing backslash; one given none
    inherits the launcher's C:\\work. A start through the wide services
    (`wide_encoding` given) is named by its wide command line, as shown in that
    code page, since the ANSI one holds a look-alike."""
    if fields is None:
        return {"Would start:": "nothing"}
    prefix = "w" if wide_encoding else ""
    command_line = fields[prefix + "cmdline"]
    cwd = fields[prefix + "cwd"]
    if wide_encoding:
        command_line, cwd = shown(command_line, wide_encoding), shown(cwd, wide_encoding)
    folder = cwd + "\\" if way == "shell" and cwd != "C:\\work" else "(not set)"
    return {"Would start:": program_of(command_line),
            "How:": "through the shell" if way == "shell" else "as a command line",
            "Parameters:": fields["args"] or "(none)", "Working folder:": folder}


def naming_problems(started_by, way, fields, path):
    """Whether the program at `path` was named on its wide command line as
    `started_by` says: "wide", by that path in quotes, alone on a bare command
    line; "short", by another form that reads the same on the ANSI command
    line, so that the code page writes it exactly."""
    wide = fields.get("wcmdline", "")
    if started_by == "wide":
        if way == "cmdline" and wide != '"%s"' % path:
            return ["wcmdline: got %r, expected the quoted path alone" % wide]
        if not wide.startswith('"%s"' % path):
            return ["wcmdline: got %r, expected it to start with the quoted path %r" % (wide, path)]
        return []
    named = program_of(wide)
    if named == path or named != program_of(fields.get("cmdline", "")):
        return ["wcmdline: got %r (ANSI %r), expected another form of %r, the same on both"
                % (wide, fields.get("cmdline"), path)]
    return []


def describe_record(path, encoding):
    """What a stub that should not have started recorded, for the failure message."""
    if not path.endswith(".exe.record"):
        return ""
    fields = read_record(path, encoding)
    return " (it recorded %s)" % ", ".join("%s=%r" % (key, fields[key]) for key in ("wpath", "cmdline", "wcwd")
                                           if key in fields)


I386 = "i386"
X86_64 = "x86-64"
MACHINES = {0x14C: I386, 0x8664: X86_64}


def architecture(path):
    """The processor a Windows executable or DLL is built for, from its PE header."""
    with open(path, "rb") as handle:
        head = handle.read(4096)
    if head[:2] != b"MZ" or len(head) < 0x40:
        raise SetupError("%s is not a Windows executable" % path)
    offset = struct.unpack_from("<I", head, 0x3C)[0]
    if head[offset:offset + 4] != b"PE\0\0":
        raise SetupError("%s is not a Windows executable" % path)
    machine = struct.unpack_from("<H", head, offset + 4)[0]
    return MACHINES.get(machine, "machine 0x%x" % machine)


class Suite:
    def __init__(self, launcher, stubs, work, prefix, existing_prefix=False, explain=None):
        self.explain = explain
        self.launcher = launcher
        self.stubs = stubs
        self.work = os.path.abspath(work)
        self.prefix = prefix
        self.existing_prefix = existing_prefix
        self.disc = os.path.join(self.work, "disc")
        self.architecture = None

    def set_up(self):
        for needed in [self.launcher, os.path.join(self.stubs, "record_stub.exe"),
                       os.path.join(self.stubs, "planted", "version.dll"), os.path.join(self.stubs, FOREIGN + ".exe")]:
            if not os.path.isfile(needed):
                raise SetupError("%s is missing: build the launcher's preset (mingw-x86 or mingw-x64)" % needed)
        if self.explain and not os.path.isfile(self.explain):
            raise SetupError("%s is missing: build the launcher's preset (mingw-x86 or mingw-x64)" % self.explain)
        self.architecture = architecture(self.launcher)
        # Stubs of the other build would prove nothing about this one's process.
        for stub in ["record_stub.exe", "naive_importer.exe", "system_services_check.exe", "planted/version.dll"]:
            if architecture(os.path.join(self.stubs, stub)) != self.architecture:
                raise SetupError("%s is not built for %s like the launcher: use the stubs of its build"
                                 % (stub, self.architecture))
        # A copy that Windows would run would make its scenarios pass over nothing.
        if architecture(os.path.join(self.stubs, FOREIGN + ".exe")) in MACHINES.values():
            raise SetupError("%s.exe is built for a processor Windows runs programs of: make it again" % FOREIGN)
        if self.explain and architecture(self.explain) != self.architecture:
            raise SetupError("%s is not built for %s like the launcher: use the one of its build"
                             % (self.explain, self.architecture))
        print("launcher: %s (%s), Wine: %s" % (self.launcher, self.architecture, self.prefix.wine), flush=True)
        started = time.monotonic()
        os.makedirs(self.work, exist_ok=True)
        if self.existing_prefix:
            self.prefix.use_existing()
            print("prefix %s taken as it is" % self.prefix.path, flush=True)
        else:
            self.prefix.create()
            print("prefix created in %.1f s" % (time.monotonic() - started), flush=True)
        apps = self.prefix.c_drive("apps")
        shutil.rmtree(apps, ignore_errors=True)
        for stub in glob.glob(os.path.join(self.stubs, "app_*.exe")):
            name = os.path.splitext(os.path.basename(stub))[0]
            os.makedirs(os.path.join(apps, name))
            shutil.copy(stub, os.path.join(apps, name, "Pictavera.exe"))
        os.makedirs(os.path.join(apps, "noversion"))
        shutil.copy(os.path.join(self.stubs, "record_stub.exe"), os.path.join(apps, "noversion", "Pictavera.exe"))
        os.makedirs(os.path.join(apps, "folder.exe"))
        # An installed copy in a folder the code page cannot write, and a program
        # that passes the gate as well at its look-alike path.
        for folder, stub in ((NOT_IN_1252, "app_2_0_24_0"), (LOOK_ALIKE, "app_2_0_24_5"),
                             (NO_SHORT_FORM, "app_2_0_24_0"), (NO_SHORT_FORM_LOOK_ALIKE, "app_2_0_24_5")):
            os.makedirs(os.path.join(apps, *folder.split("\\")))
            shutil.copy(os.path.join(self.stubs, stub + ".exe"), os.path.join(apps, *folder.split("\\"),
                                                                              "Pictavera.exe"))
        self.prefix.map_drive("d", self.disc)
        self.prefix.start_session()

    def lay_out_disc(self, scenario):
        shutil.rmtree(self.disc, ignore_errors=True)
        folder = self.folder_of_launcher(scenario)
        os.makedirs(folder if scenario.installer == "no folder" else os.path.join(folder, "Pictavera"))
        shutil.copy(self.launcher, os.path.join(folder, scenario.launcher))
        if scenario.installer == "there":
            shutil.copy(os.path.join(self.stubs, "record_stub.exe"), os.path.join(folder, "Pictavera", "Setup.exe"))
        if scenario.planted_dll:
            shutil.copy(os.path.join(self.stubs, "planted", "version.dll"), os.path.join(folder, "version.dll"))
        if scenario.planted_exe:
            shutil.copy(os.path.join(self.stubs, "record_stub.exe"), os.path.join(self.disc, scenario.planted_exe))
        if scenario.run:
            shutil.copy(os.path.join(self.stubs, scenario.run), os.path.join(folder, scenario.run))
        elif self.explain:
            shutil.copy(self.explain, os.path.join(folder, EXPLAIN))
        if scenario.decoy_folder:
            decoy = os.path.join(self.disc, *scenario.decoy_folder.split("\\"), "Pictavera")
            os.makedirs(decoy, exist_ok=True)
            shutil.copy(os.path.join(self.stubs, "record_stub.exe"), os.path.join(decoy, "Setup.exe"))

    def records(self):
        found = glob.glob(os.path.join(self.disc, "**", "*.record"), recursive=True)
        return found + glob.glob(os.path.join(self.prefix.c_drive("apps"), "**", "*.record"), recursive=True)

    def clear_records(self):
        for record in self.records():
            os.remove(record)

    def folder_of_launcher(self, scenario):
        """The Linux path of the folder the scenario puts the launcher in."""
        return os.path.join(self.disc, *scenario.folder.split("\\"))

    def expected(self, scenario):
        """(record file, {key: value}) that the one start must leave behind."""

        def shell_start(path, cwd):
            args = COMMAND % "D:"
            return {"path": path, "args": args, "cmdline": '"%s" %s' % (path, args), "cwd": cwd, "show": "1"}

        here = self.folder_of_launcher(scenario)
        kind = scenario.expect[0]
        if scenario.exact_names and kind in ("app", "installer"):
            return self.expected_by_exact_name(scenario)
        if kind == "nothing":
            return None, {}
        if kind == "planted dll":
            return os.path.join(here, "version.dll.record"), {}
        if kind == "checks":
            return os.path.join(here, scenario.run + ".record"), {}
        if kind == "app":
            record = os.path.join(self.prefix.c_drive("apps"), scenario.expect[1], "Pictavera.exe.record")
            return record, shell_start(APP % scenario.expect[1], "C:\\work")
        launcher_folder = "D:\\" + scenario.folder
        path = launcher_folder + "Pictavera\\Setup.exe"
        record = os.path.join(here, "Pictavera", "Setup.exe.record")
        if scenario.expect[1] == "shell":
            return record, shell_start(path, launcher_folder + "Pictavera")
        command_line = '"%s"' % path if " " in path else path
        return record, {"path": path, "args": "", "cmdline": command_line, "cwd": "C:\\work", "show": "1"}

    def expected_by_exact_name(self, scenario):
        """(record file, {key: value}) for a start told apart by the paths the
        stub recorded as Windows holds them: its own and its working folder's."""
        args = COMMAND % "D:"
        if scenario.expect[0] == "app":
            record = os.path.join(self.prefix.c_drive("apps"), *scenario.expect[1].split("\\"), "Pictavera.exe.record")
            return record, {"wpath": APP % scenario.expect[1], "args": args, "wcwd": "C:\\work", "show": "1"}
        folder = "D:\\" + scenario.folder + "Pictavera"
        record = os.path.join(self.folder_of_launcher(scenario), "Pictavera", "Setup.exe.record")
        if scenario.expect[1] == "shell":
            return record, {"wpath": folder + "\\Setup.exe", "args": args, "wcwd": folder, "show": "1"}
        return record, {"wpath": folder + "\\Setup.exe", "args": "", "wcwd": "C:\\work", "show": "1"}

    def run(self, scenario):
        """A list of problems; empty when the scenario holds."""
        self.prefix.set_windows_version(scenario.windows)
        self.prefix.import_registry(registry_file(scenario.entries, scenario.entries64))
        self.lay_out_disc(scenario)
        self.clear_records()
        program = "D:\\" + scenario.folder + (scenario.run or scenario.launcher)
        exit_code = self.prefix.run(program, lang=scenario.lang,
                                    dll_overrides="version=n,b" if scenario.planted_dll else None,
                                    arguments=scenario.arguments, minimized=scenario.minimized)
        problems = []
        if (scenario.run is None or scenario.expect[0] == "checks") and exit_code != 0:
            problems.append("%s exit code %d, expected 0" % (scenario.run or "launcher", exit_code))
        expected_record, expected_fields = self.expected(scenario)
        # Windows file names ignore case: a DLL may name itself VERSION.dll.
        records = {os.path.abspath(r).lower(): r for r in self.records()}
        found = records.pop(os.path.abspath(expected_record).lower(), None) if expected_record else None
        if found is None and expected_record:
            problems.append("expected start did not happen: no %s" % os.path.relpath(expected_record, self.work))
        encoding = "cp932" if scenario.lang and scenario.lang.startswith("ja") else "cp1252"
        for other in records.values():
            problems.append("something else started: %s%s" % (os.path.relpath(other, self.work),
                                                                  describe_record(other, encoding)))
        if found is not None and scenario.expect[0] == "checks":
            with open(found, encoding="latin-1") as report:
                lines = report.read().splitlines()
            if not lines or not lines[-1].endswith(" 0 failed"):
                problems += lines or ["the checks wrote no report"]
        got = read_record(found, encoding) if found is not None else None
        if found is not None and expected_fields:
            for key, want in expected_fields.items():
                if got.get(key) != want:
                    problems.append("%s: got %r, expected %r" % (key, got.get(key), want))
        if found is not None and scenario.started_by:
            way = "shell" if scenario.expect[0] == "app" else scenario.expect[-1]
            problems += naming_problems(scenario.started_by, way, got, expected_fields["wpath"])
        if self.explain and scenario.run is None:
            way = "shell" if scenario.expect[0] == "app" else scenario.expect[-1]
            reason = None
            if scenario.expect[0] == "nothing" and scenario.installer != "there":
                # Refused as Windows refuses a start of a program that is not there.
                answer = "not found, code 2" if scenario.installer == "no file" else "the folder does not exist, code 3"
                if scenario.windows in ("win7", "win10"):
                    words = "through the shell (%s)" % answer
                else:
                    words = "as a command line (%s); only a refusal for elevation is met with a second start" % answer
                reason = "D:\\%sPictavera\\Setup.exe: refused by Windows %s" % (scenario.folder, words)
            wide_encoding = encoding if scenario.started_by == "wide" else None
            problems += self.check_explanations(scenario, verdict_of_start(got, way, wide_encoding), encoding, reason)
        return problems

    def check_explain_arguments(self):
        """launcher-explain.exe's command line, where the ANSI code page is 1252:
        --help prints the usage, and wrong arguments (--save without FILE or
        twice among them) exit with 2 and explain nothing."""
        shutil.copy(self.explain, self.prefix.c_drive("work", EXPLAIN))
        cases = [(("--help",), 0, "Usage: launcher-explain.exe [--save FILE] [PATH]"),
                 (("D:\\launcher.exe", "E:\\launcher.exe"), 2, ""),
                 (("--verbose",), 2, ""),
                 (("--save",), 2, ""),
                 (("--save", "a.txt", "--save", "b.txt"), 2, ""),
                 (("D:\\" + "a" * 250 + "\\launcher.exe",), 2, ""),
                 # Not a character of code page 1252, but a path the launcher can be at: explained.
                 (("D:\\\u30bd\\launcher.exe",), 0, "Pictavera launcher: what it does on this machine, and why"),
                 (("--", "D:\\launcher.exe"), 0, "Pictavera launcher: what it does on this machine, and why")]
        problems = []
        output = os.path.join(self.work, "explanation-arguments.txt")
        for arguments, want_code, want_start in cases:
            code = self.prefix.run("C:\\work\\" + EXPLAIN, arguments=arguments, stdout_path=output)
            with open(output, "rb") as handle:
                text = handle.read().decode("cp1252", errors="replace")
            if code != want_code or not text.startswith(want_start) or (want_start == "" and text):
                problems.append("%r: exit code %d and output %r, expected %d and %r" %
                                (arguments, code, text[:60], want_code, want_start or "none"))
        return problems

    def check_explanations(self, scenario, expected, encoding, reason=None):
        """Runs launcher-explain.exe beside the launcher with no argument and,
        when the launcher has another name than launcher.exe, from C:\\work with
        the launcher's path; each must start nothing and give `expected`, and
        the `reason` for starting nothing when one is given. Beside a launcher
        of another name, with no argument, it explains a launcher.exe that is
        not there: it must say that nothing starts, and why."""
        launcher_path = "D:\\" + scenario.folder + scenario.launcher
        beside_path = "D:\\" + scenario.folder + "launcher.exe"
        beside = (expected, reason)
        # A path that does not fit 259 characters reaches the launcher cut short, and is not checked.
        if scenario.launcher != "launcher.exe" and len(beside_path) <= 259:
            beside = ({"Would start:": "nothing"}, "there is no launcher at " + beside_path)
        runs = [("beside the launcher", "D:\\" + scenario.folder + EXPLAIN, (), beside)]
        if scenario.launcher != "launcher.exe":
            shutil.copy(self.explain, self.prefix.c_drive("work", EXPLAIN))
            runs.append(("given the launcher's path", "C:\\work\\" + EXPLAIN, (launcher_path,), (expected, reason)))
        problems = []
        for number, (how, program, arguments, (want, why)) in enumerate(runs):
            self.clear_records()
            output = os.path.join(self.work, "explanation-%d.txt" % number)
            exit_code = self.prefix.run(program, lang=scenario.lang, arguments=arguments, stdout_path=output,
                                        dll_overrides="version=n,b" if scenario.planted_dll else None)
            for record in self.records():
                problems.append("explanation %s started something: %s" % (how, os.path.relpath(record, self.work)))
            with open(output, "rb") as handle:
                text = handle.read().decode(encoding, errors="replace")
            # A path longer than 259 characters cannot be given to the launcher.
            if arguments and len(launcher_path) > 259:
                if exit_code != 2 or text:
                    problems.append("explanation %s: exit code %d and %d characters of output, expected 2 and none "
                                    "for a path longer than 259 characters" % (how, exit_code, len(text)))
                continue
            if exit_code != 0:
                problems.append("explanation %s: exit code %d, expected 0" % (how, exit_code))
            verdict = read_verdict(text)
            if verdict != want:
                problems.append("explanation %s says %r, expected %r" % (how, verdict, want))
            said = [line[17:] for line in text.splitlines() if line.startswith("Reason:")]
            if why is not None and said != [why]:
                problems.append("explanation %s gives the reason %r, expected %r" % (how, said, why))
        return problems


def run_contract(suite, probe, output):
    """The contract table's real side on the suite's prefix (for the 32-bit
    build, in the same guest boot): its lines are compared by the separate
    check wine_contract, so a failure here is only reported."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "contract"))
    from compare_contract import run_on_wine  # noqa: E402
    started = time.monotonic()
    try:
        run_on_wine(suite.prefix, os.path.abspath(probe), suite.stubs, os.path.join(suite.work, "contract"), output)
        print("contract table run under Wine, lines in %s (compared by wine_contract) %4.1f s"
              % (output, time.monotonic() - started), flush=True)
    except Exception as error:  # noqa: BLE001 -- reported through the output folder to wine_contract
        print("contract table could not run under Wine: %s" % error, flush=True)
    suite.prefix.map_drive("d", suite.disc)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--launcher", required=True, help="the launcher.exe to run, of either build")
    parser.add_argument("--stubs", required=True, help="the stubs folder of the same build")
    parser.add_argument("--work", required=True, help="a folder for the disc (and the prefix, without --prefix)")
    parser.add_argument("--explain",
                        help="launcher-explain.exe of the same build, run beside the launcher in every scenario")
    parser.add_argument("--console", action="store_true",
                        help="then run launcher-explain.exe with a pseudo-terminal as its console (console_runs.py)")
    parser.add_argument("--only", nargs="*", help="run only scenarios whose name contains one of these")
    parser.add_argument("--contract", metavar="PROBE",
                        help="first run the contract table's contract_probe.exe of the same build on the prefix "
                             "(tests/contract), leaving its lines in --contract-output for compare_contract.py")
    parser.add_argument("--contract-output", metavar="DIR", help="where --contract leaves the lines")
    add_wine_options(parser)
    args = parser.parse_args()

    prefix, existing = prefix_from_options(args, os.path.join(os.path.abspath(args.work), "prefix"))
    suite = Suite(os.path.abspath(args.launcher), os.path.abspath(args.stubs), args.work, prefix, existing,
                  os.path.abspath(args.explain) if args.explain else None)
    scenarios = [s for s in SCENARIOS if not args.only or any(word in s.name for word in args.only)]
    passed = failed = not_applicable = 0
    suite_started = time.monotonic()
    try:
        suite.set_up()
        if args.contract:
            run_contract(suite, args.contract, args.contract_output)
        for scenario in scenarios:
            if suite.architecture in scenario.not_for:
                not_applicable += 1
                print("n/a   %-90s (%s)" % (scenario.name, scenario.not_for[suite.architecture]), flush=True)
                continue
            started = time.monotonic()
            problems = suite.run(scenario)
            took = time.monotonic() - started
            if problems:
                failed += 1
                print("FAIL  %-90s %4.1f s" % (scenario.name, took))
                for problem in problems:
                    print("        " + problem)
            else:
                passed += 1
                print("ok    %-90s %4.1f s" % (scenario.name, took), flush=True)
        if suite.explain and (not args.only or any(word in "launcher-explain.exe arguments" for word in args.only)):
            started = time.monotonic()
            problems = suite.check_explain_arguments()
            took = time.monotonic() - started
            print("%s  %-90s %4.1f s" % ("FAIL" if problems else "ok  ", "launcher-explain.exe arguments", took))
            for problem in problems:
                print("        " + problem)
            failed += 1 if problems else 0
            passed += 0 if problems else 1
        if suite.explain and args.console:
            checks = ConsoleChecks(suite.prefix, suite.launcher, suite.explain, suite.stubs, suite.work,
                                   suite.architecture)
            started = time.monotonic()
            for name, problems in checks.checks():
                took, started = time.monotonic() - started, time.monotonic()
                if args.only and not any(word in name for word in args.only):
                    continue
                print("%s  %-90s %4.1f s" % ("FAIL" if problems else "ok  ", name, took), flush=True)
                for problem in problems:
                    print("        " + problem)
                failed += 1 if problems else 0
                passed += 0 if problems else 1
    except SetupError as error:
        print("could not set up the Wine runs: %s" % error)
        failed += 1
    finally:
        suite.prefix.kill()
    print("wine (%s): %d passed, %d failed, %d not for this build, in %.0f s"
          % (suite.architecture or "?", passed, failed, not_applicable, time.monotonic() - suite_started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
