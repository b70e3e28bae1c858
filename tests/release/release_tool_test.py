#!/usr/bin/python3
"""Runs tools/release end to end, without network: unsigned, signed with a
throwaway certificate in a PKCS#12 file, with and without a time stamp from a
local server, signed with a key on a SoftHSM2 token while the PIN is watched
for in every process, and each way it must refuse (wrong password or PIN,
expired or missing certificate, a certificate not the key's, a module or key
that is not there, a PIN file others can read, no word on the time stamp, a
signature that does not verify, a signed file that fails the checks, an
unreachable time-stamp server). A refusal exits non-zero with a clear message
and leaves the output folder as it was; a refusal about the key, the PIN or
the certificate comes before building.

    release_tool_test.py --scratch DIR
"""
import ast
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

import pefile
from cryptography import x509

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_release  # noqa: E402
import pkcs11  # noqa: E402
import release_fixtures  # noqa: E402
import throwaway_signing  # noqa: E402

SCRATCH = None
# What a release holds beside SHA256SUMS, and how each file is checked.
SHIPPED = {"launcher.exe": "gui", "launcher-explain.exe": "console"}
BOM = "Pictavera.cdx.json"
# DER of the object identifier under which a signature carries an RFC 3161 time stamp.
TIME_STAMP_TOKEN = bytes.fromhex("060a2b060104018237030301")

# Stands in for osslsigncode on PATH: signs with the real one, then breaks the result as told.
FAKE_SIGNER = r'''#!/usr/bin/python3
import os, struct, subprocess, sys
arguments = sys.argv[1:]
fault = os.environ["FAKE_SIGNER_FAULT"]
if arguments[0] == "sign" and fault == "newer subsystem":
    # Sign a copy that asks for a newer Windows than XP: the signature holds, the checks do not.
    source = arguments[arguments.index("-in") + 1]
    data = bytearray(open(source, "rb").read())
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    struct.pack_into("<HH", data, optional + 48, 6, 0)
    altered = arguments[arguments.index("-out") + 1] + ".unsigned"
    open(altered, "wb").write(data)
    arguments[arguments.index("-in") + 1] = altered
status = subprocess.run([os.environ["REAL_OSSLSIGNCODE"]] + arguments).returncode
if arguments[0] == "sign" and fault == "broken signature" and status == 0:
    signed = arguments[arguments.index("-out") + 1]
    data = bytearray(open(signed, "rb").read())
    at = data.index(b"This program")
    data[at] ^= 0x20
    open(signed, "wb").write(data)
sys.exit(status)
'''


def sha256(path):
    with open(path, "rb") as handle:
        return hashlib.sha256(handle.read()).hexdigest()


class ReleaseTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        certificates = os.path.join(SCRATCH, "certificates")
        cls.p12, cls.password = throwaway_signing.make_certificate(certificates, "good")
        cls.expired_p12, cls.expired_password = throwaway_signing.make_certificate(certificates, "old", expired=True)
        cls.wrong_password = os.path.join(certificates, "wrong.password")
        with open(os.open(cls.wrong_password, os.O_WRONLY | os.O_CREAT, 0o600), "w") as handle:
            handle.write("not the password\n")
        cls.open_password = os.path.join(certificates, "open.password")
        shutil.copyfile(cls.password, cls.open_password)
        os.chmod(cls.open_password, 0o644)
        cls.fake_bin = os.path.join(SCRATCH, "fake-bin")
        os.makedirs(cls.fake_bin)
        fake = os.path.join(cls.fake_bin, "osslsigncode")
        with open(fake, "w") as handle:
            handle.write(FAKE_SIGNER)
        os.chmod(fake, 0o755)

    def release(self, output, *options, fault=None):
        env = dict(os.environ)
        if fault:
            env.update(PATH=self.fake_bin + os.pathsep + env["PATH"], FAKE_SIGNER_FAULT=fault,
                       REAL_OSSLSIGNCODE=shutil.which("osslsigncode"))
        return subprocess.run([os.path.join(ROOT, "tools", "release"), "--output", output,
                               "--build-dir", os.path.join(SCRATCH, "build")] + list(options),
                              capture_output=True, text=True, env=env)

    def assertGoodRelease(self, result, output):
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertEqual(sorted(["SHA256SUMS", BOM] + list(SHIPPED)), sorted(os.listdir(output)))
        with open(os.path.join(output, "SHA256SUMS")) as sums:
            listed = sorted(sums.read().splitlines())
        self.assertEqual(sorted("%s  %s" % (sha256(os.path.join(output, name)), name) for name in list(SHIPPED) + [BOM]),
                         listed)
        # The bill of materials names each executable as shipped (signed or not), the one version
        # number and the commit, and the CycloneDX library found it valid.
        self.assertIn("release: wrote %s: the CycloneDX validator says valid" % BOM, result.stdout)
        with open(os.path.join(output, BOM)) as handle:
            document = json.load(handle)
        version = ".".join(str(number) for number in check_release.EXPECTED_VERSION)
        self.assertEqual(("Pictavera", version, "Velmora"), (document["metadata"]["component"]["name"],
                         document["metadata"]["component"]["version"],
                         document["metadata"]["component"]["supplier"]["name"]))
        described = {item["name"]: item["value"] for item in document["metadata"]["component"]["properties"]}
        head = subprocess.run(["git", "-C", ROOT, "rev-parse", "HEAD"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(head, described["velmora:release:commit"])
        executables = {component["name"]: component for component in document["components"]
                       if component["type"] == "application"}
        self.assertEqual(sorted(SHIPPED), sorted(executables))
        signed = "signed launcher.exe" in result.stdout
        for name, component in executables.items():
            self.assertEqual([{"alg": "SHA-256", "content": sha256(os.path.join(output, name))}], component["hashes"])
            said = {item["name"]: item["value"] for item in component["properties"]}
            self.assertEqual("yes" if signed else "no", said["velmora:release:signed"])
            # The signer, read from the file, where it is signed.
            self.assertEqual(signed, bool(re.match(r"CN=.*; certificate SHA-256 [0-9a-f]{64}$",
                                                   said.get("velmora:release:signer", ""))))
            self.assertEqual(version, component["version"])
        # What the linker took from the toolchain, with the Debian packages it came from.
        runtime = {component["name"]: component for component in document["components"]
                   if component["type"] == "library"}
        self.assertEqual({"mingw-w64-i686-dev", "gcc-mingw-w64-i686-win32"}, set(runtime))
        self.assertEqual([{"expression": "ZPL-2.1"}], runtime["mingw-w64-i686-dev"]["licenses"])
        linked = [item["value"] for item in runtime["mingw-w64-i686-dev"]["properties"]]
        self.assertIn("crt2.o", linked)
        self.assertTrue(any(value.startswith("libmingw32.a (") for value in linked), linked)
        for name, subsystem in SHIPPED.items():
            with open(os.path.join(output, name), "rb") as handle:
                self.assertEqual([], check_release.check(handle.read(), "i386", subsystem), name)
            self.assertIn("release checks hold for %s as built" % name, result.stdout)
        self.assertEqual([os.path.basename(output)], os.listdir(os.path.dirname(output)))
        with open(os.path.join(output, "launcher.exe"), "rb") as handle:
            return handle.read()

    def test_unsigned_release_through_a_link_to_an_older_one(self):
        """--output a symbolic link to an older release: the link is followed, never replaced."""
        older = os.path.join(SCRATCH, "unsigned", "releases", "2.0")
        release_fixtures.older_release(older)
        output = os.path.join(SCRATCH, "unsigned", "current", "dist")
        os.makedirs(os.path.dirname(output))
        os.symlink(older, output)
        result = self.release(output)
        data = self.assertGoodRelease(result, output)
        self.assertEqual(older, os.readlink(output))
        self.assertIn("release: --output %s leads to %s: the release goes there" % (output, older), result.stdout)
        self.assertEqual(["2.0"], os.listdir(os.path.dirname(older)))
        security = pefile.PE(data=data).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY]
        self.assertEqual((0, 0), (security.VirtualAddress, security.Size))

    def test_signed_release_replaces_an_older_one(self):
        output = os.path.join(SCRATCH, "signed", "dist")
        release_fixtures.older_release(output)
        result = self.release(output, "--sign", self.p12, "--password-file", self.password, "--no-timestamp")
        data = self.assertGoodRelease(result, output)
        # Going without a time stamp is said, with the day the signatures stop verifying.
        expiry = subprocess.run(["openssl", "pkcs12", "-in", self.p12, "-passin", "file:" + self.password, "-nokeys",
                                 "-clcerts"], capture_output=True, check=True, text=True).stdout
        expiry = subprocess.run(["openssl", "x509", "-noout", "-enddate"], input=expiry, capture_output=True,
                                check=True, text=True).stdout.strip().split("=", 1)[1]
        self.assertRegex(result.stderr, "^release: warning: --no-timestamp: .* stop verifying when the signing "
                                        "certificate expires on %s\n" % expiry)
        self.assertIn("signature of launcher.exe verifies", result.stdout)
        self.assertIn("release checks hold for launcher.exe as signed", result.stdout)
        security = pefile.PE(data=data).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY]
        self.assertNotEqual(0, security.Size)
        self.assertNotIn(TIME_STAMP_TOKEN, data[security.VirtualAddress:])
        # Without its signature the shipped file is the build, byte for byte.
        unsigned = os.path.join(SCRATCH, "signed", "unsigned.exe")
        subprocess.run(["osslsigncode", "remove-signature", "-in", os.path.join(output, "launcher.exe"),
                        "-out", unsigned], check=True, stdout=subprocess.DEVNULL)
        self.assertEqual(sha256(os.path.join(SCRATCH, "build", "launcher.exe")), sha256(unsigned))

    def release_stamped(self, name, answers=None, trusted=True):
        """tools/release signed with a throwaway certificate and time-stamped by a local server that
        answers `answers` requests (all, when None); returns the run, the output folder and the server."""
        server = throwaway_signing.TimeStampServer(os.path.join(SCRATCH, "time-stamp-server-" + name), answers=answers)
        try:
            # The server's certificate travels in the PKCS#12 file, so verification trusts it, or not.
            p12, password = throwaway_signing.make_certificate(os.path.join(SCRATCH, "certificates"), name,
                                                               extra_certificates=server.certificate if trusted
                                                               else None)
            output = os.path.join(SCRATCH, name, "dist")
            os.makedirs(os.path.dirname(output))
            result = self.release(output, "--sign", p12, "--password-file", password, "--timestamp", server.url)
        finally:
            server.close()
        return result, output, server

    def test_signed_release_with_a_time_stamp(self):
        result, output, server = self.release_stamped("stamped")
        data = self.assertGoodRelease(result, output)
        self.assertIn("signed launcher.exe (SHA-256, time stamp from %s)" % server.url, result.stdout)
        self.assertIn("signature of launcher.exe verifies", result.stdout)
        # The time stamp is checked as tools/verify-release checks it, and said.
        self.assertRegex(result.stdout, r"(?m)^release: launcher.exe: time stamp of \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC "
                                        r"by CN=Throwaway time-stamp server: its signature verifies$")
        # One request to try the server before building, then one a signature.
        self.assertIn("the time-stamp server %s answers" % server.url, result.stdout)
        self.assertEqual(1 + len(SHIPPED), server.requests)
        table = pefile.PE(data=data).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY].VirtualAddress
        self.assertIn(TIME_STAMP_TOKEN, data[table:])

    def test_a_time_stamp_no_one_trusts_stops_the_release(self):
        """osslsigncode's exit code does not say when a time stamp's signature fails: tools/release
        checks it itself before it hands anything over."""
        result, output, server = self.release_stamped("stamp-untrusted", trusted=False)
        self.assertEqual(1, result.returncode, result.stdout)
        self.assertRegex(result.stderr, r"^release: error: the signature of launcher(-explain)?\.exe does not hold: "
                                        r"time stamp of .* UTC by CN=Throwaway time-stamp server: its signature does "
                                        r"not verify: self-signed certificate")
        self.assertEqual([], os.listdir(os.path.dirname(output)))

    def test_a_time_stamp_server_that_refuses_stops_the_run_before_building(self):
        result, output, server = self.release_stamped("stamp-refused", answers=0)
        self.assertEqual(1, result.returncode)
        self.assertEqual("release: error: the time-stamp server %s refused a time stamp (HTTP 503 gone): check the "
                         "URL (your certificate authority's documentation names it), the network and any proxy, or "
                         "sign without a time stamp with --no-timestamp\n" % server.url, result.stderr)
        self.assertNotIn("building", result.stdout)
        self.assertEqual([], os.listdir(os.path.dirname(output)))

    def test_a_time_stamp_server_that_stops_answering_is_named_in_our_words(self):
        # It answers the request before the build, and no request after.
        result, output, server = self.release_stamped("stamp-gone", answers=1)
        self.assertEqual(1, result.returncode)
        self.assertIn("the time-stamp server %s answers" % server.url, result.stdout)
        self.assertIn("building", result.stdout)
        self.assertRegex(result.stderr, "^release: error: signing launcher(-explain)?\\.exe failed: the time-stamp "
                                        "server %s did not give a time stamp this time, though it answered before "
                                        "the build; run again later, or sign without a time stamp with "
                                        "--no-timestamp\n$" % re.escape(server.url))
        self.assertEqual([], os.listdir(os.path.dirname(output)))

    def test_a_bill_of_materials_the_validator_rejects_is_not_handed_over(self):
        # A node that runs the validator and reports a fault in whatever it is given.
        fake = os.path.join(SCRATCH, "fake-node")
        os.makedirs(fake)
        with open(os.path.join(fake, "node"), "w") as handle:
            handle.write("#!/bin/sh\necho '/metadata/component: must have required property name'\nexit 1\n")
        os.chmod(os.path.join(fake, "node"), 0o755)
        parent = os.path.join(SCRATCH, "bom-rejected")
        os.makedirs(parent)
        result = subprocess.run([os.path.join(ROOT, "tools", "release"), "--output", os.path.join(parent, "dist"),
                                 "--build-dir", os.path.join(SCRATCH, "build")], capture_output=True, text=True,
                                env=dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"]))
        self.assertEqual(1, result.returncode)
        self.assertEqual("release: error: Pictavera.cdx.json is not valid CycloneDX 1.6:\n"
                         "release: error: /metadata/component: must have required property name\n", result.stderr)
        self.assertEqual([], os.listdir(parent))

    def test_refusals_leave_the_output_folder_as_it_was(self):
        cases = [
            ("wrong password", ["--sign", self.p12, "--password-file", self.wrong_password, "--no-timestamp"], None,
             "wrong password"),
            ("expired certificate", ["--sign", self.expired_p12, "--password-file", self.expired_password,
                                     "--no-timestamp"], None, "expired on .* 2020"),
            ("missing certificate", ["--sign", self.p12 + ".missing", "--password-file", self.password,
                                     "--timestamp", "http://127.0.0.1:9/"], None, "not found"),
            ("no word on the time stamp", ["--sign", self.p12, "--password-file", self.password], None,
             "signing needs --timestamp URL .* or, to go without, --no-timestamp: a signature without a time "
             "stamp stops verifying when the signing certificate expires"),
            ("signature that does not verify", ["--sign", self.p12, "--password-file", self.password,
                                                "--no-timestamp"],
             "broken signature", "the signature of launcher(-explain)?\\.exe does not hold: the signature does not "
                                 "verify: the file's digest is not the signed one"),
            ("signed file fails the checks", ["--sign", self.p12, "--password-file", self.password,
                                              "--no-timestamp"],
             "newer subsystem", "release checks failed on launcher(-explain)?\\.exe as signed"),
            ("time-stamp server unreachable", ["--sign", self.p12, "--password-file", self.password,
                                               "--timestamp", "http://127.0.0.1:9/"], None,
             "the time-stamp server http://127.0.0.1:9/ did not answer \\(.*Connection refused\\): check the URL"),
            ("password file others can read", ["--sign", self.p12, "--password-file", self.open_password,
                                               "--no-timestamp"], None,
             "password file .*open.password is open to others than its owner \\(mode 0644\\): chmod 600 it"),
            ("an ftp:// time-stamp URL", ["--sign", self.p12, "--password-file", self.password,
                                          "--timestamp", "ftp://127.0.0.1/tsa"], None,
             "--timestamp ftp://127.0.0.1/tsa is not an http:// or https:// URL: an RFC 3161 time-stamp server "
             "answers over HTTP"),
        ]
        # Refusals that need nothing built come before the build.
        before_building = {"wrong password", "expired certificate", "missing certificate", "no word on the time stamp",
                           "time-stamp server unreachable", "password file others can read",
                           "an ftp:// time-stamp URL"}
        for what, options, fault, message in cases:
            with self.subTest(what=what):
                parent = os.path.join(SCRATCH, "refused", re.sub(r"\W+", "-", what))
                output = os.path.join(parent, "dist")
                before = release_fixtures.older_release(output)
                result = self.release(output, *options, fault=fault)
                self.assertNotEqual(0, result.returncode)
                self.assertRegex(result.stderr, "(?m)^release: error: .*" + message)
                self.assertNotIn("Traceback", result.stderr)
                if what in before_building:
                    self.assertNotIn("building", result.stdout)
                self.assertEqual(["dist"], os.listdir(parent))
                self.assertEqual(before, release_fixtures.contents(output))

    def test_refuses_to_replace_or_empty_a_folder_it_did_not_write(self):
        """The output folder is replaced whole: it must be new, empty or a release this tool wrote,
        every file listed in its SHA256SUMS as it is. Anything else is refused before building,
        naming the files a release would have deleted, and they stay."""
        publisher = {"MyInstaller.exe": b"MZ the publisher's own installer"}

        def a_file(path):
            with open(path, "w") as handle:
                handle.write("a file\n")

        def changed_since(folder):
            release_fixtures.older_release(folder)
            with open(os.path.join(folder, "launcher.exe"), "ab") as handle:
                handle.write(b"patched by hand")

        # (what, how to make the folder, the option it is given as, what the refusal says)
        cases = [
            ("the publisher's program beside an older release",
             lambda folder: release_fixtures.older_release(folder, publisher), "--output",
             r"--output .*/case-0 is neither empty nor a release tools/release wrote, and a release replaces the "
             r"whole folder: it would delete MyInstaller\.exe \(not a file a release holds\); move them away or "
             r"choose another --output"),
            ("the publisher's program alone", lambda folder: release_fixtures.folder_of(folder, publisher), "--output",
             r".*: it would delete MyInstaller\.exe \(no SHA256SUMS and Pictavera\.cdx\.json beside it: not a release "
             r"tools/release wrote\)"),
            ("an older release changed since", changed_since, "--output",
             r".*: it would delete launcher\.exe \(changed since the release: not the digest its SHA256SUMS lists\)"),
            ("a file", a_file, "--output",
             r"--output .*/case-3 is a file, not a folder"),
            ("a folder that is no build folder", lambda folder: release_fixtures.older_release(folder, publisher),
             "--build-dir", r".*/case-4 is not a build folder; choose another --build-dir"),
        ]
        for number, (what, make, option, message) in enumerate(cases):
            with self.subTest(what=what):
                folder = os.path.join(SCRATCH, "foreign", "case-%d" % number)
                os.makedirs(os.path.dirname(folder), exist_ok=True)
                make(folder)
                before = release_fixtures.contents(folder) if os.path.isdir(folder) else None
                options = {"--output": os.path.join(SCRATCH, "foreign", "dist"),
                           "--build-dir": os.path.join(SCRATCH, "build")}
                options[option] = folder
                result = subprocess.run([os.path.join(ROOT, "tools", "release")] + [
                    word for pair in options.items() for word in pair], capture_output=True, text=True)
                self.assertEqual(1, result.returncode)
                self.assertRegex(result.stderr, "^release: error: " + message)
                self.assertNotIn("building", result.stdout)
                if before is not None:
                    self.assertEqual(before, release_fixtures.contents(folder))
                self.assertFalse(os.path.exists(os.path.join(SCRATCH, "foreign", "dist")))

    def test_an_output_that_cannot_be_written_is_named_as_given(self):
        """On a read-only mount (or, for a user other than root, a folder without write permission)
        the refusal names the folder asked for, not the hidden one the release is made in."""
        parent = os.path.join(SCRATCH, "read-only")
        os.makedirs(parent)
        output = os.path.join(parent, "dist")
        command = [os.path.join(ROOT, "tools", "release"), "--output", output,
                   "--build-dir", os.path.join(SCRATCH, "read-only-build")]
        if os.geteuid() == 0:
            # A mount of its own, seen by this command alone.
            command = ["unshare", "--mount", "sh", "-c", 'mount -t tmpfs -o ro none "$0" && exec "$@"', parent] + command
        else:
            os.chmod(parent, 0o555)
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(1, result.returncode, result.stdout + result.stderr)
        self.assertRegex(result.stderr, "^release: error: cannot write the output folder %s: (Read-only file system|"
                                        "Permission denied) \\(%s\\); choose another --output\n$"
                         % (re.escape(output), re.escape(parent)))
        self.assertNotIn("building", result.stdout)

    def test_ctrl_c_ends_in_one_line_and_leaves_nothing_half_written(self):
        parent = os.path.join(SCRATCH, "interrupted")
        output = os.path.join(parent, "dist")
        before = release_fixtures.older_release(output)
        # In a session of its own, so that Ctrl-C reaches its whole group as a terminal's would.
        with subprocess.Popen([os.path.join(ROOT, "tools", "release"), "--output", output, "--build-dir",
                               os.path.join(SCRATCH, "interrupted-build")], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, start_new_session=True) as run:
            said = []
            for line in run.stdout:
                said.append(line)
                if line.startswith("release: building"):
                    time.sleep(1)
                    os.killpg(run.pid, signal.SIGINT)
                    break
            stdout = "".join(said) + run.stdout.read()
            stderr = run.stderr.read()
            self.assertEqual(130, run.wait(), stdout + stderr)
        self.assertEqual("release: interrupted: nothing was handed over, and %s is as it was\n" % output, stderr)
        self.assertEqual(["dist"], os.listdir(parent))
        self.assertEqual(before, release_fixtures.contents(output))

    def test_refuses_folders_that_the_run_would_delete_before_touching_any(self):
        """The build folder is emptied and the output folder replaced: an installer folder or an output
        folder in one of them, or an output folder in the installer folder, is refused before anything
        is built or removed, with the two folders named."""
        base = os.path.join(SCRATCH, "overlap")
        build, setup_in_build = os.path.join(base, "build"), os.path.join(base, "build", "SETUP")
        output, setup_in_output = os.path.join(base, "dist"), os.path.join(base, "dist", "SETUP")
        setup = os.path.join(base, "SETUP")
        for folder in (setup_in_build, setup_in_output, setup):
            os.makedirs(folder)
            with open(os.path.join(folder, "Setup.exe"), "w") as handle:
                handle.write("the publisher's installer\n")
        with open(os.path.join(build, "CMakeCache.txt"), "w") as handle:
            handle.write("# a build folder\n")
        before = sorted(os.path.relpath(os.path.join(parent, name), base)
                        for parent, folders, files in os.walk(base) for name in folders + files)
        cases = [
            ("installer folder in the build folder", ["--output", output, "--medium", setup_in_build],
             "the installer folder .*/build/SETUP lies in the build folder .*/build, which tools/release empties "
             "first: choose another --medium or --build-dir"),
            ("output folder in the build folder", ["--output", os.path.join(build, "out")],
             "the output folder .*/build/out lies in the build folder .*/build, which tools/release empties first"),
            ("installer folder in the output folder", ["--output", output, "--medium", setup_in_output],
             "the installer folder .*/dist/SETUP lies in the output folder .*/dist, which tools/release replaces "
             "at the end"),
            ("output folder in the installer folder", ["--output", os.path.join(setup, "dist"), "--medium", setup],
             "the output folder .*/SETUP/dist lies in the installer folder .*/SETUP, which tools/release puts on "
             "the medium whole"),
        ]
        for what, options, message in cases:
            with self.subTest(what=what):
                result = subprocess.run([os.path.join(ROOT, "tools", "release"), "--build-dir", build] + options,
                                        capture_output=True, text=True)
                self.assertEqual(1, result.returncode, result.stderr)
                self.assertRegex(result.stderr, "(?m)^release: error: " + message)
                self.assertNotIn("Traceback", result.stderr)
                self.assertNotIn("building", result.stdout)
                self.assertEqual(before, sorted(os.path.relpath(os.path.join(parent, name), base)
                                                for parent, folders, files in os.walk(base)
                                                for name in folders + files))

    def test_help_gives_the_whole_description(self):
        with open(os.path.join(ROOT, "tools", "release")) as handle:
            description = ast.get_docstring(ast.parse(handle.read()))
        result = subprocess.run([os.path.join(ROOT, "tools", "release"), "--help"], capture_output=True, text=True)
        self.assertEqual(0, result.returncode)
        self.assertIn(" ".join(description.split()), " ".join(result.stdout.split()))

    def test_installs_only_what_a_release_needs(self):
        # On a machine that lacks every package (a stand-in dpkg-query says so), what would
        # tools/release have apt-get install, and what would tools/test (install-deps alone)?
        fake = os.path.join(SCRATCH, "bare-machine")
        record = os.path.join(fake, "apt-get.log")
        os.makedirs(fake)
        for name, body in (("dpkg-query", "exit 1"), ("apt-get", 'echo "$*" >> "%s"' % record), ("sudo", '"$@"'),
                           ("locale", "echo ja_JP.utf8")):
            with open(os.path.join(fake, name), "w") as handle:
                handle.write("#!/bin/sh\n%s\n" % body)
            os.chmod(os.path.join(fake, name), 0o755)
        environment = dict(os.environ, PATH=fake + os.pathsep + os.environ["PATH"])
        release = ["--sign", self.p12 + ".missing", "--password-file", self.password, "--no-timestamp"]
        release_needs = {"g++-mingw-w64-i686-win32", "binutils-mingw-w64-i686", "cmake", "ninja-build",
                         "osslsigncode", "openssl", "libengine-pkcs11-openssl", "python3-pefile", "python3-pykcs11",
                         "python3-cryptography", "python3-asn1crypto"}
        only_for_tests = {"wine", "wine64", "qemu-system-x86", "debootstrap", "softhsm2", "opensc",
                          "g++-mingw-w64-x86-64-win32", "clang", "googletest", "python3-pil"}
        for what, command in (("tools/release", [os.path.join(ROOT, "tools", "release"), "--output",
                                                 os.path.join(fake, "dist")] + release),
                              ("tools/install-deps", [os.path.join(ROOT, "tools", "install-deps")])):
            with self.subTest(what=what):
                if os.path.exists(record):
                    os.remove(record)
                subprocess.run(command, env=environment, capture_output=True)
                with open(record) as handle:
                    installs = [words for words in map(str.split, handle) if "install" in words]
                self.assertEqual(1, len(installs))
                installed = set(installs[0][installs[0].index("--no-install-recommends") + 1:])
                self.assertLessEqual(release_needs, installed)
                if what == "tools/release":
                    self.assertEqual(set(), installed & only_for_tests)
                else:
                    self.assertLessEqual(only_for_tests, installed)

    def test_refusal_without_an_older_folder_writes_none(self):
        parent = os.path.join(SCRATCH, "refused-fresh")
        os.makedirs(parent)
        result = self.release(os.path.join(parent, "dist"), "--sign", self.expired_p12,
                              "--password-file", self.expired_password, "--no-timestamp")
        self.assertNotEqual(0, result.returncode)
        self.assertEqual([], glob.glob(os.path.join(parent, "*")) + glob.glob(os.path.join(parent, ".*")))


class PinWatcher(threading.Thread):
    """Reads /proc over and over while a run goes on: the command line of every process, and the
    environment of every process descended from the run (self.root), looking for the PIN. Keeps the
    command lines of the run's processes it saw, to show that it saw them."""

    def __init__(self, pin):
        super().__init__(daemon=True)
        self.pin, self.root, self.tree = pin.encode(), None, set()
        self.leaks, self.seen = [], set()
        self.done = threading.Event()

    def run(self):
        while not self.done.is_set():
            self.look()
            time.sleep(0.002)
        self.look()

    def look(self):
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            pid, folder = int(name), os.path.join("/proc", name)
            try:
                with open(os.path.join(folder, "cmdline"), "rb") as handle:
                    command = handle.read()
                if self.root is not None and pid not in self.tree:
                    with open(os.path.join(folder, "stat"), "rb") as handle:
                        parent = int(handle.read().rsplit(b")", 1)[1].split()[1])
                    if pid == self.root or parent in self.tree:
                        self.tree.add(pid)
                environment = b""
                if pid in self.tree:
                    with open(os.path.join(folder, "environ"), "rb") as handle:
                        environment = handle.read()
            except (OSError, IndexError, ValueError):
                continue  # gone meanwhile
            shown = command.replace(b"\0", b" ").decode(errors="replace")
            if self.pin in command:
                self.leaks.append("command line of %d: %s" % (pid, shown))
            if self.pin in environment:
                self.leaks.append("environment of %d (%s)" % (pid, shown))
            if pid in self.tree:
                self.seen.add(shown)


def process_library(name):
    """The path of a shared library this process has loaded (from /proc/self/maps)."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if os.path.basename(path).startswith(name):
                return path
    raise AssertionError("%s is not loaded" % name)


class TokenSigning(unittest.TestCase):
    """Signing with a key on a real PKCS#11 module: a SoftHSM2 token made in the scratch folder, its
    keys imported from throwaway files, their certificates issued by a throwaway authority."""

    @classmethod
    def setUpClass(cls):
        folder = os.path.join(SCRATCH, "token")
        cls.authority = throwaway_signing.Authority(os.path.join(folder, "authority"))
        cls.token = throwaway_signing.SoftToken(os.path.join(folder, "softhsm"), "release test")
        key = throwaway_signing.make_key(os.path.join(folder, "signer.key"))
        certificate = cls.authority.issue("Throwaway token signer", key)
        expired = cls.authority.issue("Throwaway token signer, expired", key, expired=True)
        cls.uri = cls.token.import_key(key, "01", "signer")
        other = cls.authority.issue("Throwaway signer of another key",
                                    throwaway_signing.make_key(os.path.join(folder, "other.key")))
        ec_key = throwaway_signing.make_key(os.path.join(folder, "ec.key"), "EC")
        cls.ec_certificate = cls.authority.issue("Throwaway EC token signer", ec_key)
        cls.ec_uri = cls.token.import_key(ec_key, "02", "ec signer")

        # What a publisher hands over: the signer's certificate, then the intermediate; here the
        # throwaway root last, as the authority the verification trusts.
        def chain(name, first):
            path = os.path.join(folder, name)
            with open(path, "w") as target:
                for part in (first, cls.authority.intermediate, cls.authority.root):
                    with open(part) as source:
                        target.write(source.read())
            return path

        cls.cert, cls.expired_cert, cls.other_cert = (chain(name, first) for name, first in (
            ("signer-chain.pem", certificate), ("expired-chain.pem", expired), ("other-chain.pem", other)))
        cls.environment = dict(os.environ, SOFTHSM2_CONF=cls.token.config)
        cls.wrong_pin = os.path.join(folder, "wrong.pin")
        with open(os.open(cls.wrong_pin, os.O_WRONLY | os.O_CREAT, 0o600), "w") as handle:
            handle.write("0" * len(cls.token.pin) + "\n")
        cls.open_pin = os.path.join(folder, "open.pin")
        shutil.copyfile(cls.token.pin_file, cls.open_pin)
        os.chmod(cls.open_pin, 0o644)

    def options(self, **changed):
        chosen = dict(module=throwaway_signing.SOFTHSM_MODULE, key=self.uri, cert=self.cert, pin=self.token.pin_file)
        chosen.update(changed)
        return ["--pkcs11-module", chosen["module"], "--key", chosen["key"], "--cert", chosen["cert"],
                "--pin-file", chosen["pin"]]

    def test_signs_with_the_key_on_the_token_and_the_pin_stays_out_of_sight(self):
        server = throwaway_signing.TimeStampServer(os.path.join(SCRATCH, "token", "time-stamp-server"),
                                                   self.authority)
        output = os.path.join(SCRATCH, "token", "signed", "dist")
        watcher = PinWatcher(self.token.pin)
        watcher.start()
        try:
            run = subprocess.Popen([os.path.join(ROOT, "tools", "release"), "--output", output, "--build-dir",
                                    os.path.join(SCRATCH, "token", "build")] + self.options()
                                   + ["--timestamp", server.url], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=self.environment)
            watcher.root = run.pid
            stdout, stderr = run.communicate()
        finally:
            watcher.done.set()
            watcher.join()
            server.close()
        result = subprocess.CompletedProcess(run.args, run.returncode, stdout, stderr)
        data = ReleaseTool.assertGoodRelease(self, result, output)
        self.assertIn("signing key: RSA key 'signer' (id 01) on token 'release test', the PIN accepted", stdout)
        self.assertIn("signed launcher.exe (SHA-256, time stamp from %s)" % server.url, stdout)
        self.assertIn("signature of launcher.exe verifies", stdout)
        # No warning but the one a working tree with uncommitted changes gets.
        self.assertEqual([], [line for line in stderr.splitlines() if "uncommitted changes" not in line])
        # One request to try the server before building, then one a signature.
        self.assertIn("the time-stamp server %s answers" % server.url, result.stdout)
        self.assertEqual(1 + len(SHIPPED), server.requests)
        table = pefile.PE(data=data).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY].VirtualAddress
        self.assertIn(TIME_STAMP_TOKEN, data[table:])
        authorities = os.path.join(SCRATCH, "token", "authorities.pem")
        with open(authorities, "w") as target:
            for part in (self.authority.intermediate, self.authority.root):
                with open(part) as source:
                    target.write(source.read())
        for name in SHIPPED:
            shipped = os.path.join(output, name)
            # The signature carries the intermediate: trusting the root alone, it verifies.
            verified = subprocess.run(["osslsigncode", "verify", "-CAfile", self.authority.root, "-TSA-CAfile",
                                       authorities, "-in", shipped], capture_output=True, text=True)
            self.assertEqual(0, verified.returncode, verified.stdout + verified.stderr)
            signature = os.path.join(SCRATCH, "token", name + ".p7.pem")
            subprocess.run(["osslsigncode", "extract-signature", "-pem", "-in", shipped, "-out", signature],
                           check=True, stdout=subprocess.DEVNULL)
            carried = subprocess.run(["openssl", "pkcs7", "-print_certs", "-noout", "-in", signature],
                                     capture_output=True, text=True, check=True).stdout
            self.assertIn("subject=CN = Throwaway token signer\n", carried)
            self.assertIn("subject=CN = Throwaway intermediate\n", carried)
        # The watcher saw the signing itself, and the PIN nowhere: not in a command line, not in the
        # environment of any process of the run, not in what the run printed.
        signing = [command for command in watcher.seen if command.startswith("osslsigncode sign ")]
        self.assertNotEqual([], signing, sorted(watcher.seen))
        self.assertEqual([], watcher.leaks)
        self.assertNotIn(self.token.pin, stdout + stderr)
        self.assertTrue(all(" -readpass %s " % self.token.pin_file in command for command in signing), signing)

    def test_refusals_come_before_building_and_leave_the_output_folder_as_it_was(self):
        text_file = os.path.join(SCRATCH, "token", "not-a-module.so")
        with open(text_file, "w") as handle:
            handle.write("not a library\n")
        cases = [
            ("module not there", self.options(module="/nonexistent/pkcs11.so"),
             "PKCS#11 module /nonexistent/pkcs11.so not found"),
            ("module that is no library", self.options(module=text_file),
             ".*not-a-module.so is not a PKCS#11 module: it does not load"),
            ("library that is no PKCS#11 module", self.options(module=process_library("libc.so")),
             ".*libc.so.6 is not a PKCS#11 module: it has no C_GetFunctionList"),
            ("key URI naming no key", self.options(key="pkcs11:token=release%20test;object=absent"),
             "the key URI names no private key on token 'release test' \\(private keys there: .*object=signer;id=%01"),
            ("key URI naming no token", self.options(key="pkcs11:token=absent;object=signer"),
             "the key URI names no token on .*softhsm2.so \\(tokens present: 'release test'\\)"),
            ("PIN in the key URI", self.options(key=self.uri + "?pin-value=%s" % self.token.pin),
             "the key URI carries a PIN \\(pin-value\\): the PIN comes from --pin-file only"),
            ("wrong PIN", self.options(pin=self.wrong_pin),
             "the PIN in the PIN file is wrong for token 'release test' \\(CKR_PIN_INCORRECT\\). It was tried once"),
            ("certificate of another key", self.options(cert=self.other_cert),
             "the certificate in .*other-chain.pem does not belong to the key pkcs11:token=release%20test;"
             "object=signer: their public keys differ"),
            ("expired certificate", self.options(cert=self.expired_cert),
             "the certificate in .*expired-chain.pem expired on .* 2020"),
            ("missing PIN file", self.options(pin=self.token.pin_file + ".missing"), "PIN file .* not found"),
            ("PIN file others can read", self.options(pin=self.open_pin),
             "PIN file .*open.pin is open to others than its owner \\(mode 0644\\): chmod 600 it"),
            ("a second --cert", self.options() + ["--cert", self.other_cert],
             "--cert is given 2 times: give one PEM file, the key's certificate first and then the intermediate "
             "certificates"),
        ]
        for what, options, message in cases:
            with self.subTest(what=what):
                parent = os.path.join(SCRATCH, "token", "refused", what.replace(" ", "-"))
                output = os.path.join(parent, "dist")
                before = release_fixtures.older_release(output)
                build = os.path.join(SCRATCH, "token", "refused-build")
                result = subprocess.run([os.path.join(ROOT, "tools", "release"), "--output", output, "--build-dir",
                                         build] + options + ["--no-timestamp"],
                                        capture_output=True, text=True, env=self.environment)
                self.assertNotEqual(0, result.returncode)
                self.assertRegex(result.stderr, "^release: error: " + message)
                self.assertNotIn("building", result.stdout)
                self.assertFalse(os.path.exists(build))
                self.assertEqual(["dist"], os.listdir(parent))
                self.assertEqual(before, release_fixtures.contents(output))

    def test_refuses_to_sign_without_a_word_on_the_time_stamp(self):
        output = os.path.join(SCRATCH, "token", "unstamped", "dist")
        result = subprocess.run([os.path.join(ROOT, "tools", "release"), "--output", output] + self.options(),
                                capture_output=True, text=True, env=self.environment)
        self.assertEqual(2, result.returncode)
        self.assertRegex(result.stderr, "^release: error: signing needs --timestamp URL .* or, to go without, "
                                        "--no-timestamp: a signature without a time stamp stops verifying when "
                                        "the signing certificate expires")
        self.assertFalse(os.path.exists(os.path.dirname(output)))

    def test_a_certificate_is_matched_to_its_own_key_only(self):
        # Both kinds of key a code-signing certificate holds today, RSA and EC (P-256).
        os.environ["SOFTHSM2_CONF"] = self.token.config
        for uri, certificate in ((self.uri, self.cert), (self.ec_uri, self.ec_certificate)):
            with self.subTest(uri=uri):
                key = pkcs11.find_key(throwaway_signing.SOFTHSM_MODULE, uri, self.token.pin_file)
                for other_uri, other in ((self.uri, self.cert), (self.ec_uri, self.ec_certificate)):
                    with open(other, "rb") as handle:
                        public_key = x509.load_pem_x509_certificate(handle.read()).public_key()
                    self.assertEqual(other_uri == uri, key.matches(public_key), other)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: release_tool_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
