#!/usr/bin/python3
"""tools/verify-release on releases made by tools/release in a scratch
repository (a commit of this working tree): a signed and time-stamped one with
its media, and an unsigned one. The good release folder, its disc image, its
archive and the disc unpacked from it are accepted; each tampering (a file
beside the programs listed in the sums or not, autorun.inf changed or added, a
file added to the image, each of eight edits of the bill of materials, a
program signed again by another key, a time stamp from an authority no one
trusts, a text file as a program, a launcher changed and signed, summed and
described anew ...) is refused with a line that names it.

The inputs go to verify-release a run of many at a time, as an auditor may
give them, so that each commit is built once: each input's lines are told
apart by the line that opens them.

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
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_release  # noqa: E402
import throwaway_signing  # noqa: E402

SCRATCH = None
BOM, SUMS = "Pictavera.cdx.json", "SHA256SUMS"
LABEL = "Pictavera Test"
VERSION = ".".join(str(number) for number in check_release.EXPECTED_VERSION)
REPOSITORY_URL = "https://git.example.invalid/velmora/pictavera-launcher.git"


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


def reseal(folder, bom_hashes=True, binary=False):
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
            sums.write("%s %s%s\n" % (sha256(os.path.join(folder, name)), "*" if binary else " ", name))


def edit_bom(folder, change):
    path = os.path.join(folder, BOM)
    with open(path) as handle:
        document = json.load(handle)
    change(document)
    with open(path, "w") as handle:
        json.dump(document, handle, indent=2)


def component(document, name):
    return next(item for item in document["components"] if item["name"] == name)


def tool(document, name):
    return next(item for item in document["metadata"]["tools"]["components"] if item["name"] == name)


def set_property(name, value):
    def change(document):
        for item in document["metadata"]["component"]["properties"]:
            if item["name"] == name:
                item["value"] = value
    return change


def write(path, data):
    with open(path, "wb") as handle:
        handle.write(data)


def sections(stdout, inputs):
    """{input: its lines}: each input's lines run from the line that opens them to the next input's."""
    lines = stdout.splitlines()
    found, at = {}, []
    for path in inputs:
        start = next(index for index, line in enumerate(lines) if index >= (at[-1] if at else 0) and (
            line == "verify-release: " + path or line.startswith("verify-release: %s: " % path)))
        at.append(start)
    for number, path in enumerate(inputs):
        found[path] = "\n".join(lines[at[number]:at[number + 1] if number + 1 < len(at) else len(lines)])
    return found


class VerifyRelease(unittest.TestCase):
    shared = None

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        cls.repository = os.path.join(SCRATCH, "repository")
        cls.commit = repository_of_this_tree(cls.repository)
        git(cls.repository, "remote", "add", "origin", REPOSITORY_URL)
        certificates = os.path.join(SCRATCH, "certificates")
        cls.authority = throwaway_signing.Authority(os.path.join(SCRATCH, "authority"))
        chain = os.path.join(certificates, "chain.pem")
        os.makedirs(certificates)
        with open(chain, "w") as target:
            for part in (cls.authority.intermediate, cls.authority.root):
                with open(part) as source:
                    target.write(source.read())
        cls.server = throwaway_signing.TimeStampServer(os.path.join(SCRATCH, "time-stamps"), cls.authority)
        cls.untrusted_server = throwaway_signing.TimeStampServer(os.path.join(SCRATCH, "untrusted-time-stamps"),
                                                                 name="Throwaway untrusted time-stamp server")
        signer = {}
        for name in ("verify", "other"):
            signer[name] = throwaway_signing.make_certificate(certificates, name, extra_certificates=chain,
                                                              authority=cls.authority)
        signer["stranger"] = throwaway_signing.make_certificate(certificates, "stranger")
        cls.signer = signer
        cls.setup = os.path.join(SCRATCH, "installer")
        os.makedirs(os.path.join(cls.setup, "Data"))
        for name, size in (("Setup.exe", 3000), ("Data/product.cab", 9000)):
            write(os.path.join(cls.setup, name), random.Random(name).randbytes(size))
        cls.signed = cls.release("signed", "--sign", signer["verify"][0], "--password-file", signer["verify"][1],
                                 "--timestamp", cls.server.url)
        cls.unsigned = cls.release("unsigned")
        # The auditor trusts the authority's root, and names the publisher's signing certificate.
        cls.trust = ["--cert", cls.authority.root, "--cert", os.path.join(certificates, "verify.pem")]

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.untrusted_server.close()

    @classmethod
    def release(cls, name, *options):
        output = os.path.join(SCRATCH, name)
        result = subprocess.run([os.path.join(cls.repository, "tools", "release"), "--output", output,
                                 "--build-dir", os.path.join(SCRATCH, "build")] + list(options)
                                + ["--medium", cls.setup, "--label", LABEL], capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr
        return output

    def verify(self, inputs, *options):
        """One run of verify-release on the inputs; (the run, {input: its lines})."""
        result = subprocess.run([os.path.join(self.repository, "tools", "verify-release")] + inputs
                                + list(options), capture_output=True, text=True)
        self.assertNotIn("Traceback", result.stdout + result.stderr)
        return result, sections(result.stdout, inputs)

    def copy(self, name, base=None):
        folder = os.path.join(SCRATCH, "cases", name)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(base or self.signed, folder)
        return folder

    def unpacked(self, name, base=None):
        """The disc as the archive unpacks it: a folder."""
        folder = os.path.join(SCRATCH, "cases", name)
        shutil.rmtree(folder, ignore_errors=True)
        with zipfile.ZipFile(os.path.join(base or self.signed, "Pictavera.zip")) as archive:
            archive.extractall(folder)
        return folder

    def resign(self, folder, name, signer, timestamp=None):
        """The program signed anew, as someone with that key would."""
        path = os.path.join(folder, name)
        unsigned = path + ".unsigned"
        if subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", unsigned],
                          capture_output=True).returncode != 0:
            shutil.copyfile(path, unsigned)
        os.remove(path)
        throwaway_signing.sign(unsigned, path, *self.signer[signer], timestamp=timestamp)
        os.remove(unsigned)

    def shared_run(self):
        """The one run of verify-release on the good inputs and on every tampering: (the good inputs,
        the tampering cases, their inputs, the run, {input: its lines})."""
        cls = type(self)
        if cls.shared is None:
            binary_sums = self.copy("binary-sums")
            reseal(binary_sums, bom_hashes=False, binary=True)
            goods = [self.signed, os.path.join(self.signed, "Pictavera.iso"),
                     os.path.join(self.signed, "Pictavera.zip"), self.unpacked("disc"), self.unsigned, binary_sums]
            cases = self.tampering_cases()
            tampered = []
            for what, damage, base, _ in cases:
                folder = self.copy(re.sub(r"[^\w.-]+", "-", what), base)
                tampered.append(damage(folder) or folder)
            result, lines = self.verify(goods + tampered, *self.trust)
            cls.shared = (goods, cases, tampered, result, lines)
        return cls.shared

    def test_the_release_and_its_media_are_accepted_in_every_form(self):
        goods, _, _, result, lines = self.shared_run()
        # Each commit is built once for all the inputs of a run.
        self.assertEqual(1, result.stdout.count("building commit %s " % self.commit[:12]), result.stdout)
        for path in goods:
            with self.subTest(path=path):
                said = lines[path]
                self.assertNotIn("FAILED", said)
                self.assertRegex(said, "(?m)^verify-release: everything holds: %s is what commit %s builds$"
                                 % (re.escape(path), self.commit))
                self.assertIn("%s: identical to the one made beside the rebuild" % BOM, said)
                for name in ("launcher.exe", "launcher-explain.exe"):
                    self.assertIn("%s: version %s (its version block)" % (name, VERSION), said)
                    self.assertIn("%s: the release checks hold" % name, said)
                    self.assertRegex(said, "%s: identical to the build of commit %s%s" % (
                        name, self.commit[:12], "" if path == self.unsigned else r" \(signature removed\)"))
                if path == self.unsigned:
                    self.assertIn("launcher.exe: not signed, as the bill of materials says", said)
                    continue
                # The signature in full: signer, chain to the trusted root, time stamp and its authority.
                self.assertRegex(said, r"launcher.exe: signed by CN=Throwaway test signer \(verify\) \(certificate "
                                       r"SHA-256 [0-9a-f]{64}\)")
                self.assertIn("launcher.exe: chain: CN=Throwaway test signer (verify) < CN=Throwaway intermediate "
                              "< CN=Throwaway root, trusted (--cert %s)" % self.authority.root, said)
                self.assertIn("launcher.exe: the signature verifies", said)
                self.assertRegex(said, r"launcher.exe: time stamp of \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC by "
                                       r"CN=Throwaway time-stamp server: its signature verifies")
                self.assertIn("launcher.exe: signed, as the bill of materials says", said)
        for path in (self.signed, goods[5]):  # the second with SHA256SUMS in sha256sum -b form
            self.assertIn("the folder holds the release's files and nothing else", lines[path])
            for name in ("Pictavera.iso", "Pictavera.zip"):
                self.assertIn("%s: carries the release folder's launcher.exe byte for byte" % name, lines[path])
                self.assertIn("%s: carries the release folder's %s byte for byte" % (name, BOM), lines[path])
        # A disc's top, its autorun.inf and labels are checked; its installer folder only with --setup.
        for path, where in ((goods[1], "Pictavera.iso (Joliet): "), (goods[2], "Pictavera.zip: "), (goods[3], "")):
            self.assertIn(where + "the top holds autorun.inf, launcher.exe, launcher-explain.exe, %s, Pictavera/ "
                                  "and nothing else" % BOM, lines[path])
            self.assertIn(where + "autorun.inf: exactly the one that starts launcher.exe, label %r" % LABEL,
                          lines[path])
            self.assertIn(where + "Pictavera/: the installer folder (2 files) is not checked: give --setup "
                                  "SETUP_FOLDER", lines[path])
        self.assertIn("Pictavera.iso: labelled 'Pictavera Test' (Joliet) and 'PICTAVERA_TEST' (ISO 9660)",
                      lines[goods[1]])

    def test_with_the_installer_folder_the_whole_disc_is_compared(self):
        changed = self.unpacked("changed-installer")
        write(os.path.join(changed, "Pictavera", "Data", "product.cab"), b"another cabinet")
        write(os.path.join(changed, "Pictavera", "Data", "extra.dll"), b"MZ")
        inputs = [self.signed, self.unpacked("whole-disc"), changed]
        result, lines = self.verify(inputs, *self.trust, "--setup", self.setup, "--label", LABEL)
        self.assertEqual(1, result.returncode)
        for path in inputs[:2]:
            self.assertIn("everything holds: %s" % path, lines[path])
        self.assertIn("Pictavera.iso (Joliet): Pictavera/: exactly the installer folder %s (2 files)" % self.setup,
                      lines[self.signed])
        self.assertIn("Pictavera/: exactly the installer folder", lines[inputs[1]])
        self.assertIn("FAILED: Pictavera/Data/product.cab differs from the installer folder's", lines[changed])
        self.assertIn("FAILED: Pictavera/Data/extra.dll is not in the installer folder %s" % self.setup,
                      lines[changed])
        self.assertIn("verify-release: %s does NOT verify: 2 checks FAILED" % changed, lines[changed])

    def tampering_cases(self):
        """(what, damage: given a copy of the base release folder, it may return the input to verify
        instead, base (None: the signed release), lines that must be there)."""
        def planted(name, data, listed=True):
            def damage(folder):
                write(os.path.join(folder, name), data)
                if listed:
                    reseal(folder, bom_hashes=False)
            return damage

        def bill_edit(change, base=None):
            def damage(folder):
                edit_bom(folder, change)
                reseal(folder, bom_hashes=False)
            return damage, base

        def no_sums(folder):
            os.remove(os.path.join(folder, SUMS))

        def text_as_launcher(folder):
            write(os.path.join(folder, "launcher.exe"), b"this is no program\n")
            reseal(folder)

        def autorun_on_the_disc(folder):
            disc = self.unpacked("autorun-disc")
            write(os.path.join(disc, "autorun.inf"), b"[autorun]\r\nopen=evil.exe\r\nlabel=Pictavera Test\r\n")
            return disc

        def autorun_in_the_archive(folder):
            archive = os.path.join(folder, "Pictavera.zip")
            with zipfile.ZipFile(os.path.join(self.signed, "Pictavera.zip")) as original, \
                    zipfile.ZipFile(archive, "w") as copy:
                for entry in original.infolist():
                    data = original.read(entry)
                    copy.writestr(entry, data.replace(b"open=launcher.exe", b"open=evil.exe")
                                  if entry.filename == "autorun.inf" else data)
            return archive

        def dll_at_the_top_of_the_image(folder):
            planted_dll = os.path.join(SCRATCH, "cases", "version.dll")
            write(planted_dll, b"MZ planted")
            image = os.path.join(folder, "Pictavera.iso")
            os.remove(image)
            subprocess.run(["xorriso", "-no_rc", "-indev", os.path.join(self.signed, "Pictavera.iso"),
                            "-outdev", image, "-joliet", "on", "-rockridge", "on", "-map", planted_dll,
                            "/version.dll", "-commit"], check=True, capture_output=True)
            return image

        def resigned(signer, timestamp=None, base_bill_hashes=True):
            def damage(folder):
                self.resign(folder, "launcher.exe", signer, timestamp)
                reseal(folder, bom_hashes=base_bill_hashes)
            return damage

        def all_signed_by_a_stranger(folder):
            for name in ("launcher.exe", "launcher-explain.exe"):
                self.resign(folder, name, "stranger")
            reseal(folder)

        def flipped_byte(folder):
            # Flipped in place: the sums, the bill of materials and the signature all see it.
            path = os.path.join(folder, "launcher.exe")
            with open(path, "r+b") as handle:
                handle.seek(0x700)
                byte = handle.read(1)[0]
                handle.seek(0x700)
                handle.write(bytes([byte ^ 0x80]))

        def forged_launcher(folder):
            """One byte changed in the unsigned launcher, signed again with the publisher's key, the sums
            and the bill made anew: only the rebuild can tell, at that byte."""
            path = os.path.join(folder, "launcher.exe")
            subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", path + ".unsigned"],
                           check=True, capture_output=True)
            with open(path + ".unsigned", "r+b") as handle:
                handle.seek(0x600)
                self.forged_byte = handle.read(1)[0]
                handle.seek(0x600)
                handle.write(bytes([self.forged_byte ^ 0x01]))
            os.remove(path)
            throwaway_signing.sign(path + ".unsigned", path, *self.signer["verify"], timestamp=self.server.url)
            os.remove(path + ".unsigned")
            reseal(folder)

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
            self.other_commit = git(self.repository, "rev-parse", "HEAD")
            git(self.repository, "reset", "--quiet", "--hard", self.commit)
            edit_bom(folder, set_property("velmora:release:commit", self.other_commit))
            reseal(folder)

        def other_zip(folder):
            with zipfile.ZipFile(os.path.join(self.signed, "Pictavera.zip")) as original, \
                    zipfile.ZipFile(os.path.join(folder, "Pictavera.zip"), "w") as copy:
                for entry in original.infolist():
                    data = original.read(entry)
                    copy.writestr(entry, data + b"!" if entry.filename == "launcher-explain.exe" else data)
            reseal(folder)

        def remove_gcc(document):
            document["components"].remove(component(document, "gcc-mingw-w64-i686-win32"))

        def add_openssl(document):
            document["components"].append({
                "type": "library", "bom-ref": "pkg:deb/debian/openssl@1.0.1f?arch=i386", "name": "openssl",
                "version": "1.0.1f", "purl": "pkg:deb/debian/openssl@1.0.1f?arch=i386"})

        def signed_yes(document):
            for name in ("launcher.exe", "launcher-explain.exe"):
                component(document, name)["properties"] = [{"name": "velmora:release:signed", "value": "yes"}]

        bill = "FAILED: Pictavera.cdx.json: "
        return [
            ("a planted version.dll listed in the sums", planted("version.dll", b"MZ planted"), None,
             [r"FAILED: version\.dll: not one of the release's own files \(SHA256SUMS lists it, which does not make "
              r"it one\): a DLL beside the programs: Windows loads a DLL from a program's own folder before the "
              r"system's, so it would run inside the launcher \(the planted-DLL attack\)"]),
            ("a README listed in the sums", planted("README.txt", b"read me\n"), None,
             [r"FAILED: README\.txt: not one of the release's own files \(SHA256SUMS lists it, which does not make "
              r"it one\): the release folder holds only SHA256SUMS, Pictavera\.cdx\.json, launcher\.exe"]),
            ("an autorun.inf added and listed", planted("autorun.inf", b"[autorun]\r\nopen=evil.exe\r\n"), None,
             [r"FAILED: autorun\.inf: not one of the release's own files \(SHA256SUMS lists it.*\): an autorun\.inf "
              r"decides what AutoPlay starts"]),
            ("a file the sums do not list", planted("notes.txt", b"added later\n", listed=False), None,
             [r"FAILED: notes\.txt: not one of the release's own files: the release folder holds only"]),
            ("a text file as evil.exe, listed", planted("evil.exe", b"not a program\n"), None,
             [r"FAILED: evil\.exe: not one of the release's own files \(SHA256SUMS lists it.*\): a program or "
              r"script beside the launcher"]),
            ("a text file as launcher.exe, summed and described anew", text_as_launcher, None,
             [r"FAILED: launcher\.exe: not a program \(not a PE file: ",
              r"FAILED: launcher\.exe: not what commit \w{12} builds: they first differ at offset 0"]),
            ("autorun.inf changed on the unpacked disc", autorun_on_the_disc, None,
             [r"FAILED: autorun\.inf: not the one the release writes \(which starts launcher\.exe\): it says "
              r"'open=evil\.exe'; AutoPlay would follow it"]),
            ("autorun.inf changed in the archive", autorun_in_the_archive, None,
             [r"FAILED: Pictavera\.zip: autorun\.inf: not the one the release writes \(which starts launcher\.exe\): "
              r"it says 'open=evil\.exe'"]),
            ("a DLL added at the top of the disc image", dll_at_the_top_of_the_image, None,
             [r"FAILED: Pictavera\.iso \(Joliet\): version\.dll: not one of the release's own files: a DLL beside "
              r"the programs"]),
            ("the bill: a toolchain component removed", *bill_edit(remove_gcc),
             [bill + r"components\[gcc-mingw-w64-i686-win32\]: not in the bill; the rebuilt one has it"]),
            ("the bill: cmake's version changed",
             *bill_edit(lambda document: tool(document, "cmake").update(version="3.99.0-1")),
             [bill + r"metadata\.tools\.components\[cmake\]\.version: \"3\.99\.0-1\" in the bill, \"[^\"]+\" "
                     r"rebuilt"]),
            ("the bill: gcc's version changed",
             *bill_edit(lambda document: tool(document, "g++-mingw-w64-i686-win32").update(version="4.8.0-1")),
             [bill + r"metadata\.tools\.components\[g\+\+-mingw-w64-i686-win32\]\.version: \"4\.8\.0-1\" in the "
                     r"bill"]),
            ("the bill: the product version 9.9.9.9",
             *bill_edit(lambda document: document["metadata"]["component"].update(version="9.9.9.9")),
             [bill + r"metadata\.component\.version: \"9\.9\.9\.9\" in the bill, \"%s\" rebuilt" % re.escape(VERSION)]),
            ("the bill: gcc's licence changed",
             *bill_edit(lambda document: component(document, "gcc-mingw-w64-i686-win32").update(
                 licenses=[{"expression": "MIT"}])),
             [bill + r"components\[gcc-mingw-w64-i686-win32\]\.licenses: \{\"expression\": \"MIT\"\} in the bill, "
                     r"not in the rebuilt one"]),
            ("the bill: a fake openssl 1.0.1f added", *bill_edit(add_openssl),
             [bill + r"components\[openssl\]: in the bill, not in the rebuilt one"]),
            ("the bill: the supplier changed",
             *bill_edit(lambda document: document["metadata"]["component"].update(supplier={"name": "Someone"})),
             [bill + r"metadata\.component\.supplier\.name: \"Someone\" in the bill, \"Velmora\" rebuilt"]),
            ("the bill: signed: yes on unsigned programs", *bill_edit(signed_yes, self.unsigned),
             [r"FAILED: launcher\.exe: not signed, but the bill of materials says signed: yes",
              bill + r"components\[launcher\.exe\]\.properties\[velmora:release:signed\]\.value: \"yes\" in the "
                     r"bill, \"no\" rebuilt"]),
            ("the bill: metadata.tools deleted",
             *bill_edit(lambda document: document["metadata"].pop("tools")),
             [bill + r"metadata\.tools: not in the bill; the rebuilt one has"]),
            ("launcher.exe signed again by another key of the same authority",
             resigned("other", self.server.url), None,
             [r"FAILED: launcher\.exe: signed by CN=Throwaway test signer \(other\), but the bill of materials names "
              r"another signer",
              r"FAILED: launcher\.exe: signed by CN=Throwaway test signer \(other\), which is none of the signing "
              r"certificates given with --cert \(CN=Throwaway test signer \(verify\)\)",
              r"FAILED: the programs carry different signers"]),
            ("a time stamp from an authority no one trusts",
             resigned("verify", self.untrusted_server.url), None,
             [r"FAILED: launcher\.exe: time stamp of .* UTC by CN=Throwaway untrusted time-stamp server: its "
              r"signature does not verify: self-signed certificate"]),
            ("an unsigned release signed later by someone else", resigned("other"), self.unsigned,
             [r"FAILED: launcher\.exe: signed, but the bill of materials says signed: no"]),
            ("signed by a key no one trusts", all_signed_by_a_stranger, None,
             [r"FAILED: launcher\.exe: chain: CN=Throwaway test signer \(stranger\), which ends in no trusted "
              r"certificate",
              r"FAILED: launcher\.exe: the signature does not verify: self-signed certificate; is the signer's "
              r"root among --cert and the system's authorities\?$"]),
            ("no SHA256SUMS", no_sums, None,
             [r"FAILED: .*/no-SHA256SUMS holds no SHA256SUMS and no autorun\.inf: neither a release folder nor the "
              r"top of a disc"]),
            ("one flipped byte in launcher.exe", flipped_byte, None,
             [r"FAILED: launcher\.exe: its SHA-256 is not the one SHA256SUMS lists",
              r"FAILED: launcher\.exe: the signature does not verify: the file's digest is not the signed one",
              r"FAILED: launcher\.exe: not what commit \w{12} builds \(signature removed\): they first differ at "
              r"offset 1792 \(0x700\)",
              bill + r"components\[launcher\.exe\]\.hashes: .* in the bill, not in the rebuilt one"]),
            ("a forged launcher, signed and described anew", forged_launcher, None,
             [r"launcher\.exe: the signature verifies",
              r"FAILED: launcher\.exe: not what commit {commit} builds \(signature removed\): they first differ at "
              r"offset 1536 \(0x600\): 0x{forged:02x} shipped, 0x{byte:02x} built",
              r"FAILED: Pictavera\.zip: the bytes of launcher\.exe differ from the release folder's"]),
            ("built from another commit", another_commit, None,
             [r"FAILED: launcher\.exe: not what commit {other} builds \(signature removed\): they first differ",
              r"FAILED: launcher\.exe: the release checks fail: .*file version"]),
            ("a bill of materials that fails the schema",
             *bill_edit(lambda document: document.update(version="first")),
             [r"FAILED: Pictavera\.cdx\.json: Pictavera\.cdx\.json is not valid CycloneDX 1\.6:\n    /version: must "
              r"be integer", r"FAILED: not rebuilt: the bill of materials does not say from what"]),
            ("a bill of materials with a wrong digest",
             *bill_edit(lambda document: component(document, "launcher-explain.exe").update(
                 hashes=[{"alg": "SHA-256", "content": "0" * 64}])),
             [bill + r"components\[launcher-explain\.exe\]\.hashes: \{\"alg\": \"SHA-256\", \"content\": \"0{64}\"\} "
                     r"in the bill, not in the rebuilt one"]),
            ("a commit the clone lacks", *bill_edit(set_property("velmora:release:commit", "1" * 40)),
             [r"FAILED: not rebuilt: this clone \(.*/repository\) does not hold commit 1{40}, which the release "
              r"was built from; fetch it"]),
            ("uncommitted changes", *bill_edit(set_property("velmora:release:tree", "uncommitted changes")),
             [r"FAILED: not rebuilt: the release was built from uncommitted changes of commit \w{40}"]),
            ("an archive that carries another launcher-explain.exe", other_zip, None,
             [r"FAILED: Pictavera\.zip: the bytes of launcher-explain\.exe differ from the release folder's",
              r"Pictavera\.iso: carries the release folder's launcher-explain\.exe byte for byte"]),
        ]

    def test_each_tampering_is_named_and_refused(self):
        _, cases, inputs, result, lines = self.shared_run()
        self.assertEqual(1, result.returncode)
        for (what, damage, base, expected), path in zip(cases, inputs):
            with self.subTest(what=what):
                said = lines[path]
                for line in expected:
                    line = line.replace("{commit}", self.commit[:12]).replace(
                        "{other}", getattr(self, "other_commit", "")[:12])
                    if "{forged" in line:
                        line = line.replace("{forged:02x}", "%02x" % (self.forged_byte ^ 1)).replace(
                            "{byte:02x}", "%02x" % self.forged_byte)
                    self.assertRegex(said, "(?m)^" + line)
                self.assertRegex(said, r"(?m)^verify-release: %s does NOT verify: \d+ checks? FAILED$" % re.escape(path))
        self.assertRegex(result.stderr, "verify-release: .* does NOT verify \\(see the lines marked FAILED\\)")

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

    def test_the_bill_names_what_consumers_expect(self):
        """The product's and the programs' licence and package URL, the bill's author and the tool that
        wrote it, the media with the tools that made them, the repository, and the Debian release."""
        with open(os.path.join(self.signed, BOM)) as handle:
            document = json.load(handle)
        metadata = document["metadata"]
        product = metadata["component"]
        self.assertEqual([{"expression": "LicenseRef-Velmora-Pictavera"}], product["licenses"])
        self.assertEqual("pkg:generic/velmora/pictavera@" + VERSION, product["purl"])
        self.assertEqual([{"type": "vcs", "url": REPOSITORY_URL}], product["externalReferences"])
        self.assertEqual([{"name": "Velmora"}], metadata["authors"])
        self.assertEqual({"type": "application", "supplier": {"name": "Velmora"}, "name": "tools/release",
                          "version": self.commit,
                          "description": "the release tool of this source, which wrote this bill"},
                         tool(document, "tools/release"))
        for name in ("xorriso", "osslsigncode"):
            self.assertRegex(tool(document, name)["purl"], r"^pkg:deb/debian/%s@[^?]+\?arch=amd64&distro=debian-\d+$"
                             % name)
        launcher = component(document, "launcher.exe")
        self.assertEqual("pkg:generic/velmora/launcher.exe@" + VERSION, launcher["purl"])
        self.assertEqual([{"expression": "LicenseRef-Velmora-Pictavera"}], launcher["licenses"])
        self.assertRegex(dict((item["name"], item["value"]) for item in launcher["properties"])[
            "velmora:release:signer"], r"^CN=Throwaway test signer \(verify\); certificate SHA-256 [0-9a-f]{64}$")
        for name in ("Pictavera.iso", "Pictavera.zip"):
            self.assertEqual([{"name": "velmora:release:label", "value": LABEL}], component(document, name)["properties"])
        self.assertRegex(component(document, "mingw-w64-i686-dev")["purl"], r"&distro=debian-\d+$")
        # The bill on the disc is the release folder's, byte for byte.
        with zipfile.ZipFile(os.path.join(self.signed, "Pictavera.zip")) as archive, \
                open(os.path.join(self.signed, BOM), "rb") as handle:
            self.assertEqual(handle.read(), archive.read(BOM))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: verify_release_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
