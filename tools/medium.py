"""The medium a release ships on: the disc image Pictavera.iso and the archive
Pictavera.zip, each holding exactly

    autorun.inf             AutoPlay's entry: the launcher, its icon and the label
    launcher.exe
    launcher-explain.exe    beside the launcher, so that with no argument it explains it
    Pictavera.cdx.json      the bill of materials: what the disc is, and from which commit
    Pictavera/              the publisher's installer folder, Setup.exe among it

check() judges the installer folder, the label and SOURCE_DATE_EPOCH before
anything is built; write() makes both media from the release's executables.
Two runs on the same inputs give the same bytes: every time on the media is
one fixed time, names are sorted, and no owner, permission, inode or path of
this machine reaches them.

The image is written by xorriso, with Joliet (the names Windows reads, mixed
case, up to 64 characters) and Rock Ridge (for other systems).
"""
import collections
import os
import shutil
import stat
import subprocess
import tempfile
import time
import zipfile

from layout import BILL, INSTALLER, INSTALLER_FOLDER, ISO, MEDIA, ZIP  # noqa: F401 - the names media hold
from layout import PROGRAMS as EXECUTABLES

# What the media carry from the release folder, beside autorun.inf and the installer folder: the
# programs, and the bill of materials where the folder holds one (tools/release always writes it).
CARRIED = EXECUTABLES + (BILL,)


def carried(content):
    """The names of CARRIED that the release folder content holds."""
    return tuple(name for name in CARRIED if name in EXECUTABLES or os.path.isfile(os.path.join(content, name)))
DEFAULT_LABEL = "Pictavera"

SECTOR = 2048
SINGLE_LAYER_DVD = 4_700_000_000
LABEL_CHARACTERS = 16
# What libisofs puts into Joliet unchanged; a longer name is cut, a deeper
# path is left out of the Joliet tree, both with no more than a warning.
JOLIET_NAME_CHARACTERS = 64
JOLIET_PATH_BYTES = 240
# Windows refuses these in names; Joliet cannot record ';' (xorriso writes
# '_' in its place, silently).
FORBIDDEN_CHARACTERS = '<>:"/\\|?*'
JOLIET_FORBIDDEN_CHARACTERS = ";"
# Names Windows opens as devices, with any extension: no file can have them.
DEVICE_NAMES = {"CON", "PRN", "AUX", "NUL"} | {"COM%d" % n for n in range(1, 10)} | {"LPT%d" % n for n in range(1, 10)}
# A zip entry holds a local date from 1980 to 2107, to two seconds.
EARLIEST_TIME = 315532800   # 1980-01-01 00:00:00 UTC, also the time without SOURCE_DATE_EPOCH
LATEST_TIME = 4354819198    # 2107-12-31 23:59:58 UTC

# One file or folder of the installer folder: its path below it (a tuple of
# names), where it is on this machine, and what shows a change to it.
Entry = collections.namedtuple("Entry", "names source is_folder size modified")


class MediumError(Exception):
    pass


def shown(path):
    """A path for a message, whatever bytes its names hold."""
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    return path.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")


def label_problems(label):
    """What is wrong with the label, each problem a line; empty when it is fit."""
    if not label.strip(" "):
        return ["the label %r is empty; give --label letters, digits, blanks, _ or -" % label]
    problems = []
    if len(label) > LABEL_CHARACTERS:
        problems.append("the label %r has %d characters; a disc's label holds at most %d"
                        % (label, len(label), LABEL_CHARACTERS))
    # Every character the label may not hold, once each: a publisher fixes them all at once.
    refused = [character for character in dict.fromkeys(label)
               if not (character.isascii() and (character.isalnum() or character in " _-"))]
    if refused:
        problems.append("the label %r holds %s; a label takes only the ASCII letters A-Z and a-z, the digits "
                        "0-9, blank, _ and -" % (label, ", ".join(repr(character) for character in refused)))
    return problems


def primary_label(label):
    """The label as the primary volume descriptor holds it: ISO 9660's
    d-characters, A-Z, 0-9 and _ (a blank or - becomes _)."""
    return label.upper().replace(" ", "_").replace("-", "_")


EPOCH_PROBLEM = "SOURCE_DATE_EPOCH=%r is not a number of seconds since 1970"


def media_time(environment):
    """The one time every date on the media shows, in seconds since 1970:
    SOURCE_DATE_EPOCH when set, else the earliest a zip entry can hold; kept
    within what a zip entry holds and made even, as a zip entry stores it."""
    value = environment.get("SOURCE_DATE_EPOCH")
    if value is None:
        return EARLIEST_TIME
    if not value.isdigit():
        raise MediumError(EPOCH_PROBLEM % value)
    return min(max(int(value), EARLIEST_TIME), LATEST_TIME) // 2 * 2


