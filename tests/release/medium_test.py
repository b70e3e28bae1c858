#!/usr/bin/python3
"""The release's medium (tools/medium.py, tools/release --medium): the disc
image and the archive hold exactly the intended tree (check_medium.py, which
must also catch a wrong medium), two runs on the same inputs give the same
bytes, and every bad installer folder, label or time is refused with a clear
message naming it, before anything is built or written.

    medium_test.py --scratch DIR
"""
import itertools
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import unittest
import zipfile

import pefile
import pycdlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_medium  # noqa: E402
import check_release  # noqa: E402
import medium  # noqa: E402
import release_fixtures  # noqa: E402
import throwaway_signing  # noqa: E402

SCRATCH = None
LABEL = "Pictavera Test-1"
# Two folders whose Joliet path takes exactly the 240 bytes Joliet holds:
# 1 + (1 + 2 * 9) for Pictavera + (1 + 2 * 60) + (1 + 2 * 49).
AT_THE_LIMIT = ("Level " + "a" * 54, "b" * 45 + ".txt")
# The installer folder of the tests: mixed case, blanks, letters beyond ASCII,
# names of 64 characters, an empty file and folder, files of several sectors.
SETUP_FILES = {
    "Setup.exe": 5000,
    "Data/Product Data.CAB": 70000,
    "Data/empty.dat": 0,
    "Lang/Fran\u00e7ais/Lisez-moi.txt": 300,
    "Lang/\u4e2d\u6587/\u8bf4\u660e.txt": 300,
    "Lang/\u0420\u0443\u0441\u0441\u043a\u0438\u0439/\u041f\u0440\u043e\u0447\u0442\u0438.txt": 300,
    "c" * 60 + ".txt": 64,
    ".hidden": 10,
    "/".join(AT_THE_LIMIT): 2049,
}
SETUP_FOLDERS = ["Empty Folder", "d" * 64]


def sha256(path):
    return check_medium.digest_of_file(path)


