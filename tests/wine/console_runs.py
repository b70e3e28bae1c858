"""launcher-explain.exe in a console under Wine, with a pseudo-terminal
(Python's pty) as the console, in a Russian locale (ANSI code page 1251,
console code page 866) and a Japanese one (932), the launcher in a folder
named in that script (D:\\Диск\\, D:\\ソフト\\, whose first character's
second byte is the backslash):

- started by `wine` on the terminal it is the only process on its console,
  as when double-clicked: the screen shows the explanation with the folder
  exactly, then how to keep the text and "Press Enter to close this window.";
  it is still running then, and ends with 0 once Enter is fed on its input;
- started through Wine's `cmd /c` on the same terminal it shares the console
  with cmd: the same text, no closing lines, and it ends by itself;
- with its output redirected to a file it writes the ANSI bytes, lines ended
  by CR LF, and ends by itself although its input is the terminal;
- --save FILE writes the same text as UTF-8 after a byte-order mark; where
  FILE cannot be written (a folder that does not exist, a read-only folder) it
  says so on standard error, still writes the explanation, exits with 1 and
  leaves no file.

Wine's console writes to the terminal with escape sequences; the screen is
rebuilt from them (render) before it is read. A program of the other
architecture than the loader that starts it is started through a process of
the loader's own, which stays attached to the console (seen with Wine 8: a
32-bit program started by wine64 shares its console with one more process),
so every run here uses the loader of the program's own architecture.
run_suite.py runs these checks with --console, on its own prefix.
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import time

from wine_prefix import registry_file, quiet_run

EXPLAIN = "launcher-explain.exe"
PROMPT = "Press Enter to close this window."
KEEP = "To keep this text in a file to send to support, run from a command prompt:"
# (locale, ANSI code page, the launcher's folder below D:\)
LOCALES = [("ru_RU.UTF-8", "cp1251", "\u0414\u0438\u0441\u043a"), ("ja_JP.UTF-8", "cp932", "\u30bd\u30d5\u30c8")]
# Long enough for a run under emulation; a run that takes longer has hung.
RUN_SECONDS = 120
# The loader of each architecture, by its name beside the prefix's loader.
LOADERS = {"i386": "wine", "x86-64": "wine64"}
SEQUENCE = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z@])|\x1b[()][0-9A-Za-z]|\x1b[=>78]|\x1b\][^\x07]*\x07")


def render(text, columns=80):
    """The screen a terminal shows for `text`: the escape sequences Wine's
    console sends (cursor moves, erasing, hiding the cursor) applied, as rows."""
    rows = [[]]
    row = column = 0

    def cell(at_row):
        while len(rows) <= at_row:
            rows.append([])
        return rows[at_row]

    at = 0
    while at < len(text):
        match = SEQUENCE.match(text, at)
        if match:
            at = match.end()
            numbers = [int(n) if n.isdigit() else 0 for n in match.group(1).lstrip("?").split(";")] \
                if match.group(1) else []
            count = numbers[0] if numbers and numbers[0] else 1
            final = match.group(2)
            if final == "C":
                column += count
            elif final == "D":
                column = max(0, column - count)
            elif final == "A":
                row = max(0, row - count)
            elif final == "B":
                row += count
            elif final == "G":
                column = count - 1
            elif final in "Hf":
                row = numbers[0] - 1 if numbers and numbers[0] else 0
                column = numbers[1] - 1 if len(numbers) > 1 and numbers[1] else 0
            elif final == "K" and (not numbers or numbers[0] == 0):
                del cell(row)[column:]
            elif final == "J" and numbers and numbers[0] == 2:
                rows[:] = [[]]
            continue
        character = text[at]
        at += 1
        if character == "\r":
            column = 0
        elif character == "\n":
            row += 1
            cell(row)
        elif character == "\b":
            column = max(0, column - 1)
        elif character >= " ":
            if column >= columns:
                row, column = row + 1, 0
            line = cell(row)
            line.extend(" " * (column + 1 - len(line)))
            line[column] = character
            column += 1
    return ["".join(line).rstrip() for line in rows]


def squeezed(text):
    """Text without white space: the screen wraps long lines and pads with blanks."""
    return re.sub(r"\s+", "", text)


def loader_for(prefix, architecture):
    """The Wine loader of `architecture` beside the prefix's own, or the prefix's own."""
    own = os.path.join(os.path.dirname(prefix.wine), LOADERS.get(architecture, ""))
    return own if architecture in LOADERS and os.access(own, os.X_OK) else prefix.wine


class TerminalRun:
    """A program run by Wine with a pseudo-terminal as its console."""

    def __init__(self, prefix, loader, command, lang, stdout_path=None):
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(prefix.c_drive("work"))
                if stdout_path:
                    output = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                    os.dup2(output, 1)
                os.execve(loader, [loader] + command, prefix.environment(lang))
            finally:
                os._exit(127)
        self.output = b""
        self.status = None

    def read(self, seconds):
        """Reads what the terminal shows for up to `seconds`; returns whether anything came."""
        ready, _, _ = select.select([self.terminal], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.terminal, 65536)
        except OSError:  # every end of the terminal's other side is closed
            data = b""
        self.output += data
        return bool(data)

    def running(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is None

    def wait_for(self, predicate, seconds=RUN_SECONDS):
        """Reads until predicate() holds or the run has ended and said all; returns whether it held."""
        deadline = time.monotonic() + seconds
        while not predicate():
            if time.monotonic() > deadline:
                return False
            if not self.read(0.2) and not self.running():
                # Ended: what is left in the terminal comes at once.
                while self.read(0.5):
                    pass
                return predicate()
        return True

    def feed(self, data):
        os.write(self.terminal, data)

    def screen(self):
        return render(self.output.decode("utf-8", errors="replace"))

    def end(self):
        if self.running():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.terminal)


class ConsoleChecks:
    def __init__(self, prefix, launcher, explain, stubs, work, architecture):
        self.prefix = prefix
        self.loader = loader_for(prefix, architecture)
        self.launcher = launcher
        self.explain = explain
        self.stubs = stubs
        self.work = os.path.join(work, "console")
        self.disc = os.path.join(self.work, "disc")
        self.read_only = os.path.join(self.work, "read-only")

    def set_up(self):
        """A disc with the launcher, launcher-explain.exe and the installer in
        each locale's folder, nothing installed, Windows 7."""
        shutil.rmtree(self.disc, ignore_errors=True)
        for _, _, folder in LOCALES:
            os.makedirs(os.path.join(self.disc, folder, "Pictavera"))
            shutil.copy(self.launcher, os.path.join(self.disc, folder, "launcher.exe"))
            shutil.copy(self.explain, os.path.join(self.disc, folder, EXPLAIN))
            shutil.copy(os.path.join(self.stubs, "record_stub.exe"),
                        os.path.join(self.disc, folder, "Pictavera", "Setup.exe"))
        self.prefix.map_drive("d", self.disc)
        self.prefix.set_windows_version("win7")
        self.prefix.import_registry(registry_file(None))

    def checks(self):
        """(name, problems) of every check."""
        self.set_up()
        for lang, encoding, folder in LOCALES:
            program = "D:\\%s\\%s" % (folder, EXPLAIN)
            redirected, problems = self.redirected(program, lang, encoding, folder)
            yield "console %s: redirected, the ANSI bytes" % lang, problems
            if redirected is None:
                continue
            expected = redirected.decode(encoding)
            yield "console %s: alone on its console, the folder exactly, waits for Enter" % lang, \
                self.alone(program, lang, folder, expected)
            yield "console %s: through cmd /c, the same text, no wait" % lang, \
                self.from_prompt(program, lang, expected)
            yield "console %s: --save FILE, the same text in UTF-8" % lang, \
                self.saved(program, lang, encoding, redirected)
        yield "console: --save into a folder that cannot be written", self.refused()

    def redirected(self, program, lang, encoding, folder):
        """Output to a file, input the terminal: the ANSI bytes, and no wait."""
        path = os.path.join(self.work, "redirected.txt")
        run = TerminalRun(self.prefix, self.loader, [program], lang, stdout_path=path)
        try:
            ended = run.wait_for(lambda: not run.running())
        finally:
            run.end()
        if not ended:
            return None, ["redirected, it did not end by itself (waits for Enter?)"]
        with open(path, "rb") as handle:
            data = handle.read()
        problems = []
        if run.status != 0:
            problems.append("exit code %s, expected 0" % run.status)
        line = ("Launcher path:   D:\\%s\\launcher.exe\r\n" % folder).encode(encoding)
        if line not in data:
            problems.append("redirected output lacks %r in the ANSI code page: %r" % (line, data[:400]))
        if data.count(b"\n") != data.count(b"\r\n") or not data.endswith(b"\r\n"):
            problems.append("redirected lines do not all end with CR LF")
        if PROMPT.encode() in data or KEEP.encode() in data:
            problems.append("redirected output has the closing lines of a double-clicked run")
        return data, problems

    def alone(self, program, lang, folder, expected):
        run = TerminalRun(self.prefix, self.loader, [program], lang)
        problems = []
        try:
            if not run.wait_for(lambda: PROMPT in "\n".join(run.screen())):
                return ["no %r on the screen; it shows:\n%s" % (PROMPT, "\n".join(run.screen()))]
            # It must still be running, waiting for Enter: a program that does
            # not wait is given every chance to end first.
            if run.wait_for(lambda: not run.running(), seconds=3):
                return ["it ended without waiting for Enter (exit code %s)" % run.status]
            screen = run.screen()
            run.feed(b"\r")
            if not run.wait_for(lambda: not run.running()):
                problems.append("Enter fed on its input did not end it")
            elif run.status != 0:
                problems.append("exit code %s, expected 0" % run.status)
        finally:
            run.end()
        return problems + self.screen_problems(screen, folder, expected, closing=True)

    def from_prompt(self, program, lang, expected):
        run = TerminalRun(self.prefix, self.loader, ["cmd", "/c", program], lang)
        try:
            if not run.wait_for(lambda: not run.running()):
                return ["through cmd /c it did not end by itself; the screen shows:\n%s" % "\n".join(run.screen())]
        finally:
            run.end()
        problems = [] if run.status == 0 else ["exit code %s, expected 0" % run.status]
        return problems + self.screen_problems(run.screen(), None, expected, closing=False)

    @staticmethod
    def screen_problems(screen, folder, expected, closing):
        shown = "\n".join(screen)
        problems = []
        if folder is not None and "Launcher path:   D:\\%s\\launcher.exe" % folder not in screen:
            problems.append("the screen lacks the line 'Launcher path:   D:\\%s\\launcher.exe'" % folder)
        if squeezed(expected) not in squeezed(shown):
            problems.append("the screen does not show the explanation as written; it shows:\n%s" % shown)
        if closing != (PROMPT in shown and KEEP in shown):
            problems.append("closing lines %s on the screen" % ("missing" if closing else "shown"))
        return problems

    def run_saving(self, program, lang, target):
        """Runs with --save `target`, output and errors to files; (exit code, output, errors)."""
        output_path, error_path = os.path.join(self.work, "out.txt"), os.path.join(self.work, "err.txt")
        result = quiet_run([self.loader, program, "--save", target], self.prefix.environment(lang),
                           timeout=RUN_SECONDS, cwd=self.prefix.c_drive("work"), stdout_path=output_path,
                           stderr_path=error_path)
        self.prefix.wait()
        with open(output_path, "rb") as output, open(error_path, "rb") as errors:
            return result.returncode, output.read(), errors.read()

    def saved(self, program, lang, encoding, redirected):
        name = "\u043e\u0431\u044a\u044f\u0441\u043d\u0435\u043d\u0438\u0435.txt" if lang.startswith("ru") \
            else "\u8aac\u660e.txt"
        path = self.prefix.c_drive("work", name)
        if os.path.exists(path):
            os.remove(path)
        code, output, errors = self.run_saving(program, lang, "C:\\work\\" + name)
        problems = [] if code == 0 else ["exit code %d, expected 0; it says %r" % (code, errors)]
        if output != redirected:
            problems.append("with --save the output differs from the explanation without it")
        if not os.path.isfile(path):
            return problems + ["no file C:\\work\\%s" % name]
        with open(path, "rb") as handle:
            data = handle.read()
        if not data.startswith(b"\xef\xbb\xbf"):
            problems.append("the file does not start with the UTF-8 byte-order mark: %r" % data[:8])
        if data[3:].decode("utf-8", errors="replace") != redirected.decode(encoding):
            problems.append("the file is not the explanation in UTF-8: %r" % data[:200])
        leftovers = [f for f in os.listdir(self.prefix.c_drive("work")) if f.endswith(".part")]
        if leftovers:
            problems.append("partial files left: %s" % leftovers)
        os.remove(path)
        return problems

    def refused(self):
        lang, encoding, folder = LOCALES[0]
        program = "D:\\%s\\%s" % (folder, EXPLAIN)
        problems = []
        with ReadOnlyFolder(self.read_only) as read_only:
            if read_only.problem:
                return [read_only.problem]
            self.prefix.map_drive("r", self.read_only)
            for target, why in (("R:\\explanation.txt", "access denied"),
                                ("C:\\work\\nowhere\\explanation.txt", "the folder does not exist")):
                code, output, errors = self.run_saving(program, lang, target)
                message = errors.decode(encoding, errors="replace")
                if code != 1:
                    problems.append("%s: exit code %d, expected 1" % (target, code))
                if "not saved to %s: %s" % (target, why) not in message:
                    problems.append("%s: standard error says %r" % (target, message))
                if b"Would start:" not in output:
                    problems.append("%s: no explanation on standard output" % target)
            if os.listdir(self.read_only) or os.path.exists(self.prefix.c_drive("work", "nowhere")):
                problems.append("a file or folder was left where saving failed")
        return problems


class ReadOnlyFolder:
    """An empty folder nobody can write to, root included: a read-only file
    system mounted on it (or, for a user other than root, a folder without
    write permission). `problem` says why there is none."""

    def __init__(self, path):
        self.path = path
        self.mounted = False
        self.problem = None

    def __enter__(self):
        os.makedirs(self.path, exist_ok=True)
        if os.geteuid() != 0:
            os.chmod(self.path, 0o555)
            return self
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", self.path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.mounted = result.returncode == 0
        if not self.mounted:
            self.problem = "cannot mount a read-only file system on %s: %s" % (
                self.path, result.stdout.decode(errors="replace").strip())
        return self

    def __exit__(self, *details):
        if self.mounted:
            subprocess.run(["umount", self.path])
        elif os.geteuid() != 0:
            os.chmod(self.path, 0o755)