def name_problem(name, path):
    """Why Windows or the disc's Joliet names would not hold the name as it is, or None."""
    problem = None
    for character in name:
        if character in FORBIDDEN_CHARACTERS:
            problem = "holds '%s', which Windows does not allow in names" % character
        elif ord(character) < 0x20:
            problem = "holds the control character U+%04X, which Windows does not allow in names" % ord(character)
        elif character in JOLIET_FORBIDDEN_CHARACTERS or ord(character) > 0xFFFF:
            problem = "holds '%s', which the disc's Joliet names cannot record" % character
        if problem:
            break
    if problem is None and name[-1] in " .":
        problem = "ends in %s, which Windows drops from names" % ("a blank" if name[-1] == " " else "a dot")
    if problem is None and len(name) > JOLIET_NAME_CHARACTERS:
        problem = "has %d characters; the disc's Joliet names hold at most %d" % (len(name), JOLIET_NAME_CHARACTERS)
    if problem is None and name.split(".")[0].rstrip(" ").upper() in DEVICE_NAMES:
        problem = "is a device name on Windows, which no file can have"
    return "%s: the name %s" % (shown(path), problem) if problem else None


def joliet_path_bytes(names):
    """The length libisofs gives a path on the image when it decides whether
    Joliet can hold it: two bytes a character and one a level, plus one."""
    return 1 + sum(1 + 2 * len(name) for name in names)


def installer_tree(folder):
    """(every file and folder below the installer folder, sorted, as Entry
    records; every problem found, each a line): a problem is anything that
    would not reach Windows as it is."""
    if not os.path.exists(folder):
        return [], ["the installer folder %s does not exist" % shown(folder)]
    if not os.path.isdir(folder):
        return [], ["the installer folder %s is not a folder" % shown(folder)]
    entries, problems = [], []
    walk(os.fsencode(folder), (), entries, problems)
    installers = [entry for entry in entries if len(entry.names) == 1 and not entry.is_folder
                  and entry.names[0].lower() == INSTALLER.lower()]
    if not installers:
        problems.append("the installer folder %s holds no %s at its top" % (shown(folder), INSTALLER))
    return entries, problems


def walk(folder, names, entries, problems):
    """Adds the entries below folder; notes each problem and goes on, so that one run names them all."""
    try:
        with os.scandir(folder) as scan:
            children = sorted(scan, key=lambda child: child.name)
    except OSError as error:
        problems.append("cannot read %s: %s" % (shown(error.filename or folder), error.strerror))
        return
    seen = {}
    for child in children:
        path = child.path
        try:
            name = child.name.decode("utf-8")
        except UnicodeDecodeError:
            problems.append("%s: the name is not valid UTF-8" % shown(path))
            continue
        details = os.lstat(path)
        kind = kind_of(details.st_mode)
        if kind:
            problems.append("%s is %s; the medium takes only files and folders" % (shown(path), kind))
            continue
        problem = name_problem(name, path)
        if problem:
            problems.append(problem)
        length = joliet_path_bytes((INSTALLER_FOLDER,) + names + (name,))
        if length > JOLIET_PATH_BYTES:
            problems.append("%s: the path on the disc is too long for its Joliet names (%d bytes, at most %d)"
                            % (shown(path), length, JOLIET_PATH_BYTES))
        # Windows tells names apart without regard to case.
        folded = windows_case(name)
        if folded in seen:
            problems.append("%s and %s differ only in case, which Windows does not tell apart"
                            % (shown(seen[folded]), shown(path)))
        seen[folded] = path
        is_folder = stat.S_ISDIR(details.st_mode)
        entries.append(Entry(names + (name,), path, is_folder, 0 if is_folder else details.st_size,
                             details.st_mtime_ns))
        if is_folder:
            walk(path, names + (name,), entries, problems)


def kind_of(mode):
    """What a file that is neither a regular file nor a folder is, or None."""
    if stat.S_ISREG(mode) or stat.S_ISDIR(mode):
        return None
    if stat.S_ISLNK(mode):
        return "a symbolic link"
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return "a device"
    if stat.S_ISFIFO(mode):
        return "a named pipe"
    if stat.S_ISSOCK(mode):
        return "a socket"
    return "not a regular file"


def windows_case(name):
    """The name as Windows compares it: character by character in upper case."""
    return "".join(character.upper() if len(character.upper()) == 1 else character for character in name)


def sectors(size):
    return (size + SECTOR - 1) // SECTOR