def make_setup_folder(folder, reverse=False, mode=0o644, when=1000000000, owner=None):
    """The tests' installer folder, made in the given order, with the given
    times, permissions and owner: none of them may reach the media."""
    rng = random.Random(7)
    contents = {name: bytes(rng.getrandbits(8) for _ in range(size)) for name, size in sorted(SETUP_FILES.items())}
    for name in sorted(contents, reverse=reverse):
        path = os.path.join(folder, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as handle:
            handle.write(contents[name])
    for name in SETUP_FOLDERS:
        os.makedirs(os.path.join(folder, name))
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(parent, name)
            os.chmod(path, mode | (0o111 if os.path.isdir(path) else 0))
            os.utime(path, (when, when))
            if owner is not None:
                os.chown(path, owner, owner)
    return folder


def make_executables(folder):
    """Stand-ins for what the media carry from a release folder: the programs and the bill."""
    os.makedirs(folder)
    for name in medium.CARRIED:
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(b"MZ" + name.encode() * 1000)
    return folder


def write_medium(content, setup, label=LABEL, **environment):
    """medium.write with the environment changed as given (None removes a variable)."""
    saved = dict(os.environ)
    try:
        for key, value in environment.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        messages = []
        medium.write(content, setup, label, messages.append)
        return messages
    finally:
        os.environ.clear()
        os.environ.update(saved)


def release_tool(output, build, *options, **environment):
    env = dict(os.environ, **environment)
    return subprocess.run([os.path.join(ROOT, "tools", "release"), "--output", output, "--build-dir", build]
                          + list(options), capture_output=True, text=True, env=env)


class Medium(unittest.TestCase):
    """tools/medium.py on its own, with stand-ins for the executables."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = os.path.join(SCRATCH, "medium")
        shutil.rmtree(cls.scratch, ignore_errors=True)
        cls.setup = make_setup_folder(os.path.join(cls.scratch, "setup"))
        cls.release = make_executables(os.path.join(cls.scratch, "release"))
        # xorriso must record every name exactly even where the locale is plain C.
        cls.messages = write_medium(cls.release, cls.setup, LC_ALL="C", LANG="C", SOURCE_DATE_EPOCH=None)

    def test_the_media_hold_exactly_the_tree_and_labels(self):
        self.assertEqual([], check_medium.check(self.release, self.setup, LABEL))
        image = pycdlib.PyCdlib()
        image.open(os.path.join(self.release, medium.ISO))
        try:
            self.assertEqual(b"PICTAVERA_TEST_1".ljust(32), image.pvd.volume_identifier)
            self.assertEqual(LABEL.ljust(16), image.joliet_vd.volume_identifier.decode("utf-16-be"))
            self.assertIn("Lisez-moi.txt", [name for _, _, files in image.walk(joliet_path="/") for name in files])
        finally:
            image.close()
        self.assertEqual(["wrote Pictavera.iso", "wrote Pictavera.zip", "note: Pictavera.zip"],
                         [" ".join(message.split()[:2]) for message in self.messages])
        # Names beyond ASCII are UTF-8 with the entry's flag (bit 11) that says so, and the release
        # says which Windows unzip garbles them; ASCII names carry no flag.
        self.assertIn("holds 6 names beyond ASCII (the first: Pictavera/Lang/Fran\u00e7ais), in UTF-8 and flagged "
                      "as such: Windows 8 and later and 7-Zip unpack them right; the built-in unzip of Windows XP, "
                      "Vista and 7 garbles them", self.messages[2])
        with zipfile.ZipFile(os.path.join(self.release, medium.ZIP)) as archive:
            flagged = {entry.filename: bool(entry.flag_bits & 0x800) for entry in archive.infolist()}
        self.assertIn("Pictavera/Lang/\u4e2d\u6587/\u8bf4\u660e.txt", flagged)
        self.assertEqual({name: not name.isascii() for name in flagged}, flagged)

    def test_the_checks_catch_a_wrong_medium(self):
        damaged = os.path.join(self.scratch, "damaged")

        def copy_of_release():
            shutil.rmtree(damaged, ignore_errors=True)
            shutil.copytree(self.release, damaged)
            return damaged

        def plain_iso_names():
            # What a disc mastered without Joliet gives Windows: PICTAVER\SETUP.EXE.
            release = copy_of_release()
            iso = os.path.join(release, medium.ISO)
            os.remove(iso)
            command = [word for word in medium.xorriso_command(iso, self.release, self.setup,
                                                               os.path.join(self.scratch, "autorun.inf"), LABEL, 0)]
            with open(os.path.join(self.scratch, "autorun.inf"), "wb") as handle:
                handle.write(medium.autorun_text(LABEL))
            command[command.index("-joliet") + 1] = "off"
            subprocess.run(command, check=True, capture_output=True)
            return release, self.setup, LABEL

        def changed_byte_of_setup_exe():
            release = copy_of_release()
            image = pycdlib.PyCdlib()
            image.open(os.path.join(release, medium.ISO))
            at = medium.SECTOR * image.get_record(joliet_path="/Pictavera/Setup.exe").extent_location() + 100
            image.close()
            with open(os.path.join(release, medium.ISO), "r+b") as handle:
                handle.seek(at)
                byte = handle.read(1)
                handle.seek(at)
                handle.write(bytes([byte[0] ^ 1]))
            return release, self.setup, LABEL

        def archive_without(name):
            def damage():
                release = copy_of_release()
                with zipfile.ZipFile(os.path.join(self.release, medium.ZIP)) as original, \
                        zipfile.ZipFile(os.path.join(release, medium.ZIP), "w") as copy:
                    for entry in original.infolist():
                        if entry.filename != name:
                            copy.writestr(entry, original.read(entry))
                return release, self.setup, LABEL
            return damage

        def extra_setup_file():
            setup = os.path.join(self.scratch, "setup-plus")
            shutil.rmtree(setup, ignore_errors=True)
            shutil.copytree(self.setup, setup)
            with open(os.path.join(setup, "Data", "late.txt"), "w") as handle:
                handle.write("added after the medium was made\n")
            return self.release, setup, LABEL

        cases = [
            ("plain ISO 9660 names", plain_iso_names, "no Joliet names"),
            ("another label", lambda: (self.release, self.setup, "Pictavera Test-2"),
             r"primary label is 'PICTAVERA_TEST_1 *', should be 'PICTAVERA_TEST_2 *'\n.*"
             r"Joliet label is 'Pictavera Test-1', should be 'Pictavera Test-2'\n.*"
             r"Pictavera.zip: the bytes of autorun.inf differ"),
            ("a byte changed in the image", changed_byte_of_setup_exe,
             r"^Pictavera.iso \(Joliet\): the bytes of Pictavera/Setup.exe differ from the release's\n"
             r"Pictavera.iso \(Rock Ridge\): the bytes of Pictavera/Setup.exe differ from the release's$"),
            ("a file missing from the archive", archive_without("Pictavera/Data/Product Data.CAB"),
             "Pictavera.zip: Pictavera/Data/Product Data.CAB is missing"),
            ("a file the media lack", extra_setup_file,
             r"Pictavera.iso \(Joliet\): Pictavera/Data/late.txt is missing.*"
             r"Pictavera.iso \(Rock Ridge\): Pictavera/Data/late.txt is missing.*"
             r"Pictavera.zip: Pictavera/Data/late.txt is missing"),
        ]
        for what, damage, message in cases:
            with self.subTest(what=what):
                problems = check_medium.check(*damage())
                self.assertRegex("\n".join(problems), re.compile(message, re.DOTALL))

    def test_two_runs_give_the_same_bytes_and_fix_every_time(self):
        """Other creation order, times, permissions, owner and folders: the same media."""
        digests = {}
        for run, (reverse, mode, when, owner) in enumerate([(False, 0o600, 1000000000, 0),
                                                            (True, 0o644, 1600000000, 4321)]):
            folder = os.path.join(self.scratch, "run-%d" % run)
            setup = make_setup_folder(os.path.join(folder, "installer"), reverse, mode, when, owner)
            for epoch in (None, "1700000001"):
                release = make_executables(os.path.join(folder, "release-%s" % epoch))
                write_medium(release, setup, SOURCE_DATE_EPOCH=epoch)
                digests.setdefault(epoch, set()).add(tuple(sha256(os.path.join(release, name))
                                                           for name in medium.MEDIA))
                # Every time on the media is the fixed one; odd seconds are made even, as a zip holds them.
                fixed = (1980, 1, 1, 0, 0, 0) if epoch is None else (2023, 11, 14, 22, 13, 20)
                self.assertEqual({fixed}, media_times(release))
                self.assertEqual({(0o100444, 0, 0), (0o40555, 0, 0)}, rock_ridge_owners(release))
        self.assertEqual([1, 1], [len(digests[None]), len(digests["1700000001"])])
        self.assertNotEqual(digests[None], digests["1700000001"])

    def test_setup_exe_in_any_case(self):
        for name in ("setup.exe", "SETUP.EXE"):
            with self.subTest(name=name):
                folder = os.path.join(self.scratch, "case", name)
                os.makedirs(folder)
                open(os.path.join(folder, name), "wb").close()
                self.assertEqual([(name,)], [entry.names for entry in medium.check(folder, LABEL)])

    def test_an_image_too_large_for_a_dvd_is_refused_before_it_is_written(self):
        # The files' own sectors fit, with what the image needs besides they do not. Sparse: no disk taken.
        folder = os.path.join(self.scratch, "large")
        os.makedirs(folder)
        open(os.path.join(folder, "Setup.exe"), "wb").close()
        with open(os.path.join(folder, "data.bin"), "wb") as handle:
            handle.truncate(medium.SINGLE_LAYER_DVD - 10000)
        medium.check(folder, LABEL)
        release = make_executables(os.path.join(self.scratch, "large-release"))
        with self.assertRaisesRegex(medium.MediumError, r"the disc image would have 4,70\d,\d{3},\d{3} bytes, more "
                                                        r"than a single-layer DVD holds \(4,700,000,000 bytes\)"):
            medium.write(release, folder, LABEL, print)
        self.assertEqual(sorted(medium.CARRIED), sorted(os.listdir(release)))


def media_times(release):
    """Every date the media show: the image's volume and Joliet file dates, the archive's entries."""
    times = set()
    image = pycdlib.PyCdlib()
    image.open(os.path.join(release, medium.ISO))
    try:
        for date in (image.pvd.volume_creation_date, image.pvd.volume_modification_date):
            times.add((date.year, date.month, date.dayofmonth, date.hour, date.minute, date.second))
        for folder, folders, files in image.walk(joliet_path="/"):
            for name in folders + files:
                date = image.get_record(joliet_path=folder.rstrip("/") + "/" + name).date
                times.add((1900 + date.years_since_1900, date.month, date.day_of_month, date.hour, date.minute,
                           date.second))
    finally:
        image.close()
    with zipfile.ZipFile(os.path.join(release, medium.ZIP)) as archive:
        times |= {entry.date_time for entry in archive.infolist()}
    return times


def rock_ridge_owners(release):
    """{(mode, owner, group)} of every file and folder in the image's Rock Ridge tree."""
    found = set()
    image = pycdlib.PyCdlib()
    image.open(os.path.join(release, medium.ISO))
    try:
        for folder, folders, files in image.walk(rr_path="/"):
            for name in folders + files:
                rock_ridge = image.get_record(rr_path=folder.rstrip("/") + "/" + name).rock_ridge
                record = rock_ridge.dr_entries.px_record or rock_ridge.ce_entries.px_record
                found.add((record.posix_file_mode, record.posix_user_id, record.posix_group_id))
    finally:
        image.close()
    return found


class ReleaseWithMedium(unittest.TestCase):
    """tools/release --medium, end to end."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = os.path.join(SCRATCH, "release")
        shutil.rmtree(cls.scratch, ignore_errors=True)
        cls.setup = make_setup_folder(os.path.join(cls.scratch, "setup"))
        cls.build = os.path.join(cls.scratch, "build")

    def test_signed_release_with_its_medium(self):
        server = throwaway_signing.TimeStampServer(os.path.join(self.scratch, "time-stamp-server"))
        try:
            p12, password = throwaway_signing.make_certificate(os.path.join(self.scratch, "certificates"), "medium",
                                                               extra_certificates=server.certificate)
            output = os.path.join(self.scratch, "signed", "dist")
            result = release_tool(output, self.build, "--sign", p12, "--password-file", password,
                                  "--timestamp", server.url, "--medium", self.setup, "--label", LABEL)
        finally:
            server.close()
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        shipped = sorted(medium.MEDIA + medium.EXECUTABLES + ("Pictavera.cdx.json",))
        self.assertEqual(sorted(shipped + ["SHA256SUMS"]), sorted(os.listdir(output)))
        with open(os.path.join(output, "SHA256SUMS")) as sums:
            self.assertEqual(["%s  %s" % (sha256(os.path.join(output, name)), name) for name in sorted(shipped)],
                             sums.read().splitlines())
        # The media carry the signed executables, the ones beside them.
        self.assertEqual([], check_medium.check(output, self.setup, LABEL))
        with open(os.path.join(output, "launcher.exe"), "rb") as handle:
            security = pefile.PE(data=handle.read()).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY]
        self.assertNotEqual(0, security.Size)
        self.assertIn("release: wrote Pictavera.iso", result.stdout)

    def test_two_releases_give_the_same_media(self):
        """The same sources and installer folder, copied elsewhere with other times: the same sums."""
        other_setup = make_setup_folder(os.path.join(self.scratch, "elsewhere", "installer"), reverse=True,
                                        when=1500000000)
        sums = []
        for run, setup in enumerate((self.setup, other_setup)):
            output = os.path.join(self.scratch, "again-%d" % run, "dist")
            result = release_tool(output, self.build, "--medium", setup, "--label", LABEL)
            self.assertEqual(0, result.returncode, result.stdout + result.stderr)
            with open(os.path.join(output, "SHA256SUMS")) as handle:
                sums.append(handle.read())
        self.assertEqual(sums[0], sums[1])
        self.assertEqual(["Pictavera.cdx.json", "Pictavera.iso", "Pictavera.zip", "launcher-explain.exe",
                          "launcher.exe"],
                         [line.split()[1] for line in sums[0].splitlines()])

    def test_every_problem_is_named_in_one_run(self):
        folder = os.path.join(self.scratch, "many-problems")
        for name in ("Data/aux.txt", "Data/readme.txt", "Data/README.TXT", "a;b.txt", "Tools/Setup.exe"):
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            open(os.path.join(folder, name), "w").close()
        os.symlink("a;b.txt", os.path.join(folder, "link"))
        parent = os.path.join(self.scratch, "many-problems-release")
        result = release_tool(os.path.join(parent, "dist"), os.path.join(parent, "build"), "--medium", folder,
                              "--label", "\u00c9t\u00e9 2024!")
        self.assertEqual(1, result.returncode)
        self.assertEqual(sorted([
            "the label '\u00c9t\u00e9 2024!' holds '\u00c9', '\u00e9', '!'; a label takes only the ASCII letters A-Z "
            "and a-z, the digits 0-9, blank, _ and -",
            "%s/Data/aux.txt: the name is a device name on Windows, which no file can have" % folder,
            "%s/Data/README.TXT and %s/Data/readme.txt differ only in case, which Windows does not tell apart"
            % (folder, folder),
            "%s/a;b.txt: the name holds ';', which the disc's Joliet names cannot record" % folder,
            "%s/link is a symbolic link; the medium takes only files and folders" % folder,
            "the installer folder %s holds no Setup.exe at its top" % folder]),
            sorted(line[len("release: error: "):] for line in result.stderr.splitlines()))
        self.assertFalse(os.path.exists(parent))

    def test_refusals_leave_the_output_folder_as_it_was(self):
        numbers = itertools.count()

        def folder_with(*names, content=b"x"):
            """A folder with Setup.exe and the files named (a trailing / makes a folder)."""
            folder = os.path.join(self.scratch, "refused-input", str(next(numbers)))
            os.makedirs(folder)
            open(os.path.join(folder, "Setup.exe"), "wb").close()
            for name in names:
                path = os.path.join(os.fsencode(folder), name if isinstance(name, bytes) else name.encode())
                if path.endswith(b"/"):
                    os.makedirs(path)
                else:
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as handle:
                        handle.write(content)
            return folder

        def special(kind):
            folder = folder_with()
            path = os.path.join(folder, "special")
            if kind == "link":
                os.symlink("Setup.exe", path)
            elif kind == "pipe":
                os.mkfifo(path)
            else:
                os.mknod(path, stat.S_IFCHR | 0o600, os.makedev(1, 3))
            return folder

        def sparse(size):
            folder = folder_with()
            with open(os.path.join(folder, "data.bin"), "wb") as handle:
                handle.truncate(size)
            return folder

        def no_installer():
            folder = folder_with("Tools/Setup.exe")
            os.remove(os.path.join(folder, "Setup.exe"))
            return folder

        def not_a_folder():
            path = os.path.join(self.scratch, "a-file")
            open(path, "w").close()
            return path

        # (what, installer folder, further options, what the message says after "release: error: "[,
        # environment])
        cases = [
            ("missing folder", lambda: os.path.join(self.scratch, "no-such-folder"), [],
             "the installer folder .*/no-such-folder does not exist"),
            ("a file, not a folder", not_a_folder, [], "the installer folder .*/a-file is not a folder"),
            ("no Setup.exe at the top", no_installer, [], "the installer folder .* holds no Setup.exe at its top"),
            ("symbolic link", lambda: special("link"), [], ".*/special is a symbolic link"),
            ("named pipe", lambda: special("pipe"), [], ".*/special is a named pipe"),
            ("name not UTF-8", lambda: folder_with(b"caf\xe9.txt"), [],
             r".*/caf\\xe9.txt: the name is not valid UTF-8"),
            ("control character", lambda: folder_with("bell\a.txt"), [],
             ".*/bell\a.txt: the name holds the control character U\\+0007"),
            ("blank at the end", lambda: folder_with("Data /x.txt"), [],
             ".*/Data : the name ends in a blank"),
            ("dot at the end", lambda: folder_with("read.me."), [], ".*/read.me.: the name ends in a dot"),
            ("name too long for Joliet", lambda: folder_with("e" * 61 + ".txt"), [],
             ".*/e{61}.txt: the name has 65 characters; the disc's Joliet names hold at most 64"),
            ("path too long for Joliet", lambda: folder_with("/".join((AT_THE_LIMIT[0], "b" + AT_THE_LIMIT[1]))), [],
             ".*/b{46}.txt: the path on the disc is too long for its Joliet names \\(242 bytes, at most 240\\)"),
            ("semicolon", lambda: folder_with("a;b.txt"), [],
             ".*/a;b.txt: the name holds ';', which the disc's Joliet names cannot record"),
            ("character beyond UCS-2", lambda: folder_with("smile\U0001F600.txt"), [],
             ".*/smile\U0001F600.txt: the name holds .* which the disc's Joliet names cannot record"),
            ("names that differ only in case", lambda: folder_with("Data/readme.txt", "Data/README.TXT"), [],
             ".*/Data/README.TXT and .*/Data/readme.txt differ only in case"),
            ("a device name", lambda: folder_with("Data/aux.txt"), [],
             ".*/Data/aux.txt: the name is a device name on Windows"),
            ("empty label", folder_with, ["--label", ""], "the label '' is empty"),
            ("label of 17 characters", folder_with, ["--label", "A" * 17],
             "the label 'A{17}' has 17 characters; a disc's label holds at most 16"),
            ("label with another character", folder_with, ["--label", "Disc!"],
             "the label 'Disc!' holds '!'; a label takes only the ASCII letters A-Z and a-z, the digits 0-9, "
             "blank, _ and -"),
            ("label with letters beyond ASCII", folder_with, ["--label", "D\u00e9sir\u00e9!"],
             "the label 'D\u00e9sir\u00e9!' holds '\u00e9', '!'; a label takes only the ASCII letters"),
            ("larger than a single-layer DVD", lambda: sparse(medium.SINGLE_LAYER_DVD), [],
             "the installer folder .* needs at least 4,700,000,256 bytes on a disc, more than a single-layer DVD "
             "holds \\(4,700,000,000 bytes\\)"),
        ]
        cases += [("Windows forbids %r" % character, lambda character=character: folder_with("a%sb" % character), [],
                   ".*/a%sb: the name holds '%s', which Windows does not allow in names"
                   % (re.escape(character), re.escape(character)))
                  for character in '<>:"\\|?*']
        cases.append(("SOURCE_DATE_EPOCH not a number", folder_with, [],
                      "SOURCE_DATE_EPOCH='yesterday' is not a number of seconds since 1970",
                      {"SOURCE_DATE_EPOCH": "yesterday"}))
        # Making a device needs root.
        if os.geteuid() == 0:
            cases.append(("device", lambda: special("device"), [], ".*/special is a device"))
        for number, (what, make, options, message, *environment) in enumerate(cases):
            with self.subTest(what=what):
                parent = os.path.join(self.scratch, "refused", str(number))
                output = os.path.join(parent, "dist")
                before = release_fixtures.older_release(output)
                result = release_tool(output, os.path.join(parent, "build"), "--medium", make(), *options,
                                      **(environment[0] if environment else {}))
                self.assertNotEqual(0, result.returncode)
                self.assertRegex(result.stderr, "^release: error: " + message)
                # Refused before the build: nothing built, nothing written.
                self.assertEqual(["dist"], os.listdir(parent))
                self.assertEqual(before, release_fixtures.contents(output))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: medium_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
