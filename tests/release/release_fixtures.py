"""A release folder as an earlier run of tools/release leaves it: the tests show
a later run replacing it, or refusing and leaving it exactly as it was."""
import hashlib
import os


def older_release(folder, more=None):
    """Writes an earlier release into folder (made when missing): a launcher and a bill of materials
    listed in SHA256SUMS, and the more files given ({name: bytes}, not listed). Returns contents(folder)."""
    files = {"launcher.exe": b"MZ the launcher of an older release",
             "Pictavera.cdx.json": b'{"bomFormat": "CycloneDX", "specVersion": "1.6"}\n'}
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in sorted(files.items()))
    files["SHA256SUMS"] = sums.encode()
    files.update(more or {})
    return folder_of(folder, files)


def folder_of(folder, files):
    """Writes the files ({name: bytes}) into folder (made when missing); returns contents(folder)."""
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(data)
    return contents(folder)


def contents(folder):
    """{name: bytes} of the files of a folder."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as handle:
            found[name] = handle.read()
    return found
