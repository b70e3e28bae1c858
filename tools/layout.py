"""What a release folder and a disc hold, and nothing else.

A release folder holds SHA256SUMS, the bill of materials, the two programs
and, when made with --medium, the disc image and the archive. The top of a
disc (the image, the unpacked archive) holds autorun.inf, the two programs,
the bill of materials and the installer folder Pictavera. Whatever else is
there is not the release's, whether SHA256SUMS lists it or not, and some
things are worse than others: a DLL beside a program is loaded by Windows in
place of the system's.
"""
import hashlib
import os

SUMS = "SHA256SUMS"
BILL = "Pictavera.cdx.json"
PROGRAMS = ("launcher.exe", "launcher-explain.exe")
ISO, ZIP = "Pictavera.iso", "Pictavera.zip"
MEDIA = (ISO, ZIP)
AUTORUN = "autorun.inf"
INSTALLER_FOLDER = "Pictavera"
INSTALLER = "Setup.exe"
RELEASE_FOLDER = (SUMS, BILL) + PROGRAMS + MEDIA
DISC_TOP = (AUTORUN,) + PROGRAMS + (BILL, INSTALLER_FOLDER)
# What Windows or a user would start from a folder, besides a DLL.
STARTABLE = (".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".msi", ".lnk", ".url", ".ps1", ".vbs", ".js",
             ".wsf", ".hta", ".cpl")


def why_foreign(name, where):
    """Why a file that is not the release's own matters, in a sentence; where is 'the release
    folder' or 'the disc'."""
    lower = name.lower()
    if lower.endswith(".dll"):
        return ("a DLL beside the programs: Windows loads a DLL from a program's own folder before the "
                "system's, so it would run inside the launcher (the planted-DLL attack)")
    if lower == AUTORUN:
        return "an autorun.inf decides what AutoPlay starts from a disc or stick; a release folder holds none"
    if lower.endswith(STARTABLE):
        return "a program or script beside the launcher, which a user could start in its place"
    if lower == "desktop.ini":
        return "desktop.ini changes how Explorer shows the folder, and can name an icon or a handler to load"
    return "%s holds only %s" % (where, ", ".join(RELEASE_FOLDER if where == "the release folder" else DISC_TOP))


def read_sums(path):
    """({name: digest} of a SHA256SUMS file, [problems]). Takes both forms sha256sum writes:
    'DIGEST  NAME' and, with -b, 'DIGEST *NAME'."""
    listed, problems = {}, []
    with open(path, "rb") as handle:
        lines = handle.read().decode("utf-8", "backslashreplace").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        digest, blank, name = line.partition(" ")
        if name[:1] in (" ", "*"):
            name = name[1:]
        else:
            blank = ""
        digest = digest.lower()
        if not blank or len(digest) != 64 or any(c not in "0123456789abcdef" for c in digest) or not name \
                or "/" in name or name in (".", ".."):
            problems.append("%s: line %d is not 'DIGEST  NAME' (or 'DIGEST *NAME') of a file beside it"
                            % (SUMS, number))
        elif name in listed:
            problems.append("%s: lists %s twice" % (SUMS, name))
        else:
            listed[name] = digest
    return listed, problems


def sha256(path):
    with open(path, "rb") as handle:
        return hashlib.file_digest(handle, "sha256").hexdigest()


def not_its_own(folder):
    """The entries of a folder that tools/release did not write as they are, each with why: an
    empty list for a folder that is empty or an earlier release (every file a release's, listed in
    its SHA256SUMS with the digest it has, beside the bill of materials)."""
    names = sorted(os.listdir(folder))
    if not names:
        return []
    if SUMS not in names or BILL not in names:
        return ["%s (no %s and %s beside it: not a release tools/release wrote)" % (name, SUMS, BILL)
                for name in names]
    listed, problems = read_sums(os.path.join(folder, SUMS))
    if problems:
        return ["%s (%s)" % (SUMS, problem) for problem in problems]
    found = []
    for name in names:
        path = os.path.join(folder, name)
        if name == SUMS:
            continue
        if name not in RELEASE_FOLDER or not os.path.isfile(path) or os.path.islink(path):
            found.append("%s (not a file a release holds)" % name)
        elif name not in listed:
            found.append("%s (not listed in its %s)" % (name, SUMS))
        elif sha256(path) != listed[name]:
            found.append("%s (changed since the release: not the digest its %s lists)" % (name, SUMS))
    return found
