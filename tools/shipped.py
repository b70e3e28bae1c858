"""An input of tools/verify-release in one shape, whatever its form: a release
folder, a disc (a mounted disc or an unpacked download: its top folder), a disc
image read with pycdlib, or an archive read with zipfile, as tools/release
reads back the media it makes. Nothing is mounted or unpacked: the tree is
read as {path: SHA-256, or None for a folder}, and the few files the checks
read (the programs, the bill of materials, autorun.inf, SHA256SUMS) are kept
by name.

    shipped = open_input(path)    # a Shipped, or InputError saying what path is not
"""
import collections
import io
import os
import sys
import zipfile

import pycdlib
from pycdlib.pycdlibexception import PyCdlibException

import layout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "release"))
import check_medium  # noqa: E402

RELEASE_FOLDER = "a release folder"
DISC = "a disc (its top folder)"
IMAGE = "a disc image (read with pycdlib, not mounted)"
ARCHIVE = "an archive (read with zipfile, not unpacked)"
# The files the checks read, when they are at the top.
READ = layout.PROGRAMS + (layout.BILL, layout.AUTORUN, layout.SUMS)
ISO_MAGIC_OFFSET, ISO_MAGIC = 0x8001, b"CD001"

# kind: one of the four above; path; trees: {where: tree}, where names the tree's source in lines
# ("" for a folder, "Pictavera.iso (Joliet)"); files: {name: bytes} of READ found at the top;
# labels: (primary, Joliet) of an image, else None; links: paths that are symbolic links;
# other_names: the digests of the files an image's plain ISO 9660 names show, sorted.
Shipped = collections.namedtuple("Shipped", "kind path trees files labels links plain_files")


class InputError(Exception):
    """The path is none of the four things verify-release reads."""


def open_input(path):
    if os.path.isdir(path):
        return read_folder(path)
    if not os.path.isfile(path):
        raise InputError("%s does not exist" % path)
    with open(path, "rb") as handle:
        handle.seek(ISO_MAGIC_OFFSET)
        is_image = handle.read(len(ISO_MAGIC)) == ISO_MAGIC
    if is_image:
        return read_image(path)
    if zipfile.is_zipfile(path):
        return read_archive(path)
    raise InputError("%s is neither a folder, a disc image (ISO 9660) nor a zip archive" % path)


def read_folder(path):
    names = os.listdir(path)
    if layout.SUMS in names:
        kind = RELEASE_FOLDER
        # A release folder is flat: a folder in it is named as a foreign entry, not walked.
        tree = {name: None if os.path.isdir(os.path.join(path, name)) else check_medium.digest_of_file(
            os.path.join(path, name)) for name in names if not os.path.islink(os.path.join(path, name))}
    elif layout.AUTORUN in names or layout.INSTALLER_FOLDER in names:
        kind = DISC
        tree = check_medium.folder_tree(path)
    else:
        raise InputError("%s holds no %s and no %s: neither a release folder nor the top of a disc"
                         % (path, layout.SUMS, layout.AUTORUN))
    links = sorted(os.path.relpath(os.path.join(folder, name), path)
                   for folder, folders, files in os.walk(path) for name in folders + files
                   if os.path.islink(os.path.join(folder, name)))
    for link in links:
        tree.pop(link, None)
    files = {}
    for name in READ:
        full = os.path.join(path, name)
        if os.path.isfile(full) and not os.path.islink(full):
            with open(full, "rb") as handle:
                files[name] = handle.read()
    return Shipped(kind, path, {"": tree}, files, None, links, None)


def read_image(path):
    image = pycdlib.PyCdlib()
    try:
        image.open(path)
    except PyCdlibException as error:
        raise InputError("%s cannot be read as a disc image: %s" % (path, error))
    try:
        if not image.has_joliet():
            raise InputError("%s has no Joliet names: Windows would see only 8.3 names in upper case" % path)
        name = os.path.basename(path)
        trees = {"%s (Joliet)" % name: check_medium.image_tree(image, "joliet_path")}
        if image.has_rock_ridge():
            trees["%s (Rock Ridge)" % name] = check_medium.image_tree(image, "rr_path")
        plain = sorted(digest for digest in check_medium.image_tree(image, "iso_path").values() if digest)
        files = {}
        for top in READ:
            if trees["%s (Joliet)" % name].get(top):
                data = io.BytesIO()
                image.get_file_from_iso_fp(data, joliet_path="/" + top)
                files[top] = data.getvalue()
        labels = (image.pvd.volume_identifier.decode("ascii", "backslashreplace"),
                  image.joliet_vd.volume_identifier.decode("utf-16-be", "backslashreplace"))
    except PyCdlibException as error:
        raise InputError("%s cannot be read as a disc image: %s" % (path, error))
    finally:
        image.close()
    return Shipped(IMAGE, path, trees, files, labels, [], plain)


def read_archive(path):
    try:
        with zipfile.ZipFile(path) as archive:
            names = archive.namelist()
            if len(set(names)) != len(names):
                raise InputError("%s holds a name twice: an unpacking tool would keep one of the two" % path)
            tree = check_medium.archive_tree(archive)
            files = {name: archive.read(name) for name in READ if tree.get(name)}
    except (zipfile.BadZipFile, OSError, EOFError) as error:
        raise InputError("%s cannot be read as a zip archive: %s" % (path, error))
    return Shipped(ARCHIVE, path, {os.path.basename(path): tree}, files, None, [], None)
