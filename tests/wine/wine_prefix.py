"""A private Wine installation for the end-to-end runs and the tools: creating
it (or taking one that exists), mapping a folder to a drive letter, setting the
Windows version, importing registry entries, running a program and waiting
until everything it started has ended."""
import os
import shutil
import subprocess
import time

# This machine's Wine runs 64-bit programs only; --wine and --wineserver name
# another, such as the guest's, which runs 32-bit programs too.
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"


class SetupError(Exception):
    """Something the runs need could not be set up: the suite fails."""


def quiet_run(command, env, timeout, cwd=None, stdout_path=None, stderr_path=None):
    """Runs a Wine command with its output discarded, or its standard output
    and error written to the files `stdout_path` and `stderr_path`. Not through
    pipes: the wineserver it starts inherits them and would hold them open, so
    waiting for the output would wait for the server to exit."""
    with open(stdout_path or os.devnull, "wb") as output, open(stderr_path or os.devnull, "wb") as errors:
        return subprocess.run(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=output, stderr=errors,
                              timeout=timeout)


def add_wine_options(parser):
    """The options that choose the Wine to run and, optionally, a prefix made before."""
    parser.add_argument("--wine", default=WINE, help="the Wine loader (default %s)" % WINE)
    parser.add_argument("--wineserver", default=WINESERVER, help="the wineserver (default %s)" % WINESERVER)
    parser.add_argument("--prefix", help="use this existing prefix instead of creating one")


def prefix_from_options(args, default_path):
    """The prefix the options name, and whether it exists already."""
    prefix = WinePrefix(args.prefix or default_path, wine=args.wine, wineserver=args.wineserver)
    return prefix, args.prefix is not None


