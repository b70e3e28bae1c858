#!/usr/bin/env python3
"""Checks how guest.py boots the guest and reports its failures, without a
guest: a stand-in for qemu plays the guest's part on the control share. A
guest too slow to reach its script is booted once more, one whose script
started is not, and a failure shows the end of every log the command kept
and of the console, and keeps them."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guest  # noqa: E402

# Plays one boot: counts it in COUNTER, then does the step of PLAN for this
# boot (the last one for any later boot) on the control share CONTROL.
FAKE_QEMU = r'''
import os, sys, time
control, counter, plan = sys.argv[1], sys.argv[2], sys.argv[3:]
boots = len(os.listdir(counter)) + 1
open(os.path.join(counter, str(boots)), "w").close()
step = plan[min(boots, len(plan)) - 1]
def write(name, text):
    with open(os.path.join(control, name), "w") as handle:
        handle.write(text)
write("console.log", "boot %d\nkernel messages\n" % boots)
if step == "hang":
    time.sleep(60)
    sys.exit(0)
write("output", "prepare-guest: started\n")
if step == "crash":
    sys.exit(0)
write("logs/01-dpkg-configure.log", "dpkg said this\n")
write("logs/02-wineboot-1.log", "".join("wineboot line %d\n" % n for n in range(1, 41)))
write("console.log", "boot %d\nvm32-init: the script ended\n" % boots)
write("status", step.split(":")[1] + "\n")
'''


class BootTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.fake = os.path.join(self.folder, "fake_qemu.py")
        with open(self.fake, "w") as handle:
            handle.write(FAKE_QEMU)
        self.counter = os.path.join(self.folder, "boots")
        os.mkdir(self.counter)
        self.keep = os.path.join(self.folder, "kept")
        saved = guest.qemu_command, guest.BOOT_SECONDS
        self.addCleanup(lambda: (setattr(guest, "qemu_command", saved[0]), setattr(guest, "BOOT_SECONDS", saved[1])))
        guest.BOOT_SECONDS = 1

    def boot(self, *plan):
        """Boots with PLAN and returns what boot() returned or raised, and what it printed."""
        guest.qemu_command = lambda image, control, *rest: [sys.executable, self.fake, control, self.counter] + list(plan)
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            try:
                result = guest.boot("image", "true", timeout=60, keep=self.keep)
            except guest.GuestError as error:
                result = error
        return result, printed.getvalue()

    def boots(self):
        return len(os.listdir(self.counter))

    def test_a_boot_too_slow_for_time_alone_is_tried_once_more(self):
        cases = [
            # plan, what boot() gives, boots
            (["hang", "status:0"], 0, 2),
            (["hang"], guest.GuestDidNotBoot, 2),
            # The script started: running it again could repeat what it did.
            (["crash", "status:0"], guest.GuestError, 1),
            (["status:53"], 53, 1),
        ]
        for plan, expected, boots in cases:
            with self.subTest(plan=plan):
                for name in os.listdir(self.counter):
                    os.remove(os.path.join(self.counter, name))
                result, printed = self.boot(*plan)
                if isinstance(expected, int):
                    self.assertEqual(result, expected)
                else:
                    self.assertIs(type(result), expected)
                self.assertEqual(self.boots(), boots)
                if plan[0] == "hang":
                    self.assertIn("did not boot to its script within 1 s", printed + str(result))

    def test_a_failed_command_shows_the_end_of_each_log_and_the_console_and_keeps_them(self):
        status, printed = self.boot("status:53")
        self.assertEqual(status, 53)
        self.assertIn("guest: the command ended with status 53.", printed)
        # Each log by name, in the order written, with its last lines only.
        self.assertLess(printed.index("01-dpkg-configure.log"), printed.index("02-wineboot-1.log"))
        self.assertIn("  | dpkg said this", printed)
        first_shown = 40 - guest.LOG_LINES + 1
        self.assertIn("  | wineboot line %d\n" % first_shown, printed)
        self.assertIn("  | wineboot line 40", printed)
        self.assertNotIn("  | wineboot line %d\n" % (first_shown - 1), printed)
        self.assertIn("The guest's console ended with:\n  | boot 1\n  | vm32-init: the script ended", printed)
        with open(os.path.join(self.keep, "logs", "02-wineboot-1.log")) as handle:
            self.assertEqual(len(handle.read().splitlines()), 40)
        self.assertEqual(sorted(os.listdir(self.keep)), ["console.log", "logs", "output", "status"])

    def test_a_guest_that_fails_before_its_status_shows_the_console_in_the_error(self):
        error, _ = self.boot("crash")
        self.assertIsInstance(error, guest.GuestError)
        self.assertIn("ended without reporting a status", str(error))
        self.assertIn("The guest's console ended with:\n  | boot 1\n  | kernel messages", str(error))
        with open(os.path.join(self.keep, "output")) as handle:
            self.assertEqual(handle.read(), "prepare-guest: started\n")


if __name__ == "__main__":
    unittest.main()
