"""Reads DER, the encoding of certificates and signatures, one element at a time."""


def der_element(blob, offset):
    """(tag, first content byte, end) of the DER element at offset."""
    tag, length = blob[offset], blob[offset + 1]
    offset += 2
    if length & 0x80:
        count = length & 0x7F
        if not 1 <= count <= 4:
            raise ValueError("bad DER length")
        length = int.from_bytes(blob[offset:offset + count], "big")
        offset += count
    if offset + length > len(blob):
        raise ValueError("DER element runs past its end")
    return tag, offset, offset + length
