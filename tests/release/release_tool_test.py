#!/usr/bin/python3
"""Runs tools/release end to end, without network: unsigned, signed with a
throwaway certificate, with and without a time stamp from a local server, and
each way it must refuse (wrong password, expired or
missing certificate, a signature that does not verify, a signed file that fails
the checks, an unreachable time-stamp server). A refusal exits non-zero with a
clear message and leaves the output folder as it was.

    release_tool_test.py --scratch DIR
"""
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import unittest

import pefile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import check_release  # noqa: E402
import throwaway_signing  # noqa: E402

SCRATCH = None
# What a release holds beside SHA256SUMS, and how each file is checked.
SHIPPED = {"launcher.exe": "gui", "launcher-explain.exe": "console"}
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
        with open(cls.wrong_password, "w") as handle:
            handle.write("not the password\n")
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
        self.assertEqual(sorted(["SHA256SUMS"] + list(SHIPPED)), sorted(os.listdir(output)))
        with open(os.path.join(output, "SHA256SUMS")) as sums:
            listed = sorted(sums.read().splitlines())
        self.assertEqual(sorted("%s  %s" % (sha256(os.path.join(output, name)), name) for name in SHIPPED), listed)
        for name, subsystem in SHIPPED.items():
            with open(os.path.join(output, name), "rb") as handle:
                self.assertEqual([], check_release.check(handle.read(), "i386", subsystem), name)
            self.assertIn("release checks hold for %s as built" % name, result.stdout)
        self.assertEqual([os.path.basename(output)], os.listdir(os.path.dirname(output)))
        with open(os.path.join(output, "launcher.exe"), "rb") as handle:
            return handle.read()

    def test_unsigned_release(self):
        output = os.path.join(SCRATCH, "unsigned", "dist")
        data = self.assertGoodRelease(self.release(output), output)
        security = pefile.PE(data=data).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY]
        self.assertEqual((0, 0), (security.VirtualAddress, security.Size))

    def test_signed_release_replaces_an_older_folder(self):
        output = os.path.join(SCRATCH, "signed", "dist")
        os.makedirs(output)
        for name in ("SHA256SUMS", "launcher-1.exe"):
            with open(os.path.join(output, name), "w") as handle:
                handle.write("from an older release\n")
        result = self.release(output, "--sign", self.p12, "--password-file", self.password)
        data = self.assertGoodRelease(result, output)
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

    def test_signed_release_with_a_time_stamp(self):
        server = throwaway_signing.TimeStampServer(os.path.join(SCRATCH, "time-stamp-server"))
        try:
            # The server's certificate travels in the PKCS#12 file, so verification trusts it.
            p12, password = throwaway_signing.make_certificate(os.path.join(SCRATCH, "certificates"), "stamped",
                                                               extra_certificates=server.certificate)
            output = os.path.join(SCRATCH, "stamped", "dist")
            result = self.release(output, "--sign", p12, "--password-file", password, "--timestamp", server.url)
        finally:
            server.close()
        data = self.assertGoodRelease(result, output)
        self.assertIn("signed launcher.exe (SHA-256, time stamp from %s)" % server.url, result.stdout)
        self.assertIn("signature of launcher.exe verifies", result.stdout)
        self.assertEqual(len(SHIPPED), server.requests)
        table = pefile.PE(data=data).OPTIONAL_HEADER.DATA_DIRECTORY[check_release.SECURITY].VirtualAddress
        self.assertIn(TIME_STAMP_TOKEN, data[table:])

    def test_refusals_leave_the_output_folder_as_it_was(self):
        cases = [
            ("wrong password", ["--sign", self.p12, "--password-file", self.wrong_password], None,
             "wrong password"),
            ("expired certificate", ["--sign", self.expired_p12, "--password-file", self.expired_password], None,
             "expired on .* 2020"),
            ("missing certificate", ["--sign", self.p12 + ".missing", "--password-file", self.password], None,
             "not found"),
            ("signature that does not verify", ["--sign", self.p12, "--password-file", self.password],
             "broken signature", "the signature of launcher(-explain)?\\.exe does not verify"),
            ("signed file fails the checks", ["--sign", self.p12, "--password-file", self.password],
             "newer subsystem", "release checks failed on launcher(-explain)?\\.exe as signed"),
            ("time-stamp server unreachable", ["--sign", self.p12, "--password-file", self.password,
                                               "--timestamp", "http://127.0.0.1:9/"], None,
             "signing launcher(-explain)?\\.exe failed"),
        ]
        for what, options, fault, message in cases:
            with self.subTest(what=what):
                parent = os.path.join(SCRATCH, "refused", what.replace(" ", "-"))
                output = os.path.join(parent, "dist")
                os.makedirs(output)
                with open(os.path.join(output, "SHA256SUMS"), "w") as handle:
                    handle.write("the release before\n")
                result = self.release(output, *options, fault=fault)
                self.assertNotEqual(0, result.returncode)
                self.assertRegex(result.stderr, "^release: error: .*" + message)
                self.assertEqual(["dist"], os.listdir(parent))
                self.assertEqual(["SHA256SUMS"], os.listdir(output))
                with open(os.path.join(output, "SHA256SUMS")) as handle:
                    self.assertEqual("the release before\n", handle.read())

    def test_refuses_to_replace_or_empty_a_foreign_folder(self):
        for what, option in (("output", "--output"), ("build", "--build-dir")):
            with self.subTest(what=what):
                foreign = os.path.join(SCRATCH, "foreign-" + what)
                os.makedirs(foreign)
                with open(os.path.join(foreign, "notes.txt"), "w") as handle:
                    handle.write("not ours\n")
                options = {"--output": os.path.join(SCRATCH, "foreign-dist"),
                           "--build-dir": os.path.join(SCRATCH, "build")}
                options[option] = foreign
                result = subprocess.run([os.path.join(ROOT, "tools", "release")] + [
                    word for pair in options.items() for word in pair], capture_output=True, text=True)
                self.assertNotEqual(0, result.returncode)
                self.assertIn("is not a %s folder" % ("release" if what == "output" else "build"), result.stderr)
                self.assertEqual(["notes.txt"], os.listdir(foreign))
                self.assertFalse(os.path.exists(os.path.join(SCRATCH, "foreign-dist")))

    def test_refusal_without_an_older_folder_writes_none(self):
        parent = os.path.join(SCRATCH, "refused-fresh")
        os.makedirs(parent)
        result = self.release(os.path.join(parent, "dist"), "--sign", self.expired_p12,
                              "--password-file", self.expired_password)
        self.assertNotEqual(0, result.returncode)
        self.assertEqual([], glob.glob(os.path.join(parent, "*")) + glob.glob(os.path.join(parent, ".*")))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: release_tool_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
