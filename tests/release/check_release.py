#!/usr/bin/env python3
"""Static checks of the launcher's release executable.

Reads the PE file itself (no objdump needed) and reports every way it differs
from what is shipped: machine and format, GUI (or console) subsystem and a subsystem
version that Windows XP accepts, no symbols, imports from KERNEL32.dll and
msvcrt.dll only and (for the 32-bit build) only functions that Windows XP SP3
exports, an icon group with 16, 32 and 48 pixel images, the version block
(2.0.24.5, one string table "080404B0", translation 0x0804/0x04B0), and no
manifest, dialog, menu or string-table resource.

    check_release.py --machine i386|x86-64 [--subsystem gui|console] launcher.exe

launcher-explain.exe is checked the same way with --subsystem console.
Exits 0 when every check holds, 1 with one line per problem otherwise.
"""
import argparse
import os
import struct
import sys

MACHINES = {"i386": 0x014C, "x86-64": 0x8664}
PE32, PE32_PLUS = 0x10B, 0x20B
SUBSYSTEMS = {"gui": (2, "Windows GUI, no console"), "console": (3, "Windows console")}
ALLOWED_DLLS = ("KERNEL32.dll", "msvcrt.dll")
EXPECTED_VERSION = (2, 0, 24, 5)
EXPECTED_STRING_TABLE = "080404B0"
EXPECTED_TRANSLATION = (0x0804, 0x04B0)
RT_ICON, RT_MENU, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 4, 5, 6, 14, 16, 24
FORBIDDEN_RESOURCES = {RT_MANIFEST: "manifest", RT_DIALOG: "dialog", RT_MENU: "menu", RT_STRING: "string table"}
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
HERE = os.path.dirname(os.path.abspath(__file__))


class PeError(Exception):
    pass


