#!/usr/bin/env python3
"""Shows that the release check catches each property it guards: every case
damages one property of a copy of the real executable and expects the check
to name it, and the undamaged executable must pass.

    check_release_test.py --machine i386|x86-64 launcher.exe
"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_release as release  # noqa: E402

EXE, MACHINE = None, None


def utf16(text):
    return text.encode("utf-16-le")


class ReleaseCheckCatchesDamage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as handle:
            cls.original = handle.read()
        cls.pe = release.PeFile(cls.original)

    def damaged(self, offset, new_bytes):
        data = bytearray(self.original)
        data[offset:offset + len(new_bytes)] = new_bytes
        return bytes(data)

    def replaced(self, old, new):
        self.assertEqual(1, self.original.count(old), "fixture bytes %r not unique" % old)
        return self.original.replace(old, new)

    def assertCaught(self, data, phrase):
        problems = release.check(data, MACHINE)
        self.assertTrue(any(phrase in p for p in problems), "%r not among %s" % (phrase, problems))

    def test_undamaged_executable_passes(self):
        self.assertEqual([], release.check(self.original, MACHINE))

    def test_wrong_machine(self):
        other = 0x8664 if MACHINE == "i386" else 0x014C
        self.assertCaught(self.damaged(self.pe.machine_offset, struct.pack("<H", other)), "machine")

    def test_console_subsystem(self):
        self.assertCaught(self.damaged(self.pe.subsystem_offset, struct.pack("<H", 3)), "subsystem 3")

    def test_gui_program_checked_as_console_program(self):
        problems = release.check(self.original, MACHINE, "console")
        self.assertEqual(["subsystem 2, expected 3 (Windows console)"], problems)

    def test_subsystem_newer_than_xp(self):
        self.assertCaught(self.damaged(self.pe.subsystem_version_offset, struct.pack("<HH", 6, 0)),
                          "subsystem version 6.0")

    def test_symbols_left_in(self):
        self.assertCaught(self.damaged(self.pe.symbol_table_offset, struct.pack("<II", 0x4000, 12)), "not stripped")

    def test_import_from_another_dll(self):
        # Same length, so the rest of the import table stays where it was.
        self.assertCaught(self.replaced(b"KERNEL32.dll\0", b"ADVAPI32.dll\0"), "imports ADVAPI32.dll")

    def test_import_newer_than_xp(self):
        if MACHINE != "i386":
            self.skipTest("the Windows XP list applies to the 32-bit build")
        self.assertCaught(self.replaced(b"TlsGetValue\0", b"FlsGetValue\0"), "FlsGetValue")

    def resource_type_changed(self, old_type, new_type):
        _, type_offsets = self.pe.resources()
        return self.damaged(type_offsets[old_type], struct.pack("<I", new_type))

    def test_manifest_dialog_menu_string_table(self):
        for type_id, what in release.FORBIDDEN_RESOURCES.items():
            with self.subTest(what=what):
                self.assertCaught(self.resource_type_changed(release.RT_GROUP_ICON, type_id), "carries a %s" % what)

    def test_no_icon_group(self):
        self.assertCaught(self.resource_type_changed(release.RT_GROUP_ICON, 15), "no icon group")

    def test_no_version_block(self):
        self.assertCaught(self.resource_type_changed(release.RT_VERSION, 17), "0 version resources")

    def test_wrong_file_and_product_version(self):
        signature = struct.pack("<I", release.FIXED_FILE_INFO_SIGNATURE)
        fixed = self.original.index(signature)
        # dwFileVersionLS lies 12 bytes in, dwProductVersionLS 20.
        self.assertCaught(self.damaged(fixed + 12, struct.pack("<I", (24 << 16) | 6)), "file version")
        self.assertCaught(self.damaged(fixed + 20, struct.pack("<I", (24 << 16) | 6)), "product version")

    def test_other_string_table(self):
        self.assertCaught(self.replaced(utf16("080404B0"), utf16("040904B0")), "string tables")

    def test_other_translation(self):
        key = self.original.index(utf16("Translation\0"))
        value = self.original.index(struct.pack("<HH", 0x0804, 0x04B0), key)
        self.assertCaught(self.damaged(value, struct.pack("<H", 0x0409)), "translations")

    def test_not_an_executable(self):
        self.assertCaught(self.original[:200], "not a readable PE file")
        self.assertCaught(b"", "not a readable PE file")


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "--machine":
        sys.exit("usage: check_release_test.py --machine i386|x86-64 launcher.exe")
    MACHINE, EXE = sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
