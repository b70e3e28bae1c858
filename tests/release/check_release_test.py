#!/usr/bin/env python3
"""Shows that the release check catches each property it guards: every case
damages one property of a copy of the real executable and expects the check
to name it, and the undamaged executable must pass, unsigned and signed with a
throwaway certificate; a signed copy with its signed content or its
certificate table damaged must fail.

    check_release_test.py --machine i386|x86-64 launcher.exe
"""
import os
import struct
import sys
import tempfile
import unittest

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_release as release  # noqa: E402
import throwaway_signing  # noqa: E402

EXE, MACHINE = None, None


def utf16(text):
    return text.encode("utf-16-le")


def with_checksum(data):
    """The file with its PE checksum made right again, so that a fixture breaks one property only."""
    pe = pefile.PE(data=data, fast_load=True)
    at = pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum")
    return data[:at] + struct.pack("<I", pe.generate_checksum()) + data[at + 4:]


class ReleaseCheckCatchesDamage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as handle:
            cls.original = handle.read()
        cls.pe = pefile.PE(data=cls.original)

    def damaged(self, offset, new_bytes):
        data = bytearray(self.original)
        data[offset:offset + len(new_bytes)] = new_bytes
        return with_checksum(bytes(data))

    def replaced(self, old, new):
        self.assertEqual(1, self.original.count(old), "fixture bytes %r not unique" % old)
        return with_checksum(self.original.replace(old, new))

    def assertCaught(self, data, phrase):
        problems = release.check(data, MACHINE)
        self.assertTrue(any(phrase in p for p in problems), "%r not among %s" % (phrase, problems))

    def test_undamaged_executable_passes(self):
        self.assertEqual([], release.check(self.original, MACHINE))

    def test_wrong_machine(self):
        other = 0x8664 if MACHINE == "i386" else 0x014C
        at = self.pe.FILE_HEADER.get_field_absolute_offset("Machine")
        self.assertCaught(self.damaged(at, struct.pack("<H", other)), "machine")

    def test_console_subsystem(self):
        console = self.damaged(self.pe.OPTIONAL_HEADER.get_field_absolute_offset("Subsystem"), struct.pack("<H", 3))
        self.assertCaught(console, "subsystem 3, expected 2")
        # A console program is checked as one: then the GUI subsystem is the fault.
        self.assertEqual([], release.check(console, MACHINE, "console"))
        self.assertEqual(["subsystem 2, expected 3 (Windows console)"], release.check(self.original, MACHINE, "console"))

    def test_wrong_checksum(self):
        at = self.pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum")
        wrong = self.original[:at] + struct.pack("<I", self.pe.OPTIONAL_HEADER.CheckSum ^ 0x10) + self.original[at + 4:]
        self.assertCaught(wrong, "PE checksum")

    def test_subsystem_newer_than_xp(self):
        at = self.pe.OPTIONAL_HEADER.get_field_absolute_offset("MajorSubsystemVersion")
        self.assertCaught(self.damaged(at, struct.pack("<HH", 6, 0)), "subsystem version 6.0")

    def test_symbols_left_in(self):
        at = self.pe.FILE_HEADER.get_field_absolute_offset("PointerToSymbolTable")
        self.assertCaught(self.damaged(at, struct.pack("<II", 0x4000, 12)), "not stripped")

    def test_import_from_another_dll(self):
        # Same length, so the rest of the import table stays where it was.
        self.assertCaught(self.replaced(b"KERNEL32.dll\0", b"ADVAPI32.dll\0"), "imports ADVAPI32.dll")

    def test_import_newer_than_xp(self):
        if MACHINE != "i386":
            self.skipTest("the Windows XP list applies to the 32-bit build")
        self.assertCaught(self.replaced(b"TlsGetValue\0", b"FlsGetValue\0"), "FlsGetValue")

    def resource_type_changed(self, old_type, new_type):
        entry = next(e for e in self.pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == old_type)
        return self.damaged(entry.struct.get_file_offset(), struct.pack("<I", new_type))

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

    def test_icon_and_description_are_the_programs_own(self):
        icon = next(e for e in self.pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == release.RT_ICON)
        leaf = icon.directory.entries[-1].directory.entries[0].data.struct
        # A pixel of the largest image changed: no longer the icon tools/make_icon drew.
        self.assertCaught(self.damaged(self.pe.get_offset_from_rva(leaf.OffsetToData) + leaf.Size // 2, b"\x01\x02"),
                          "icon is not")
        description = self.original.index(utf16("FileDescription\0")) + len(utf16("FileDescription\0"))
        value = self.original.index(utf16("Pictavera"), description)
        self.assertCaught(self.damaged(value, utf16("Q")), "FileDescription")
        name = self.original.index(utf16("OriginalFilename\0"))
        value = self.original.index(utf16("launcher"), name)
        self.assertCaught(self.damaged(value, utf16("m")), "OriginalFilename")

    def test_not_an_executable(self):
        self.assertCaught(self.original[:200], "not a readable PE file")
        self.assertCaught(b"", "not a readable PE file")


class SignedReleaseCheck(unittest.TestCase):
    """A copy signed with a throwaway certificate passes; damage to what it signs or to its
    certificate table fails."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        p12, password_file = throwaway_signing.make_certificate(cls.folder.name)
        signed = os.path.join(cls.folder.name, "signed.exe")
        throwaway_signing.sign(EXE, signed, p12, password_file)
        with open(signed, "rb") as handle:
            cls.signed = handle.read()
        security = pefile.PE(data=cls.signed).OPTIONAL_HEADER.DATA_DIRECTORY[release.SECURITY]
        cls.table = security.VirtualAddress

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def changed(self, offset, new_bytes):
        return self.signed[:offset] + new_bytes + self.signed[offset + len(new_bytes):]

    def test_signed_executable_passes(self):
        self.assertNotEqual(0, self.table)
        self.assertEqual([], release.check(self.signed, MACHINE))

    def test_damaged_signature_fails(self):
        stub = self.signed.index(b"This program")
        # The DER of the object identifier of Authenticode's content: one byte of it changed.
        authenticode_type = self.signed.index(bytes.fromhex("060a2b060104018237020104"), self.table)
        cases = [
            ("a byte of the signed content", self.changed(stub, b"t"), "signature broken: the file's sha256"),
            ("certificate revision", self.changed(self.table + 4, struct.pack("<H", 0x0100)),
             "damaged certificate table entry"),
            ("certificate type", self.changed(self.table + 6, struct.pack("<H", 0x0001)),
             "damaged certificate table entry"),
            ("entry longer than the table", self.changed(self.table, struct.pack("<I", 0x100000)),
             "damaged certificate table entry"),
            ("bytes after the table", self.signed + b"\0" * 8, "is not an aligned table at the end"),
            ("Authenticode content type", self.changed(authenticode_type + 4, b"\xff"), "unreadable"),
        ]
        for what, data, phrase in cases:
            with self.subTest(what=what):
                problems = release.check(data, MACHINE)
                self.assertTrue(any(phrase in p for p in problems), "%r not among %s" % (phrase, problems))


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "--machine":
        sys.exit("usage: check_release_test.py --machine i386|x86-64 launcher.exe")
    MACHINE, EXE = sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
