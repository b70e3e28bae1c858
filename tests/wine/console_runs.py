"""launcher-explain.exe in a console under Wine, with a pseudo-terminal
(Python's pty) as the console, in a Russian locale (ANSI code page 1251,
console code page 866) and a Japanese one (932), the launcher in a folder
named in that script (D:\\Диск\\, D:\\ソフト\\, whose first character's
second byte is the backslash):

- started by `wine` on the terminal it is the only process on its console,
  as when double-clicked: the screen shows the explanation with the folder
  exactly, then "Press S to save this text to your Desktop, or Enter to
  close."; it is still running then, and ends with 0 once Enter is fed on its
  input; fed "s" instead, it saves the same text on the desktop folder of the
  prefix (a folder of its own, not the Linux home Wine links it to), under a
  name with the date and time, UTF-8 after a byte-order mark, says where, and
  ends once Enter follows;
- started through Wine's `cmd /c` on the same terminal it shares the console
  with cmd: the same text, no closing lines, and it ends by itself;
- with its output redirected to a file it writes the ANSI bytes, lines ended
  by CR LF, and ends by itself although its input is the terminal;
- the head of the text names the Windows of the prefix as a user would
  (winecfg -v winxp64, win7, win10: Wine's RtlGetVersion gives 5.2.3790 SP2,
  6.1.7601 SP1 and 10.0.18362, and GetVersionExA 6.2.9200 for win10), and
  warns when the launcher.exe beside it is not of its release;
- a folder in a script the ANSI code page lacks (D:\\Δίσκος\\ under code page
  1252) shows with its real letters in the window and in both saved files
  (--save and the S key), and a redirected output writes each letter as
  \\u+XXXX;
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
import glob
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
PROMPT = "Press S to save this text to your Desktop, or Enter to close."
ENTER = "Press Enter to close this window."
SAVED = "This text is saved in "
# Greek under code page 1252 (en_US): letters the code page lacks.
GREEK = ("en_US.UTF-8", "cp1252", "\u0394\u03af\u03c3\u03ba\u03bf\u03c2")
DESKTOP_NAME = re.compile(r"^Pictavera launcher explanation \d{4}-\d\d-\d\d \d\d\.\d\d\.txt$")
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


CLOCK = re.compile(r"(Date:\s+)\d{4}-\d\d-\d\d \d\d:\d\d")


def without_clock(text):
    """The text without the time in its head, which two runs may not share."""
    return CLOCK.sub(r"\1(time)", text)


def header_value(text, label):
    """The value after `label` at the head of a line, or None."""
    for line in text.splitlines():
        if line.startswith(label):
            return line[17:].rstrip("\r")
    return None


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

    def settle(self, predicate, seconds=10):
        """Reads on until predicate() holds or `seconds` pass, whether the run
        has ended or not: Wine's console may still be writing out what a
        program that has ended wrote."""
        deadline = time.monotonic() + seconds
        while not predicate() and time.monotonic() < deadline:
            self.read(0.2)
        return predicate()

    def feed(self, data):
        os.write(self.terminal, data)

    def screen(self):
        return render(self.output.decode("utf-8", errors="replace"))

    def ends_on_enter(self):
        """Feeds Enter and waits for the program to end with exit code 0;
        the problems found, if any."""
        self.feed(b"\r")
        if not self.wait_for(lambda: not self.running()):
            return ["Enter fed on its input did not end it"]
        if self.status != 0:
            return ["exit code %s, expected 0" % self.status]
        return []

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
        for _, _, folder in LOCALES + [GREEK]:
            os.makedirs(os.path.join(self.disc, folder, "Pictavera"))
            shutil.copy(self.launcher, os.path.join(self.disc, folder, "launcher.exe"))
            shutil.copy(self.explain, os.path.join(self.disc, folder, EXPLAIN))
            shutil.copy(os.path.join(self.stubs, "record_stub.exe"),
                        os.path.join(self.disc, folder, "Pictavera", "Setup.exe"))
        self.prefix.map_drive("d", self.disc)
        self.prefix.set_windows_version("win7")
        self.prefix.import_registry(registry_file(None))
        # Wine links each user's Desktop to the Linux home: a folder of the prefix's own takes its place.
        for desktop in glob.glob(self.prefix.c_drive("users", "*", "Desktop")):
            if os.path.islink(desktop):
                os.remove(desktop)
            os.makedirs(desktop, exist_ok=True)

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
            if lang.startswith("ru"):
                yield "console %s: alone on its console, S saves the same text on the desktop" % lang, \
                    self.save_key(program, lang, expected, folder)
        yield "console: --save into a folder that cannot be written", self.refused()
        for name, problems in self.greek():
            yield name, problems
        for name, problems in self.windows_named():
            yield name, problems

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
        if PROMPT.encode() in data or ENTER.encode() in data:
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
            problems += run.ends_on_enter()
        finally:
            run.end()
        return problems + self.screen_problems(screen, folder, expected, closing=True)

    def from_prompt(self, program, lang, expected):
        run = TerminalRun(self.prefix, self.loader, ["cmd", "/c", program], lang)
        try:
            if not run.wait_for(lambda: not run.running()):
                return ["through cmd /c it did not end by itself; the screen shows:\n%s" % "\n".join(run.screen())]
            run.settle(lambda: "Working folder:" in "\n".join(run.screen()))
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
        if squeezed(without_clock(expected)) not in squeezed(without_clock(shown)):
            problems.append("the screen does not show the explanation as written; it shows:\n%s" % shown)
        if closing != (PROMPT in shown):
            problems.append("the closing line %r %s on the screen" % (PROMPT, "missing" if closing else "shown"))
        elif closing and screen[-1] != PROMPT and [row for row in screen if row][-1] != PROMPT:
            problems.append("the window does not end with %r" % PROMPT)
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
        if without_clock(output.decode(encoding)) != without_clock(redirected.decode(encoding)):
            problems.append("with --save the output differs from the explanation without it")
        if not os.path.isfile(path):
            return problems + ["no file C:\\work\\%s" % name]
        with open(path, "rb") as handle:
            data = handle.read()
        if not data.startswith(b"\xef\xbb\xbf"):
            problems.append("the file does not start with the UTF-8 byte-order mark: %r" % data[:8])
        if without_clock(data[3:].decode("utf-8", errors="replace")) != without_clock(redirected.decode(encoding)):
            problems.append("the file is not the explanation in UTF-8: %r" % data[:200])
        leftovers = [f for f in os.listdir(self.prefix.c_drive("work")) if f.endswith(".part")]
        if leftovers:
            problems.append("partial files left: %s" % leftovers)
        os.remove(path)
        return problems

    def desktop(self):
        """The desktop folder of the prefix's user (set_up made it a folder of its own)."""
        found = [d for d in glob.glob(self.prefix.c_drive("users", "*", "Desktop")) if "Public" not in d]
        return found[0] if found else None

    def save_key(self, program, lang, expected, folder, expected_text=None):
        """Alone on its console, "s" then Enter fed on its input: the same text
        on the desktop under a new name with the date and time, and the window
        says where. Returns problems; with `expected_text`, the file's text is
        compared with it instead of with `expected`."""
        desktop = self.desktop()
        if desktop is None:
            return ["the prefix has no desktop folder"]
        for old in os.listdir(desktop):
            os.remove(os.path.join(desktop, old))
        run = TerminalRun(self.prefix, self.loader, [program], lang)
        problems = []
        try:
            if not run.wait_for(lambda: PROMPT in "\n".join(run.screen())):
                return ["no %r on the screen; it shows:\n%s" % (PROMPT, "\n".join(run.screen()))]
            run.feed(b"s")
            if not run.wait_for(lambda: ENTER in "\n".join(run.screen())):
                return ["after S, no %r on the screen; it shows:\n%s" % (ENTER, "\n".join(run.screen()))]
            if run.wait_for(lambda: not run.running(), seconds=2):
                problems.append("after saving it ended without waiting for Enter")
            screen = "\n".join(run.screen())
            problems += run.ends_on_enter()
        finally:
            run.end()
        saved = os.listdir(desktop)
        if len(saved) != 1 or not DESKTOP_NAME.match(saved[0]):
            return problems + ["the desktop holds %r, expected one 'Pictavera launcher explanation DATE TIME.txt'"
                               % saved]
        user = os.path.basename(os.path.dirname(desktop))
        said = "%sC:\\users\\%s\\Desktop\\%s, a file to send to support." % (SAVED, user, saved[0])
        if squeezed(said) not in squeezed(screen):
            problems.append("the window does not say %r; it shows:\n%s" % (said, screen))
        with open(os.path.join(desktop, saved[0]), "rb") as handle:
            data = handle.read()
        if not data.startswith(b"\xef\xbb\xbf") or b"\r\n" not in data or data.count(b"\n") != data.count(b"\r\n"):
            problems.append("the file is not UTF-8 after a byte-order mark with CR LF: %r" % data[:40])
        text = without_clock(data[3:].decode("utf-8", errors="replace").replace("\r\n", "\n"))
        want = expected_text if expected_text is not None else expected
        if squeezed(without_clock(want)) != squeezed(text):
            problems.append("the file is not the explanation shown: %r" % data[:300])
        if "Launcher path:   D:\\%s\\launcher.exe" % folder not in text:
            problems.append("the file lacks 'Launcher path:   D:\\%s\\launcher.exe'" % folder)
        os.remove(os.path.join(desktop, saved[0]))
        return problems

    def greek(self):
        """(name, problems) for the Greek folder under code page 1252."""
        lang, encoding, folder = GREEK
        program = "D:\\%s\\%s" % (folder, EXPLAIN)
        path = os.path.join(self.work, "redirected.txt")
        run = TerminalRun(self.prefix, self.loader, [program], lang, stdout_path=path)
        try:
            run.wait_for(lambda: not run.running())
        finally:
            run.end()
        with open(path, "rb") as handle:
            data = handle.read()
        escaped = "".join("\\u+%04X" % ord(c) for c in folder)
        line = ("Launcher path:   D:\\%s\\launcher.exe\r\n" % escaped).encode("ascii")
        yield self.named("the Greek folder redirected as \\u+XXXX",
                          [] if line in data else ["redirected output lacks %r: %r" % (line, data[:600])])
        # What the window and the files must hold: the real letters.
        real = data.decode(encoding).replace(escaped, folder).replace("\r\n", "\n")
        shown = TerminalRun(self.prefix, self.loader, [program], lang)
        try:
            shown.wait_for(lambda: PROMPT in "\n".join(shown.screen()))
            screen = shown.screen()
            shown.feed(b"\r")
            shown.wait_for(lambda: not shown.running())
        finally:
            shown.end()
        yield self.named("the Greek folder in the window", self.screen_problems(screen, folder, real, closing=True))
        target = self.prefix.c_drive("work", "greek.txt")
        if os.path.exists(target):
            os.remove(target)
        self.run_saving(program, lang, "C:\\work\\greek.txt")
        problems = ["no file C:\\work\\greek.txt"]
        if os.path.isfile(target):
            with open(target, "rb") as handle:
                text = handle.read()[3:].decode("utf-8", errors="replace").replace("\r\n", "\n")
            os.remove(target)
            problems = [] if without_clock(text) == without_clock(real) else \
                ["the saved file does not hold the real letters: %r" % text[:600]]
        yield self.named("the Greek folder saved with --save", problems)
        yield self.named("the Greek folder saved with the S key", self.save_key(program, lang, real, folder))

    @staticmethod
    def named(name, problems):
        """(name, problems) of a check of the Greek folder."""
        return "console %s: %s" % (GREEK[0], name), problems

    def windows_named(self):
        """(name, problems): the Windows at the head of the text, by winecfg -v,
        and the warning for a launcher.exe of no Pictavera release."""
        lang, encoding, folder = LOCALES[0]
        program = "D:\\%s\\%s" % (folder, EXPLAIN)
        output = os.path.join(self.work, "windows.txt")
        cases = [("winxp64", "Windows XP Professional x64 Edition Service Pack 2, 64-bit", None),
                 ("win7", "Windows 7 Service Pack 1, 64-bit", None),
                 ("win10", "Windows 10 (build 18362), 64-bit", "6.2 build 9200: Windows 8.1 and later tell that")]
        for version, windows, told in cases:
            self.prefix.set_windows_version(version)
            code = self.prefix.run(program, lang=lang, stdout_path=output)
            with open(output, "rb") as handle:
                text = handle.read().decode(encoding, errors="replace")
            problems = [] if code == 0 else ["exit code %d, expected 0" % code]
            if header_value(text, "Windows:") != windows:
                problems.append("Windows: %r, expected %r" % (header_value(text, "Windows:"), windows))
            seen = header_value(text, "Programs see:")
            if (told is None) != (seen is None) or (told is not None and not seen.startswith(told)):
                problems.append("Programs see: %r, expected %r" % (seen, told))
            if header_value(text, "This program:") != header_value(text, "Launcher:") or \
                    header_value(text, "Warning:") is not None:
                problems.append("the launcher beside it is of the same release, but the text says %r and %r"
                                % (header_value(text, "Launcher:"), header_value(text, "Warning:")))
            yield "console: the head of the text names Windows %s as %r" % (version, windows), problems
        self.prefix.set_windows_version("win7")
        # A program of no Pictavera release in the place of launcher.exe.
        launcher = os.path.join(self.disc, folder, "launcher.exe")
        shutil.copy(os.path.join(self.stubs, "app_2_0_24_0.exe"), launcher)
        try:
            self.prefix.run(program, lang=lang, stdout_path=output)
            with open(output, "rb") as handle:
                text = handle.read().decode(encoding, errors="replace")
        finally:
            shutil.copy(self.launcher, launcher)
        warning = header_value(text, "Warning:") or ""
        problems = [] if warning.startswith("this explanation is from release ") and warning.endswith(
            "but the launcher.exe beside it is not of any Pictavera release: it may not do what this text says") \
            else ["Warning: %r" % warning]
        yield "console: a launcher.exe of no Pictavera release is warned of", problems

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