class WinePrefix:
    def __init__(self, path, wine=WINE, wineserver=WINESERVER):
        self.path = os.path.abspath(path)
        self.wine = wine
        self.wineserver = wineserver
        self.windows_version = None
        self.imported = None
        self.session = False

    def environment(self, lang=None, dll_overrides=None):
        env = dict(os.environ)
        env.update(WINEPREFIX=self.path, WINEDEBUG="-all", DISPLAY="")
        env.pop("WINEDLLOVERRIDES", None)
        # Keep Wine from offering to install Mono or Gecko in a prefix without network.
        overrides = ["mscoree,mshtml="]
        if dll_overrides:
            overrides.append(dll_overrides)
        env["WINEDLLOVERRIDES"] = ";".join(overrides)
        env["LANG"] = env["LC_ALL"] = lang or "C.UTF-8"
        return env

    def create(self):
        self.check_tools()
        self.kill()
        shutil.rmtree(self.path, ignore_errors=True)
        os.makedirs(self.path)
        result = quiet_run([self.wine, "wineboot", "-i"], self.environment(), timeout=300)
        self.wait()
        if not os.path.isdir(os.path.join(self.path, "drive_c", "windows")):
            raise SetupError("wineboot -i (exit code %d) did not create the prefix" % result.returncode)
        os.makedirs(self.c_drive("work"), exist_ok=True)

    def use_existing(self):
        """Takes the prefix as it is, for a machine where creating one is slow.
        The Windows version is set again by the first run that names one."""
        self.check_tools()
        if not os.path.isdir(self.c_drive("windows")):
            raise SetupError("%s is not a Wine prefix" % self.path)
        self.kill()
        os.makedirs(self.c_drive("work"), exist_ok=True)

    def start_session(self):
        """Keeps one wineserver, and the processes of Wine's own it starts, for
        all the runs that follow: starting them again for every run costs
        seconds, ten times that under emulation. wait() then waits for the
        programs of the runs to end instead of for the server."""
        result = quiet_run([self.wineserver, "-p"], self.environment(), timeout=60)
        if result.returncode != 0:
            raise SetupError("%s -p could not start a lasting wineserver" % self.wineserver)
        self.session = True

    def programs_running(self):
        """The Windows programs of this prefix that are running, other than Wine's
        own from C:\\windows (services, devices), which a session keeps."""
        marker = b"\0WINEPREFIX=" + self.path.encode() + b"\0"
        running = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as handle:
                    environ = b"\0" + handle.read()
                with open("/proc/%s/cmdline" % pid, "rb") as handle:
                    program = handle.read().split(b"\0")[0].decode("utf-8", errors="replace")
            except OSError:
                continue
            if marker not in environ:
                continue
            # A Wine process shows its Windows path as its command, once its
            # loader (wine, wine64, wine-preloader) has started it.
            if program[1:3] == ":\\":
                if not program.lower().startswith("c:\\windows\\"):
                    running.append(program)
            elif os.path.basename(program).startswith("wine") and "wineserver" not in program:
                running.append(program)
        return running

    def check_tools(self):
        for tool in (self.wine, self.wineserver):
            if not os.access(tool, os.X_OK):
                raise SetupError("%s is missing (tools/install-deps installs this machine's Wine)" % tool)

    def c_drive(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def map_drive(self, letter, folder):
        link = os.path.join(self.path, "dosdevices", letter.lower() + ":")
        if os.path.islink(link) or os.path.exists(link):
            os.remove(link)
        os.symlink(os.path.abspath(folder), link)

    def set_windows_version(self, name):
        if self.windows_version == name:
            return
        result = quiet_run([self.wine, "winecfg", "-v", name], self.environment(), timeout=120)
        self.wait()
        if result.returncode != 0:
            raise SetupError("winecfg -v %s failed" % name)
        self.windows_version = name

    def import_registry(self, reg_text):
        """Imports .reg text: REGEDIT4 (ANSI, Latin-1 here) or version 5.00,
        written in UTF-16 as regedit reads it, for names no code page holds."""
        # The runs only read the registry: the same entries need no second import.
        if reg_text == self.imported:
            return
        reg_file = os.path.join(self.path, "drive_c", "work", "entries.reg")
        unicode = reg_text.startswith(UNICODE_REG_HEADER)
        with open(reg_file, "w", encoding="utf-16" if unicode else "latin-1", newline="\r\n") as handle:
            handle.write(reg_text)
        result = quiet_run([self.wine, "regedit", "/S", "C:\\work\\entries.reg"], self.environment(), timeout=120)
        if result.returncode != 0:
            raise SetupError("regedit could not import the entries")
        self.imported = reg_text

    def run(self, windows_path, lang=None, dll_overrides=None, timeout=60, arguments=(), minimized=False,
            stdout_path=None):
        """Runs a program with C:\\work as its working folder, with `arguments` on
        its command line and, if `minimized`, a minimized show state; returns its
        exit code once it and everything it started have ended. Its standard
        output goes to the file `stdout_path` when given."""
        launch = [self.wine, "start", "/wait", "/min"] if minimized else [self.wine]
        result = quiet_run(launch + [windows_path] + list(arguments), self.environment(lang, dll_overrides),
                           timeout=timeout, cwd=self.c_drive("work"), stdout_path=stdout_path)
        self.wait()
        return result.returncode

    def wait(self, seconds=120):
        """Waits until every program run in the prefix, and all they started, has
        ended: without a session, until the wineserver has."""
        if not self.session:
            subprocess.run([self.wineserver, "-w"], env=self.environment(), timeout=seconds)
            return
        deadline = time.monotonic() + seconds
        while self.programs_running():
            if time.monotonic() > deadline:
                raise SetupError("still running after %d s: %s" % (seconds, ", ".join(self.programs_running())))
            time.sleep(0.2)

    def kill(self):
        if os.path.isdir(self.path):
            quiet_run([self.wineserver, "-k"], self.environment(), timeout=60)
        self.session = False
        self.imported = None


UNICODE_REG_HEADER = "Windows Registry Editor Version 5.00"


def registry_file(entries, entries64=None):
    """.reg text (version 5.00, so that names and values may hold any
    character) that replaces every install entry: `entries` in the 32-bit view
    (where a 32-bit program reads), `entries64` in the 64-bit view. Each is
    None for no application key, or [(entry name, (value type, value))] with
    value type "sz" or "expand_sz" (str), "dword" (int) or "binary" (bytes)."""
    lines = [UNICODE_REG_HEADER, ""]
    for view, view_entries in (("Wow6432Node\\", entries), ("", entries64)):
        root = "HKEY_LOCAL_MACHINE\\SOFTWARE\\" + view + "Velmora"
        lines += ["[-%s]" % root, ""]
        if view_entries is None:
            continue
        lines += ["[%s\\Pictavera]" % root, ""]
        for name, (kind, value) in view_entries:
            lines.append("[%s\\Pictavera\\%s]" % (root, name))
            lines.append('"AppName"=' + registry_value(kind, value))
            lines.append("")
    return "\n".join(lines) + "\n"


def registry_value(kind, value):
    if kind == "sz":
        return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')
    if kind == "expand_sz":
        return "hex(2):" + ",".join("%02x" % b for b in (value + "\0").encode("utf-16-le"))
    if kind == "dword":
        return "dword:%08x" % value
    if kind == "binary":
        return "hex:" + ",".join("%02x" % b for b in value)
    raise ValueError(kind)


def read_record(path, encoding="cp1252"):
    """The key=value lines a stub wrote, decoded from the ANSI code page it ran
    under; those it wrote as Windows holds them (keys starting with "w") from UTF-8."""
    record = {}
    with open(path, "rb") as handle:
        for line in handle.read().splitlines():
            key, _, value = line.partition(b"=")
            key = key.decode("ascii", errors="replace")
            record[key] = value.decode("utf-8" if key.startswith("w") else encoding, errors="replace")
    return record


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()
