#!/usr/bin/python3
"""Static checks of a release's medium, read with pycdlib (the disc image)
and zipfile (the archive): each must hold exactly

    autorun.inf             [autorun] / open=launcher.exe / icon=launcher.exe,0 / label=LABEL, ASCII, CRLF
    launcher.exe            the executables of the release folder, byte for byte
    launcher-explain.exe
    Pictavera.cdx.json      the release folder's bill of materials, byte for byte
    Pictavera/              the installer folder, byte for byte

in the image's Joliet tree (the names Windows reads, exactly as given) and
its Rock Ridge tree, and in the archive; the image's Joliet label is LABEL,
its primary one LABEL in upper case with _ for blanks and hyphens. Prints
each problem; exits with 1 when there is one.

    check_medium.py --release DIR --setup SETUP_FOLDER --label LABEL
"""
import argparse
import hashlib
import os
import sys
import zipfile

import pycdlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tools"))
from layout import BILL, ISO, PROGRAMS, ZIP  # noqa: E402

# What the media carry from the release folder, byte for byte: the bill where the folder has one.
CARRIED = PROGRAMS + (BILL,)


def autorun_text(label):
    return b"[autorun]\r\nopen=launcher.exe\r\nicon=launcher.exe,0\r\nlabel=" + label.encode("ascii") + b"\r\n"


def intended_tree(release, setup_folder, label):
    """{path on the medium, / between names: sha256 of its bytes, or None for a folder}."""
    tree = {"autorun.inf": hashlib.sha256(autorun_text(label)).hexdigest(), "Pictavera": None}
    for name in CARRIED:
        if name in PROGRAMS or os.path.isfile(os.path.join(release, name)):
            tree[name] = digest_of_file(os.path.join(release, name))
    tree.update(folder_tree(setup_folder, "Pictavera/"))
    return tree


def folder_tree(top, prefix=""):
    """{prefix + path below top, / between names: sha256 of its bytes, or None for a folder}."""
    tree = {}
    for folder, folders, files in os.walk(top):
        below = os.path.relpath(folder, top)
        start = prefix if below == "." else prefix + below.replace(os.sep, "/") + "/"
        for name in folders:
            tree[start + name] = None
        for name in files:
            tree[start + name] = digest_of_file(os.path.join(folder, name))
    return tree


def digest_of_file(path):
    with open(path, "rb") as handle:
        return hashlib.file_digest(handle, "sha256").hexdigest()


class DigestSink:
    """A file object that only hashes what is written to it."""

    def __init__(self):
        self.digest = hashlib.sha256()

    def write(self, data):
        self.digest.update(data)
        return len(data)


def image_tree(image, kind):
    """The tree as the image's Joliet ("joliet_path") or Rock Ridge ("rr_path")
    names show it, in the form of intended_tree."""
    tree = {}
    for folder, folders, files in image.walk(**{kind: "/"}):
        prefix = folder.strip("/") + "/" if folder.strip("/") else ""
        for name in folders:
            tree[prefix + name] = None
        for name in files:
            sink = DigestSink()
            image.get_file_from_iso_fp(sink, **{kind: "/" + prefix + name})
            tree[prefix + name] = sink.digest.hexdigest()
    return tree


def archive_tree(archive):
    tree = {}
    for entry in archive.infolist():
        if entry.is_dir():
            tree[entry.filename.rstrip("/")] = None
        else:
            with archive.open(entry) as handle:
                tree[entry.filename] = hashlib.file_digest(handle, "sha256").hexdigest()
    return tree


def text_of(label):
    """A label's bytes as text, trailing blanks kept: what a volume descriptor holds, readably."""
    return label.decode("ascii", "backslashreplace")


def compare(where, got, intended):
    problems = []
    for path in sorted(set(intended) - set(got)):
        problems.append("%s: %s is missing" % (where, path))
    for path in sorted(set(got) - set(intended)):
        problems.append("%s: %s should not be there" % (where, path))
    for path in sorted(set(got) & set(intended)):
        if (got[path] is None) != (intended[path] is None):
            problems.append("%s: %s is a %s, should be a %s" % (where, path, "folder" if got[path] is None else "file",
                                                               "folder" if intended[path] is None else "file"))
        elif got[path] != intended[path]:
            problems.append("%s: the bytes of %s differ from the release's" % (where, path))
    return problems


def check(release, setup_folder, label):
    """The list of problems of the medium in the release folder; empty when it is as intended."""
    intended = intended_tree(release, setup_folder, label)
    problems = []
    image = pycdlib.PyCdlib()
    image.open(os.path.join(release, ISO))
    try:
        primary = label.upper().replace(" ", "_").replace("-", "_").encode("ascii").ljust(32)
        if image.pvd.volume_identifier != primary:
            problems.append("%s: the primary label is %r, should be %r" % (
                ISO, text_of(image.pvd.volume_identifier), text_of(primary)))
        if not image.has_joliet():
            problems.append("%s: no Joliet names: Windows sees only 8.3 names in upper case" % ISO)
        else:
            joliet = image.joliet_vd.volume_identifier.decode("utf-16-be")
            if joliet != label.ljust(16):
                problems.append("%s: the Joliet label is %r, should be %r" % (ISO, joliet, label.ljust(16)))
            problems += compare(ISO + " (Joliet)", image_tree(image, "joliet_path"), intended)
        if not image.has_rock_ridge():
            problems.append("%s: no Rock Ridge names" % ISO)
        else:
            problems += compare(ISO + " (Rock Ridge)", image_tree(image, "rr_path"), intended)
    finally:
        image.close()
    with zipfile.ZipFile(os.path.join(release, ZIP)) as archive:
        names = archive.namelist()
        if len(set(names)) != len(names):
            problems.append("%s: a name is there twice" % ZIP)
        problems += compare(ZIP, archive_tree(archive), intended)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--release", required=True, help="the release folder: the executables and the media")
    parser.add_argument("--setup", required=True, help="the installer folder the medium was made with")
    parser.add_argument("--label", required=True, help="the label the medium was made with")
    args = parser.parse_args()
    problems = check(args.release, args.setup, args.label)
    for problem in problems:
        print(problem)
    if not problems:
        print("the medium holds exactly the intended tree, with the intended labels")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