class PeFile:
    """The parts of a PE image the checks need, with file offsets kept so that
    tests can damage exactly one property."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        self.pe_offset = self.u32(0x3C)
        if data[self.pe_offset:self.pe_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = self.pe_offset + 4
        self.machine_offset = coff
        self.machine = self.u16(coff)
        section_count = self.u16(coff + 2)
        self.symbol_table_offset = coff + 8
        self.symbol_table = self.u32(coff + 8)
        self.symbol_count = self.u32(coff + 12)
        optional_size = self.u16(coff + 16)
        optional = coff + 20
        self.magic = self.u16(optional)
        self.subsystem_version_offset = optional + 48
        self.subsystem_version = (self.u16(optional + 48), self.u16(optional + 50))
        self.subsystem_offset = optional + 68
        self.subsystem = self.u16(optional + 68)
        directories = optional + (96 if self.magic == PE32 else 112)
        self.import_rva = self.u32(directories + 8)
        self.resource_rva = self.u32(directories + 16)
        self.sections = []
        table = optional + optional_size
        for i in range(section_count):
            entry = table + 40 * i
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, entry + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def u64(self, offset):
        return struct.unpack_from("<Q", self.data, offset)[0]

    def offset_of(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise PeError("address 0x%x lies in no section" % rva)

    def c_string(self, offset):
        end = self.data.index(b"\0", offset)
        return self.data[offset:end].decode("latin-1")

    def imports(self):
        """[(dll name, name offset, [(function name or '#ordinal', name offset)])]"""
        result = []
        if self.import_rva == 0:
            return result
        descriptor = self.offset_of(self.import_rva)
        wide = self.magic == PE32_PLUS
        while True:
            lookup, _, _, name_rva, first_thunk = struct.unpack_from("<IIIII", self.data, descriptor)
            if name_rva == 0:
                break
            name_offset = self.offset_of(name_rva)
            functions = []
            thunk = self.offset_of(lookup or first_thunk)
            while True:
                value = self.u64(thunk) if wide else self.u32(thunk)
                if value == 0:
                    break
                by_ordinal = value >> (63 if wide else 31)
                if by_ordinal:
                    functions.append(("#%d" % (value & 0xFFFF), None))
                else:
                    hint_name = self.offset_of(value & 0x7FFFFFFF) + 2
                    functions.append((self.c_string(hint_name), hint_name))
                thunk += 8 if wide else 4
            result.append((self.c_string(name_offset), name_offset, functions))
            descriptor += 20
        return result

    def resources(self):
        """{type id: [(name id, data bytes)]} and {type id: offset of its id in the root directory}."""
        found, type_id_offsets = {}, {}
        if self.resource_rva == 0:
            return found, type_id_offsets
        root = self.offset_of(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                at = directory + 16 + 8 * i
                ident, target = struct.unpack_from("<II", self.data, at)
                yield at, ident, target

        def leaves(target):
            if target & 0x80000000:
                for _, _, inner in entries(root + (target & 0x7FFFFFFF)):
                    yield from leaves(inner)
            else:
                rva, size = struct.unpack_from("<II", self.data, root + target)
                start = self.offset_of(rva)
                yield self.data[start:start + size]

        for at, type_id, type_target in entries(root):
            type_id_offsets[type_id] = at
            items = found.setdefault(type_id, [])
            for _, name_id, name_target in entries(root + (type_target & 0x7FFFFFFF)):
                for blob in leaves(name_target):
                    items.append((name_id, blob))
        return found, type_id_offsets


def version_block(blob):
    """(fixed file info tuple or None, {string table key: {name: value}}, translations)."""

    def node(offset):
        length, value_length, value_type = struct.unpack_from("<HHH", blob, offset)
        key_start = offset + 6
        key_end = key_start
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[key_start:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_bytes = value_length * (2 if value_type == 1 else 1)
        children_start = (value_start + value_bytes + 3) & ~3
        return key, blob[value_start:value_start + value_bytes], children_start, offset + length

    def children(start, end):
        offset = start
        while offset < end:
            length = struct.unpack_from("<H", blob, offset)[0]
            if length == 0:
                break
            yield offset
            offset = (offset + length + 3) & ~3

    key, value, first_child, end = node(0)
    if key != "VS_VERSION_INFO":
        raise PeError("version resource does not start with VS_VERSION_INFO")
    fixed = struct.unpack_from("<13I", value) if len(value) >= 52 else None
    tables, translations = {}, []
    for child in children(first_child, end):
        child_key, _, grand_first, child_end = node(child)
        if child_key == "StringFileInfo":
            for table in children(grand_first, child_end):
                table_key, _, strings_first, table_end = node(table)
                strings = tables.setdefault(table_key, {})
                for string in children(strings_first, table_end):
                    name, text, _, _ = node(string)
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
        elif child_key == "VarFileInfo":
            for var in children(grand_first, child_end):
                var_key, var_value, _, _ = node(var)
                if var_key == "Translation":
                    translations += [struct.unpack_from("<HH", var_value, i) for i in range(0, len(var_value), 4)]
    return fixed, tables, translations


def xp_sp3_imports():
    allowed = set()
    with open(os.path.join(HERE, "xp_sp3_imports.txt")) as listing:
        for line in listing:
            line = line.strip()
            if line and not line.startswith("#"):
                dll, function = line.split()
                allowed.add((dll.lower(), function))
    return allowed


def check(data, machine, subsystem="gui"):
    """Every problem found, as a list of lines; empty when the file passes."""
    try:
        pe = PeFile(data)
    except (PeError, struct.error, IndexError) as error:
        return ["not a readable PE file: %s" % error]
    problems = []
    if pe.machine != MACHINES[machine]:
        problems.append("machine 0x%04x, expected %s" % (pe.machine, machine))
    expected_magic = PE32 if machine == "i386" else PE32_PLUS
    if pe.magic != expected_magic:
        problems.append("optional header magic 0x%x, expected 0x%x" % (pe.magic, expected_magic))
    expected_subsystem, subsystem_name = SUBSYSTEMS[subsystem]
    if pe.subsystem != expected_subsystem:
        problems.append("subsystem %d, expected %d (%s)" % (pe.subsystem, expected_subsystem, subsystem_name))
    # Windows XP refuses to start an image that asks for a newer subsystem version.
    newest = (5, 1) if machine == "i386" else (5, 2)
    if pe.subsystem_version > newest:
        problems.append("subsystem version %d.%d is newer than Windows XP (%d.%d)" % (pe.subsystem_version + newest))
    if pe.symbol_table or pe.symbol_count:
        problems.append("not stripped: %d symbols" % pe.symbol_count)

    try:
        imports = pe.imports()
    except (PeError, struct.error, ValueError) as error:
        problems.append("import table unreadable: %s" % error)
        imports = []
    allowed = xp_sp3_imports()
    for dll, _, functions in imports:
        if dll not in ALLOWED_DLLS:
            problems.append("imports %s; only %s are allowed" % (dll, " and ".join(ALLOWED_DLLS)))
            continue
        for function, _ in functions:
            if function.startswith("#"):
                problems.append("imports %s from %s by ordinal" % (function, dll))
            elif machine == "i386" and (dll.lower(), function) not in allowed:
                problems.append("imports %s!%s, not known to be exported by Windows XP SP3" % (dll, function))
    if not imports:
        problems.append("no imports found")

    try:
        resources, _ = pe.resources()
    except (PeError, struct.error) as error:
        return problems + ["resources unreadable: %s" % error]
    for type_id, what in FORBIDDEN_RESOURCES.items():
        if type_id in resources:
            problems.append("carries a %s resource" % what)
    groups = resources.get(RT_GROUP_ICON, [])
    if not groups:
        problems.append("no icon group")
    else:
        count = struct.unpack_from("<H", groups[0][1], 4)[0]
        sizes = {(groups[0][1][6 + 14 * i] or 256) for i in range(count)}
        missing = {16, 32, 48} - sizes
        if missing:
            problems.append("icon group lacks sizes %s" % sorted(missing))
        if len(resources.get(RT_ICON, [])) < count:
            problems.append("icon group names %d images, %d present" % (count, len(resources.get(RT_ICON, []))))
    versions = resources.get(RT_VERSION, [])
    if len(versions) != 1:
        problems.append("%d version resources, expected 1" % len(versions))
    else:
        problems += check_version(versions[0][1])
    return problems


def check_version(blob):
    try:
        fixed, tables, translations = version_block(blob)
    except (PeError, struct.error, UnicodeDecodeError) as error:
        return ["version block unreadable: %s" % error]
    problems = []
    if fixed is None or fixed[0] != FIXED_FILE_INFO_SIGNATURE:
        problems.append("version block has no fixed file information")
    else:
        def split(ms, ls):
            return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

        for what, value in (("file", split(fixed[2], fixed[3])), ("product", split(fixed[4], fixed[5]))):
            if value != EXPECTED_VERSION:
                problems.append("%s version %s, expected %s" % (what, value, EXPECTED_VERSION))
    if list(tables) != [EXPECTED_STRING_TABLE]:
        problems.append("string tables %s, expected exactly [%r]" % (list(tables), EXPECTED_STRING_TABLE))
    else:
        text = ".".join(str(n) for n in EXPECTED_VERSION)
        for name in ("FileVersion", "ProductVersion"):
            if tables[EXPECTED_STRING_TABLE].get(name) != text:
                problems.append("%s string %r, expected %r" % (name, tables[EXPECTED_STRING_TABLE].get(name), text))
    if translations != [EXPECTED_TRANSLATION]:
        problems.append("translations %s, expected [(0x0804, 0x04B0)]" % [tuple(map(hex, t)) for t in translations])
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--subsystem", choices=sorted(SUBSYSTEMS), default="gui")
    parser.add_argument("exe")
    args = parser.parse_args()
    with open(args.exe, "rb") as handle:
        problems = check(handle.read(), args.machine, args.subsystem)
    for problem in problems:
        print("%s: %s" % (args.exe, problem))
    if not problems:
        print("%s: all release checks hold" % args.exe)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
