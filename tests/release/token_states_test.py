#!/usr/bin/python3
"""The token states SoftHSM2 never shows, against a small PKCS#11 module built
here (token_states.c): a token on its last PIN try, a locked token and one
with a PIN pad of its own are refused without a single C_Login, each with its
own message, before tools/release builds anything; a wrong PIN is tried with
exactly one C_Login and never again.

    token_states_test.py --scratch DIR
"""
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import pkcs11  # noqa: E402

SCRATCH = None
URI = "pkcs11:token=state%20token;object=signer"
# PKCS#11's token flags.
CKF_PROTECTED_AUTHENTICATION_PATH, CKF_USER_PIN_FINAL_TRY, CKF_USER_PIN_LOCKED = 0x100, 0x20000, 0x40000


class TokenStates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        cls.module = os.path.join(SCRATCH, "token_states.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-Wall", "-Wextra", "-Werror", "-o", cls.module,
                        os.path.join(HERE, "token_states.c")], check=True)
        cls.pin_file = os.path.join(SCRATCH, "pin")
        with open(os.open(cls.pin_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as handle:
            handle.write("123456\n")
        cls.log = os.path.join(SCRATCH, "calls.log")

    def calls(self):
        with open(self.log) as handle:
            return handle.read().split()

    def in_state(self, flags):
        if os.path.exists(self.log):
            os.remove(self.log)
        os.environ.update(TOKEN_STATE_FLAGS=str(flags), TOKEN_STATE_LOG=self.log)

    # (state, token flags, what the refusal says, how many C_Login calls the module saw)
    CASES = [
        ("last PIN try", CKF_USER_PIN_FINAL_TRY,
         "token 'state token' locks at the next wrong PIN: not trying one here; check the PIN with the token's "
         "own tools", 0),
        ("locked", CKF_USER_PIN_LOCKED,
         "token 'state token' is locked after too many wrong PINs; unlock it with its SO PIN first", 0),
        ("PIN pad", CKF_PROTECTED_AUTHENTICATION_PATH,
         "token 'state token' takes its PIN on its own keypad; tools/release signs only with a PIN from --pin-file",
         0),
        ("wrong PIN", 0,
         "the PIN in the PIN file is wrong for token 'state token' (CKR_PIN_INCORRECT). It was tried once and "
         "not again: tokens lock after a few wrong PINs", 1),
    ]

    def test_each_state_is_refused_with_its_message_and_at_most_one_login(self):
        for state, flags, message, logins in self.CASES:
            with self.subTest(state=state):
                self.in_state(flags)
                with self.assertRaises(pkcs11.TokenError) as refused:
                    pkcs11.find_key(self.module, URI, self.pin_file)
                self.assertEqual(message, str(refused.exception))
                calls = self.calls()
                # The module was really used, initialised and finalised, and logged in to at most once.
                self.assertEqual(["C_Initialize", "C_Finalize"], [call for call in calls if call != "C_Login"])
                self.assertEqual(logins, calls.count("C_Login"))

    def test_the_release_tool_refuses_before_building(self):
        certificate = os.path.join(SCRATCH, "signer.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                        os.path.join(SCRATCH, "signer.key"), "-out", certificate, "-days", "2", "-subj",
                        "/CN=Throwaway state signer"], check=True, capture_output=True)
        for state, flags, message, logins in self.CASES:
            with self.subTest(state=state):
                self.in_state(flags)
                output, build = os.path.join(SCRATCH, "dist"), os.path.join(SCRATCH, "build")
                result = subprocess.run([os.path.join(ROOT, "tools", "release"), "--output", output,
                                         "--build-dir", build, "--pkcs11-module", self.module, "--key", URI,
                                         "--cert", certificate, "--pin-file", self.pin_file, "--no-timestamp"],
                                        capture_output=True, text=True)
                self.assertEqual(1, result.returncode)
                self.assertEqual("release: error: %s\n" % message, result.stderr)
                self.assertNotIn("building", result.stdout)
                self.assertFalse(os.path.exists(build) or os.path.exists(output))
                self.assertEqual(logins, self.calls().count("C_Login"))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: token_states_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
