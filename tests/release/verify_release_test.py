#!/usr/bin/python3
"""tools/verify-release on a signed release with its medium, made by tools/release
in a scratch repository (a commit of this working tree), and on each way a
release can be wrong: it must say which file and why, and exit non-zero. A
forged release whose sums, bill of materials and signature were all made
anew is caught by the rebuild alone, at the offset of the changed byte.

    verify_release_test.py --scratch DIR
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import throwaway_signing  # noqa: E402

SCRATCH = None
BOM, SUMS = "Pictavera.cdx.json", "SHA256SUMS"
LABEL = "Pictavera Test"


def git(repository, *arguments):
    return subprocess.run(["git", "-C", repository] + list(arguments), check=True, capture_output=True,
                          text=True).stdout.strip()


def repository_of_this_tree(target):
    """A new repository with one commit: the files of this working tree as they are now, so that
    the tools under test are the ones beside this test."""
    names = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, names):
        source = os.path.join(os.fsencode(ROOT), name)
        if os.path.isfile(source):
            destination = os.path.join(os.fsencode(target), name)
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            shutil.copy2(source, destination)
    git(target, "init", "--quiet")
    git(target, "add", "-A")
    git(target, "-c", "user.name=Test", "-c", "user.email=test@example.invalid", "commit", "--quiet", "-m", "A")
    # The validator that tools/install-deps installs for this tree serves the copy too.
    subprocess.run([os.path.join(ROOT, "tools", "install-deps"), "--release"], check=True, stdout=subprocess.DEVNULL)
    os.makedirs(os.path.join(target, "build"))
    os.symlink(os.path.join(ROOT, "build", "bom"), os.path.join(target, "build", "bom"))
    return git(target, "rev-parse", "HEAD")


def sha256(path):
    return subprocess.run(["sha256sum", path], check=True, capture_output=True, text=True).stdout.split()[0]


def reseal(folder, bom_hashes=True):
    """Makes SHA256SUMS (and, unless told not to, the bill of materials' digests) fit the files again,
    as a forger would."""
    path = os.path.join(folder, BOM)
    if bom_hashes and os.path.isfile(path):
        with open(path) as handle:
            document = json.load(handle)
        for component in document["components"]:
            if component["type"] == "application":
                component["hashes"] = [{"alg": "SHA-256", "content": sha256(os.path.join(folder, component["name"]))}]
        with open(path, "w") as handle:
            json.dump(document, handle, indent=2)
    names = sorted(name for name in os.listdir(folder) if name != SUMS)
    with open(os.path.join(folder, SUMS), "w") as sums:
        for name in names:
            sums.write("%s  %s\n" % (sha256(os.path.join(folder, name)), name))


def edit_bom(folder, change):
    path = os.path.join(folder, BOM)
    with open(path) as handle:
        document = json.load(handle)
    change(document)
    with open(path, "w") as handle:
        json.dump(document, handle, indent=2)


def set_property(name, value):
    def change(document):
        for item in document["metadata"]["component"]["properties"]:
            if item["name"] == name:
                item["value"] = value
    return change


class VerifyRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        cls.repository = os.path.join(SCRATCH, "repository")
        cls.commit = repository_of_this_tree(cls.repository)
        cls.p12, cls.password = throwaway_signing.make_certificate(os.path.join(SCRATCH, "certificates"), "verify")
        cls.certificate = os.path.join(SCRATCH, "certificates", "signer.pem")
        subprocess.run(["openssl", "pkcs12", "-in", cls.p12, "-passin", "file:" + cls.password, "-nokeys",
                        "-clcerts", "-out", cls.certificate], check=True, capture_output=True)
        cls.setup = os.path.join(SCRATCH, "installer")
        os.makedirs(os.path.join(cls.setup, "Data"))
        for name, size in (("Setup.exe", 3000), ("Data/product.cab", 9000)):
            with open(os.path.join(cls.setup, name), "wb") as handle:
                handle.write(random.Random(name).randbytes(size))
        cls.release = os.path.join(SCRATCH, "release")
        result = subprocess.run([os.path.join(cls.repository, "tools", "release"), "--output", cls.release,
                                 "--build-dir", os.path.join(SCRATCH, "build"), "--sign", cls.p12,
                                 "--password-file", cls.password, "--no-timestamp", "--medium", cls.setup,
                                 "--label", LABEL], capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr

    def verify(self, folder, *options, repository=None):
        return subprocess.run([os.path.join(repository or self.repository, "tools", "verify-release"), folder]
                              + list(options), capture_output=True, text=True)

    def copy(self, name):
        folder = os.path.join(SCRATCH, "cases", name)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.release, folder)
        return folder

    def test_a_signed_release_is_what_its_commit_builds(self):
        for options in ([], ["--setup", self.setup, "--label", LABEL]):
            with self.subTest(options=options):
                result = self.verify(self.release, "--cert", self.certificate, *options)
                self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                self.assertNotIn("FAILED", result.stdout)
                for name in ("launcher.exe", "launcher-explain.exe"):
                    self.assertIn("%s: the signature verifies" % name, result.stdout)
                    self.assertIn("%s: the release checks hold" % name, result.stdout)
                    self.assertIn("%s: identical to the build of commit %s (signature removed)" % (name, self.commit[:12]),
                                  result.stdout)
                for name in (BOM, "Pictavera.iso", "Pictavera.zip", "launcher.exe"):
                    self.assertIn("%s: its SHA-256 is the one SHA256SUMS lists" % name, result.stdout)
                self.assertRegex(result.stdout, "(?m)^Pictavera.iso: holds ")
                self.assertRegex(result.stdout, "(?m)^Pictavera.zip: holds ")

    def test_a_forged_launcher_is_caught_by_the_rebuild_at_its_offset(self):
        """One byte changed in the unsigned launcher, signed again with the trusted key, the sums and
        the bill of materials made anew: only the rebuild can tell, and it names the offset."""
        folder = self.copy("forged")
        unsigned = os.path.join(SCRATCH, "cases", "forged-unsigned.exe")
        subprocess.run(["osslsigncode", "remove-signature", "-in", os.path.join(folder, "launcher.exe"),
                        "-out", unsigned], check=True, capture_output=True)
        with open(unsigned, "r+b") as handle:
            offset = 0x600
            handle.seek(offset)
            byte = handle.read(1)[0]
            handle.seek(offset)
            handle.write(bytes([byte ^ 0x01]))
        os.remove(os.path.join(folder, "launcher.exe"))
        throwaway_signing.sign(unsigned, os.path.join(folder, "launcher.exe"), self.p12, self.password)
        reseal(folder)
        result = self.verify(folder, "--cert", self.certificate)
        self.assertEqual(1, result.returncode)
        self.assertIn("launcher.exe: the signature verifies", result.stdout)
        self.assertIn("FAILED: launcher.exe: not what commit %s builds (signature removed): they first differ at "
                      "offset %d (0x%x): 0x%02x shipped, 0x%02x built" % (self.commit[:12], offset, offset,
                                                                         byte ^ 1, byte), result.stdout)
        self.assertIn("launcher-explain.exe: identical to the build", result.stdout)
        # The media still carry the original launcher, not the one beside them.
        self.assertIn("FAILED: Pictavera.zip: the bytes of launcher.exe differ from the release's", result.stdout)

    def test_each_bad_release_is_named_and_refused(self):
        def no_sums(folder):
            os.remove(os.path.join(folder, SUMS))

        def unlisted_file(folder):
            with open(os.path.join(folder, "notes.txt"), "w") as handle:
                handle.write("added later\n")

        def flipped_byte(folder):
            # Flipped in place: the sums, the bill of materials and the signature all see it.
            path = os.path.join(folder, "launcher.exe")
            with open(path, "r+b") as handle:
                handle.seek(0x700)
                byte = handle.read(1)[0]
                handle.seek(0x700)
                handle.write(bytes([byte ^ 0x80]))

        def another_commit(folder):
            # A later commit that builds other bytes (another version number) is named as the source.
            version_file = os.path.join(self.repository, "CMakeLists.txt")
            with open(version_file) as handle:
                text = handle.read()
            with open(version_file, "w") as handle:
                handle.write(re.sub(r"(project\(\w+ VERSION \d+\.\d+\.\d+\.)(\d+)",
                                    lambda match: match.group(1) + str(int(match.group(2)) + 1), text, count=1))
            git(self.repository, "-c", "user.name=Test", "-c", "user.email=test@example.invalid", "commit",
                "--quiet", "-am", "B")
            other = git(self.repository, "rev-parse", "HEAD")
            git(self.repository, "reset", "--quiet", "--hard", self.commit)
            edit_bom(folder, set_property("velmora:release:commit", other))
            reseal(folder)
            return other

        def invalid_bom(folder):
            edit_bom(folder, lambda document: document.update(specVersion="1.6", version="first"))
            reseal(folder, bom_hashes=False)

        def wrong_bom_hash(folder):
            def change(document):
                for component in document["components"]:
                    if component["name"] == "launcher-explain.exe":
                        component["hashes"][0]["content"] = "0" * 64
            edit_bom(folder, change)
            reseal(folder, bom_hashes=False)

        def missing_commit(folder):
            edit_bom(folder, set_property("velmora:release:commit", "1" * 40))
            reseal(folder)

        def uncommitted_changes(folder):
            edit_bom(folder, set_property("velmora:release:tree", "uncommitted changes"))
            reseal(folder)

        # (what, damage, options beyond the folder, lines that must be there)
        cases = [
            ("no SHA256SUMS", no_sums, [], [r"FAILED: .*/no-SHA256SUMS holds no SHA256SUMS: it is not a release folder"]),
            ("a file SHA256SUMS does not list", unlisted_file, [],
             [r"FAILED: notes.txt: not listed in SHA256SUMS: it is not part of the release"]),
            ("one flipped byte in launcher.exe", flipped_byte, [],
             [r"FAILED: launcher.exe: its SHA-256 is not the one SHA256SUMS lists",
              r"FAILED: Pictavera.cdx.json: its SHA-256 of launcher.exe is not the file's",
              r"FAILED: launcher.exe: the signature does not verify: the file's digest is not the signed one",
              r"FAILED: launcher.exe: not what commit \w{12} builds \(signature removed\): they first differ at "
              r"offset 1792 \(0x700\)"]),
            ("built from another commit", another_commit, [],
             [r"FAILED: launcher.exe: not what commit {other} builds \(signature removed\): they first differ",
              r"FAILED: launcher.exe: the release checks fail: .*file version"]),
            ("a bill of materials that fails the schema", invalid_bom, [],
             [r"FAILED: Pictavera.cdx.json: Pictavera.cdx.json is not valid CycloneDX 1.6:\n    /version: must be "
              r"integer", r"FAILED: not rebuilt: the bill of materials does not say from what"]),
            ("a bill of materials with a wrong hash", wrong_bom_hash, [],
             [r"FAILED: Pictavera.cdx.json: its SHA-256 of launcher-explain.exe is not the file's"]),
            ("a signature that does not verify", lambda folder: None, ["--no-cert"],
             [r"FAILED: launcher.exe: the signature does not verify: self-signed certificate; is the signer's "
              r"root among --cert and the system's authorities\?$",
              r"FAILED: launcher-explain.exe: the signature does not verify"]),
            ("a commit the clone lacks", missing_commit, [],
             [r"FAILED: not rebuilt: this clone \(.*/repository\) does not hold commit 1{40}, which the release "
              r"was built from; fetch it"]),
            ("uncommitted changes", uncommitted_changes, [],
             [r"FAILED: not rebuilt: the release was built from uncommitted changes of commit \w{40}"]),
        ]
        for what, damage, options, lines in cases:
            with self.subTest(what=what):
                folder = self.copy(what.replace(" ", "-"))
                other = damage(folder)
                options = [] if options == ["--no-cert"] else ["--cert", self.certificate] + options
                result = self.verify(folder, *options)
                self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                self.assertNotIn("Traceback", result.stdout + result.stderr)
                for line in lines:
                    self.assertRegex(result.stdout, "(?m)^" + line.replace("{other}", (other or "")[:12]))
                self.assertIn("verify-release: the release does NOT verify", result.stderr)

    def test_a_release_from_uncommitted_changes_says_so(self):
        readme = os.path.join(self.repository, "README.md")
        with open(readme, "a") as handle:
            handle.write("\nA change not committed.\n")
        try:
            output = os.path.join(SCRATCH, "dirty")
            result = subprocess.run([os.path.join(self.repository, "tools", "release"), "--output", output,
                                     "--build-dir", os.path.join(SCRATCH, "build")], capture_output=True, text=True)
        finally:
            git(self.repository, "checkout", "--quiet", "README.md")
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertRegex(result.stderr, "(?m)^release: warning: the sources have uncommitted changes: "
                                        "Pictavera.cdx.json says so")
        with open(os.path.join(output, BOM)) as handle:
            properties = json.load(handle)["metadata"]["component"]["properties"]
        self.assertIn({"name": "velmora:release:tree", "value": "uncommitted changes"}, properties)
        self.assertIn({"name": "velmora:release:commit", "value": self.commit}, properties)

    def test_the_media_carry_the_release(self):
        folder = self.copy("other-zip")
        archive = os.path.join(folder, "Pictavera.zip")
        with zipfile.ZipFile(os.path.join(self.release, "Pictavera.zip")) as original, \
                zipfile.ZipFile(archive, "w") as copy:
            for entry in original.infolist():
                data = original.read(entry)
                copy.writestr(entry, data + b"!" if entry.filename == "launcher-explain.exe" else data)
        reseal(folder)
        result = self.verify(folder, "--cert", self.certificate)
        self.assertEqual(1, result.returncode)
        self.assertIn("FAILED: Pictavera.zip: the bytes of launcher-explain.exe differ from the release's",
                      result.stdout)
        self.assertRegex(result.stdout, "(?m)^Pictavera.iso: holds the release's executables byte for byte")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: verify_release_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
