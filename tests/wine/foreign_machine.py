#!/usr/bin/env python3
"""Copies a Windows program with the Machine field of its PE header set to
another processor's: a program Windows will not run (it answers such a start
with ERROR_BAD_EXE_FORMAT), whose resources, its version block among them,
still read as before. Nothing else of the file changes.

    foreign_machine.py INPUT OUTPUT MACHINE     (MACHINE in hexadecimal, e.g. 0x0200)
"""
import struct
import sys


def with_machine(image, machine):
    """`image` with its PE header's Machine field set to `machine`."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        raise ValueError("not a Windows program: no MZ header")
    header = struct.unpack_from("<I", image, 0x3C)[0]
    if image[header:header + 4] != b"PE\0\0":
        raise ValueError("not a Windows program: no PE header at 0x%x" % header)
    # The file header follows the signature; Machine is its first field.
    patched = bytearray(image)
    struct.pack_into("<H", patched, header + 4, machine)
    return bytes(patched)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    source, target, machine = sys.argv[1], sys.argv[2], int(sys.argv[3], 16)
    with open(source, "rb") as handle:
        image = handle.read()
    try:
        patched = with_machine(image, machine)
    except ValueError as error:
        sys.exit("%s: %s" % (source, error))
    with open(target, "wb") as handle:
        handle.write(patched)


if __name__ == "__main__":
    main()
