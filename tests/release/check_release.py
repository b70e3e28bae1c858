#!/usr/bin/python3
"""Static checks of a shipped executable, signed or not.

Reports every way the PE file differs from what is shipped: machine and
format, the subsystem (GUI, or console for a console program) and a subsystem
version that Windows XP accepts, no symbols, a correct PE checksum, imports
from KERNEL32.dll and msvcrt.dll only and (for the 32-bit build) only
functions that Windows XP SP3 exports, an icon group with 16, 32 and 48 pixel
images, the version block (the project's version from project() in the top
CMakeLists.txt, one string table "080404B0", translation 0x0804/0x04B0), the
program's own icon (the very images tools/make_icon drew for it) and
description, named by the OriginalFilename of its block, no manifest, dialog,
menu or string-table resource, and, when the file is signed, a well-formed
certificate table at the end of the file whose Authenticode digest matches the
file.

    check_release.py --machine i386|x86-64 [--subsystem gui|console] FILE.exe
Exits 0 when every check holds, 1 with one line per problem otherwise.
"""
import argparse
import hashlib
import os
import re
import struct
import sys

import pefile
from asn1crypto import algos, cms, core


MACHINES = {"i386": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
            "x86-64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]}
SUBSYSTEMS = {"gui": (2, "Windows GUI, no console"), "console": (3, "Windows console")}
ALLOWED_DLLS = ("KERNEL32.dll", "msvcrt.dll")
HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The four numbers of project(... VERSION a.b.c.d ...) in the top CMakeLists.txt."""
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt")) as listing:
        found = re.search(r"^project\(\w+ VERSION (\d+)\.(\d+)\.(\d+)\.(\d+)\b", listing.read(), re.MULTILINE)
    if not found:
        raise SystemExit("check_release.py: no project(NAME VERSION a.b.c.d) in CMakeLists.txt")
    return tuple(int(number) for number in found.groups())


EXPECTED_VERSION = project_version()
EXPECTED_STRING_TABLE = "080404B0"
EXPECTED_TRANSLATION = "0x0804 0x04b0"
RT = pefile.RESOURCE_TYPE
RT_ICON, RT_GROUP_ICON, RT_VERSION = RT["RT_ICON"], RT["RT_GROUP_ICON"], RT["RT_VERSION"]
FORBIDDEN_RESOURCES = {RT["RT_MANIFEST"]: "manifest", RT["RT_DIALOG"]: "dialog", RT["RT_MENU"]: "menu",
                       RT["RT_STRING"]: "string table"}
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
SECURITY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]
CERTIFICATE_REVISION_2, CERTIFICATE_PKCS_SIGNED_DATA = 0x0200, 0x0002
# The object identifier of Authenticode's SpcIndirectDataContent, and the digests it may use.
SPC_INDIRECT_DATA = "1.3.6.1.4.1.311.2.1.4"
DIGESTS = {"sha1", "sha256", "sha384", "sha512"}
RESOURCES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources")
# What each shipped program carries of its own, by the OriginalFilename of its
# version block: its icon file and the description Explorer shows for it, so
# that nobody takes one program for the other.
OWN_RESOURCES = {
    "launcher.exe": ("launcher.ico", "Pictavera Launcher"),
    "launcher-explain.exe": ("explain.ico", "Pictavera launcher explanation for support: starts nothing"),
}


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
        pe = pefile.PE(data=data)
    except pefile.PEFormatError as error:
        return ["not a readable PE file: %s" % error.value]
    return (check_headers(pe, machine, subsystem) + check_imports(pe, machine) + check_resources(pe)
            + check_signature(pe, data))


def check_headers(pe, machine, subsystem):
    problems = []
    header, optional = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    if header.Machine != MACHINES[machine]:
        problems.append("machine 0x%04x, expected %s" % (header.Machine, machine))
    expected_magic = pefile.OPTIONAL_HEADER_MAGIC_PE if machine == "i386" else pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS
    if optional.Magic != expected_magic:
        problems.append("optional header magic 0x%x, expected 0x%x" % (optional.Magic, expected_magic))
    expected_subsystem, what = SUBSYSTEMS[subsystem]
    if optional.Subsystem != expected_subsystem:
        problems.append("subsystem %d, expected %d (%s)" % (optional.Subsystem, expected_subsystem, what))
    # Windows XP refuses to start an image that asks for a newer subsystem version.
    version = (optional.MajorSubsystemVersion, optional.MinorSubsystemVersion)
    newest = (5, 1) if machine == "i386" else (5, 2)
    if version > newest:
        problems.append("subsystem version %d.%d is newer than Windows XP (%d.%d)" % (version + newest))
    if header.PointerToSymbolTable or header.NumberOfSymbols:
        problems.append("not stripped: %d symbols" % header.NumberOfSymbols)
    if optional.CheckSum != pe.generate_checksum():
        problems.append("PE checksum 0x%x, the file's is 0x%x" % (optional.CheckSum, pe.generate_checksum()))
    return problems


def check_imports(pe, machine):
    problems = []
    allowed = xp_sp3_imports()
    imports = getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
    for entry in imports:
        dll = entry.dll.decode("latin-1")
        if dll not in ALLOWED_DLLS:
            problems.append("imports %s; only %s are allowed" % (dll, " and ".join(ALLOWED_DLLS)))
            continue
        for function in entry.imports:
            if function.import_by_ordinal:
                problems.append("imports #%d from %s by ordinal" % (function.ordinal, dll))
            elif machine == "i386" and (dll.lower(), function.name.decode("latin-1")) not in allowed:
                problems.append("imports %s!%s, not known to be exported by Windows XP SP3"
                                % (dll, function.name.decode("latin-1")))
    if not imports:
        problems.append("no imports found")
    return problems


def resources(pe):
    """{type id: [leaf data entries]} of the resource tree."""
    def below(entry):
        return entry.directory.entries if hasattr(entry, "directory") else []

    found = {}
    for type_entry in getattr(getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None), "entries", []):
        found[type_entry.id] = [leaf.data.struct for name in below(type_entry) for leaf in below(name)]
    return found


def check_resources(pe):
    problems = []
    found = resources(pe)
    for type_id, what in FORBIDDEN_RESOURCES.items():
        if type_id in found:
            problems.append("carries a %s resource" % what)
    groups = found.get(RT_GROUP_ICON, [])
    if not groups:
        problems.append("no icon group")
    else:
        group = pe.get_data(groups[0].OffsetToData, groups[0].Size)
        count = pe.get_word_from_data(group, 2)
        sizes = {(group[6 + 14 * i] or 256) for i in range(count)}
        missing = {16, 32, 48} - sizes
        if missing:
            problems.append("icon group lacks sizes %s" % sorted(missing))
        if len(found.get(RT_ICON, [])) < count:
            problems.append("icon group names %d images, %d present" % (count, len(found.get(RT_ICON, []))))
    versions = found.get(RT_VERSION, [])
    if len(versions) != 1:
        problems.append("%d version resources, expected 1" % len(versions))
    else:
        problems += check_version(pe)
        problems += check_own_resources(pe)
    return problems


def icon_file_images(path):
    """{(width, height): image bytes} of a .ico file."""
    with open(path, "rb") as handle:
        data = handle.read()
    count = struct.unpack_from("<H", data, 4)[0]
    images = {}
    for i in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images[(width or 256, height or 256)] = data[offset:offset + size]
    return images


def icons_by_id(pe):
    """{resource id: bytes} of the RT_ICON images."""
    found = {}
    for type_entry in getattr(getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None), "entries", []):
        if type_entry.id != RT_ICON:
            continue
        for name in type_entry.directory.entries:
            for leaf in name.directory.entries:
                found[name.id] = pe.get_data(leaf.data.struct.OffsetToData, leaf.data.struct.Size)
    return found


def check_own_resources(pe):
    """The icon group holds exactly the images of the program's own icon file, and
    the description is its own."""
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode("latin-1"): v.decode("latin-1") for k, v in table.entries.items()})
    name = strings.get("OriginalFilename")
    if name not in OWN_RESOURCES:
        return ["OriginalFilename %r is none of the shipped programs %s" % (name, sorted(OWN_RESOURCES))]
    icon_name, description = OWN_RESOURCES[name]
    problems = []
    if strings.get("FileDescription") != description:
        problems.append("FileDescription %r, expected %r for %s" % (strings.get("FileDescription"), description, name))
    group = resources(pe).get(RT_GROUP_ICON, [])
    if not group:
        return problems
    data = pe.get_data(group[0].OffsetToData, group[0].Size)
    expected = icon_file_images(os.path.join(RESOURCES, icon_name))
    icons = icons_by_id(pe)
    shown = {}
    for i in range(pe.get_word_from_data(data, 2)):
        width, height = data[6 + 14 * i] or 256, data[7 + 14 * i] or 256
        shown[(width, height)] = icons.get(struct.unpack_from("<H", data, 6 + 14 * i + 12)[0])
    if shown != expected:
        problems.append("icon is not %s's own %s" % (name, icon_name))
    return problems


def check_version(pe):
    problems = []
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [None])[0]
    if fixed is None or fixed.Signature != FIXED_FILE_INFO_SIGNATURE:
        problems.append("version block has no fixed file information")
    else:
        def split(ms, ls):
            return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

        for what, value in (("file", split(fixed.FileVersionMS, fixed.FileVersionLS)),
                            ("product", split(fixed.ProductVersionMS, fixed.ProductVersionLS))):
            if value != EXPECTED_VERSION:
                problems.append("%s version %s, expected %s" % (what, value, EXPECTED_VERSION))
    tables, translations = [], []
    for info in getattr(pe, "FileInfo", [[]])[0]:
        tables += [table for table in getattr(info, "StringTable", [])]
        translations += [(var.ValueLength, var.entry.get(b"Translation")) for var in getattr(info, "Var", [])
                         if b"Translation" in var.entry]
    names = [table.LangID.decode("latin-1") for table in tables]
    if names != [EXPECTED_STRING_TABLE]:
        problems.append("string tables %s, expected exactly [%r]" % (names, EXPECTED_STRING_TABLE))
    else:
        text = ".".join(str(n) for n in EXPECTED_VERSION)
        for name in ("FileVersion", "ProductVersion"):
            value = tables[0].entries.get(name.encode(), b"").decode("latin-1")
            if value != text:
                problems.append("%s string %r, expected %r" % (name, value, text))
    # One translation is four bytes; more would make a list of them.
    if translations != [(4, EXPECTED_TRANSLATION)]:
        problems.append("translations %s, expected [(4 bytes, %r)]" % (translations, EXPECTED_TRANSLATION))
    return problems


class SpcAttributeTypeAndOptionalValue(core.Sequence):
    _fields = [("type", core.ObjectIdentifier), ("value", core.Any, {"optional": True})]


class SpcIndirectDataContent(core.Sequence):
    """What an Authenticode signature signs: the file's digest, in a DigestInfo."""
    _fields = [("data", SpcAttributeTypeAndOptionalValue), ("message_digest", algos.DigestInfo)]


def signed_digest(signature):
    """(hash name, digest) that Authenticode's SpcIndirectDataContent in a PKCS#7 signature records."""
    try:
        content = cms.ContentInfo.load(signature)["content"]["encap_content_info"]
        if content["content_type"].dotted != SPC_INDIRECT_DATA:
            raise ValueError("no Authenticode content")
        digest = content["content"].parse(SpcIndirectDataContent)["message_digest"]
        name = digest["digest_algorithm"]["algorithm"].native
        value = digest["digest"].native
    except (KeyError, TypeError, AttributeError) as error:
        raise ValueError("not a PKCS#7 signature (%s)" % error)
    if name not in DIGESTS:
        raise ValueError("unknown digest")
    return name, value


def authenticode_digest(pe, data, name, table_start, table_end):
    """The file's hash as Authenticode defines it: all bytes but the checksum, the security
    directory entry and the certificate table."""
    checksum = pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum")
    entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY].get_file_offset()
    digest = hashlib.new(name)
    for start, end in ((0, checksum), (checksum + 4, entry), (entry + 8, table_start), (table_end, len(data))):
        digest.update(data[start:end])
    return digest.digest()


def check_signature(pe, data):
    """An unsigned file passes; a signed one needs a sound certificate table whose digest matches."""
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY]
    start, size = directory.VirtualAddress, directory.Size
    if not start and not size:
        return []
    end = start + size
    sections_end = max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections)
    if start < sections_end or end != len(data) or start % 8 or size < 8:
        return ["certificate table at 0x%x, %d bytes, is not an aligned table at the end of the file" % (start, size)]
    problems = []
    offset = start
    while offset < end:
        length, revision, kind = struct.unpack_from("<IHH", data, offset) if offset + 8 <= end else (0, 0, 0)
        if length < 8 or offset + length > end or revision != CERTIFICATE_REVISION_2 \
                or kind != CERTIFICATE_PKCS_SIGNED_DATA:
            return problems + ["damaged certificate table entry at 0x%x" % offset]
        try:
            name, recorded = signed_digest(data[offset + 8:offset + length])
        except (ValueError, IndexError) as error:
            return problems + ["signature at 0x%x unreadable: %s" % (offset, error)]
        if authenticode_digest(pe, data, name, start, end) != recorded:
            problems.append("signature broken: the file's %s digest differs from the signed one" % name)
        offset += (length + 7) & ~7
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