def check(setup_folder, label):
    """Everything that can be judged before the build; returns the installer
    tree, or raises MediumError naming every problem, one a line."""
    problems = label_problems(label)
    if not os.environ.get("SOURCE_DATE_EPOCH", "0").isdigit():
        problems.append(EPOCH_PROBLEM % os.environ["SOURCE_DATE_EPOCH"])
    entries, tree_problems = installer_tree(setup_folder)
    problems += tree_problems
    # The files' own sectors alone: the exact size is known once the executables are built.
    least = SECTOR * sum(sectors(entry.size) for entry in entries)
    if least > SINGLE_LAYER_DVD:
        problems.append("the installer folder %s needs at least %s bytes on a disc, more than a single-layer "
                        "DVD holds (%s bytes)" % (shown(setup_folder), format(least, ","),
                                                  format(SINGLE_LAYER_DVD, ",")))
    if problems:
        raise MediumError("\n".join(problems))
    return entries


def autorun_text(label):
    return ("[autorun]\r\nopen=launcher.exe\r\nicon=launcher.exe,0\r\nlabel=%s\r\n" % label).encode("ascii")


def xorriso_command(iso, content, setup_folder, autorun, label, when):
    """xorriso's arguments for the image; every choice that could differ from
    run to run or machine to machine is fixed here."""
    stamp = time.strftime("%Y%m%d%H%M%S00", time.gmtime(when))
    command = [
        "xorriso", "-no_rc",
        # Names on this machine are UTF-8 whatever the locale says: otherwise
        # every other character becomes '_' in Joliet, without a warning.
        "-local_charset", "UTF-8", "-out_charset", "UTF-8",
        # A name cut short or a path left out of Joliet is only a warning.
        "-return_with", "WARNING", "32",
        "-outdev", "stdio:" + iso,
        "-volid", primary_label(label), "-joliet", "on", "-rockridge", "on",
        # No copy of the volume descriptors for multi-session use: one session, one set.
        "-compliance", "no_emul_toc",
        "-hardlinks", "off", "-acl", "off", "-xattr", "off", "-disk_dev_ino", "off", "-md5", "off",
        "-volume_date", "uuid", stamp, "-volume_date", "all_file_dates", "=%d" % when,
        "-iso_nowtime", "=%d" % when,
        "-map", setup_folder, "/" + INSTALLER_FOLDER,
        "-map", autorun, "/autorun.inf"]
    for name in carried(content):
        command += ["-map", os.path.join(content, name), "/" + name]
    return command + [
        "-chown_r", "0", "/", "--", "-chgrp_r", "0", "/", "--",
        "-find", "/", "-type", "d", "-exec", "chmod", "0555", "--",
        "-find", "/", "-type", "f", "-exec", "chmod", "0444", "--"]


def run_xorriso(command, failure):
    # Every time is given on the command line; xorriso would also read
    # SOURCE_DATE_EPOCH itself, and fail on a value beyond its own range.
    environment = dict(os.environ)
    environment.pop("SOURCE_DATE_EPOCH", None)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace", env=environment)
    if result.returncode != 0:
        raise MediumError("%s (xorriso exit code %d)\n%s" % (failure, result.returncode, result.stdout.rstrip()))
    return result.stdout


def image_size(command):
    """The size the image will have, in bytes, asked of xorriso without writing it."""
    output = run_xorriso(command + ["-print_size", "-rollback_end"], "xorriso could not lay out the image")
    for line in output.splitlines():
        if line.startswith("Image size") and line.rstrip().endswith("s"):
            return SECTOR * int(line.split(":")[1].strip()[:-1])
    raise MediumError("xorriso did not say the image's size:\n" + output.rstrip())


def set_joliet_label(iso, label):
    """xorriso writes one volume label into both descriptors. Windows shows the
    Joliet one: it gets the label as given, mixed case, in UCS-2."""
    primary = primary_label(label).encode("ascii").ljust(32)
    with open(iso, "r+b") as image:
        image.seek(16 * SECTOR)
        descriptors = image.read(3 * SECTOR)
        pvd, joliet = descriptors[:SECTOR], descriptors[SECTOR:2 * SECTOR]
        if pvd[:6] != b"\x01CD001" or pvd[40:72] != primary:
            raise MediumError("%s has no primary volume descriptor labelled %r where expected"
                              % (iso, primary.decode("ascii")))
        if joliet[:6] != b"\x02CD001" or joliet[88:90] != b"%/" or \
                joliet[40:72] != primary_label(label).ljust(16).encode("utf-16-be"):
            raise MediumError("%s has no Joliet volume descriptor where expected" % iso)
        image.seek(17 * SECTOR + 40)
        image.write(label.ljust(16).encode("utf-16-be"))


# zipfile writes a name beyond ASCII in UTF-8 and sets the entry's flag that
# says so (general purpose bit 11). Windows 8 and later unpack such names
# right, as do 7-Zip and every current unzip; the built-in unzip of Windows XP,
# Vista and 7 ignores the flag and reads the bytes in the OEM code page, so the
# names come out garbled there. No choice of bytes serves every code page, so
# the archive keeps UTF-8, and the release says where it matters.
ARCHIVE_NAMES_NOTE = ("note: %s holds %d names beyond ASCII (the first: %s), in UTF-8 and flagged as such: Windows "
                      "8 and later and 7-Zip unpack them right; the built-in unzip of Windows XP, Vista and 7 "
                      "garbles them, so offer users there the disc image, 7-Zip, or ASCII names")


def zip_entry(name, when, is_folder):
    entry = zipfile.ZipInfo(name + ("/" if is_folder else ""), time.gmtime(when)[:6])
    # MS-DOS attributes (folder, or archive as Windows gives a new file): no
    # owner or permission of this machine. zipfile puts Unix permissions in a 0.
    entry.create_system = 0
    entry.external_attr = 0x10 if is_folder else 0x20
    entry.compress_type = zipfile.ZIP_STORED if is_folder else zipfile.ZIP_DEFLATED
    return entry


def write_zip(path, content, autorun, entries, when):
    """The same tree as the image, in sorted order, every entry at the one time."""
    # (names, file to copy or the bytes themselves, is a folder)
    items = [((INSTALLER_FOLDER,), None, True), (("autorun.inf",), autorun, False)]
    items += [((name,), os.path.join(content, name), False) for name in carried(content)]
    items += [((INSTALLER_FOLDER,) + entry.names, entry.source, entry.is_folder) for entry in entries]
    with zipfile.ZipFile(path, "w") as archive:
        for names, source, is_folder in sorted(items, key=lambda item: item[0]):
            entry = zip_entry("/".join(names), when, is_folder)
            if is_folder:
                archive.writestr(entry, b"")
            elif names == ("autorun.inf",):
                archive.writestr(entry, source)
            else:
                # Known before the copy, so that a file of 4 GiB or more gets a zip64 entry.
                entry.file_size = os.path.getsize(source)
                with open(source, "rb") as original, archive.open(entry, "w") as target:
                    shutil.copyfileobj(original, target, 1 << 20)


def write(content, setup_folder, label, say):
    """Writes Pictavera.iso and Pictavera.zip into content, beside the
    executables there. Refuses, before writing, an installer folder that has
    become unfit since check() and an image too large for a single-layer DVD."""
    entries = check(setup_folder, label)
    when = media_time(os.environ)
    for name in EXECUTABLES:
        if not os.path.isfile(os.path.join(content, name)):
            raise MediumError("%s is missing from the release" % name)
    iso = os.path.join(content, ISO)
    for name in MEDIA:
        if os.path.exists(os.path.join(content, name)):
            os.remove(os.path.join(content, name))
    with tempfile.TemporaryDirectory(prefix="medium-", dir=os.path.dirname(content)) as work:
        autorun = os.path.join(work, "autorun.inf")
        with open(autorun, "wb") as handle:
            handle.write(autorun_text(label))
        command = xorriso_command(iso, content, setup_folder, autorun, label, when)
        size = image_size(command)
        if size > SINGLE_LAYER_DVD:
            raise MediumError("the disc image would have %s bytes, more than a single-layer DVD holds (%s bytes)"
                              % (format(size, ","), format(SINGLE_LAYER_DVD, ",")))
        run_xorriso(command, "xorriso could not write the image")
        set_joliet_label(iso, label)
        say("wrote %s (%s bytes, label %r), with %s as %s" % (ISO, format(os.path.getsize(iso), ","), label,
                                                             shown(setup_folder), INSTALLER_FOLDER))
        write_zip(os.path.join(content, ZIP), content, autorun_text(label), entries, when)
        say("wrote %s (%s bytes)" % (ZIP, format(os.path.getsize(os.path.join(content, ZIP)), ",")))
        beyond_ascii = [entry.names for entry in entries if not "/".join(entry.names).isascii()]
        if beyond_ascii:
            say(ARCHIVE_NAMES_NOTE % (ZIP, len(beyond_ascii), "Pictavera/" + "/".join(beyond_ascii[0])))
    # Both media read the installer folder: a change while they were written would make them differ.
    if installer_tree(setup_folder)[0] != entries:
        raise MediumError("the installer folder %s changed while the media were written" % shown(setup_folder))
