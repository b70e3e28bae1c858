#!/usr/bin/python3
"""tools/make_icon writes exactly the icons checked in under resources/, and
each holds what Windows XP reads: 16, 24, 32 and 48 pixel frames as 32-bit
BMP (no PNG), one colour plane, the colour bits followed by an AND mask whose
bits are set exactly where the frame is transparent.

    icon_test.py --scratch DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRATCH = None
ICONS = ("launcher.ico", "explain.ico")


def frames(icon):
    """[(directory entry, image bytes)] of an .ico file."""
    count = struct.unpack_from("<H", icon, 4)[0]
    found = []
    for i in range(count):
        entry = struct.unpack_from("<BBBBHHII", icon, 6 + 16 * i)
        found.append((entry, icon[entry[7]:entry[7] + entry[6]]))
    return found


class Icons(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        os.makedirs(SCRATCH)
        subprocess.run([os.path.join(ROOT, "tools", "make_icon"), SCRATCH], check=True, stdout=subprocess.DEVNULL)

    def test_the_checked_in_icons_are_the_drawn_ones(self):
        for name in ICONS:
            with self.subTest(name=name):
                with open(os.path.join(SCRATCH, name), "rb") as drawn, \
                        open(os.path.join(ROOT, "resources", name), "rb") as checked_in:
                    self.assertEqual(drawn.read(), checked_in.read(), "run tools/make_icon and commit the icons")

    def test_every_frame_is_a_bitmap_with_its_mask(self):
        for name in ICONS:
            with open(os.path.join(SCRATCH, name), "rb") as handle:
                icon = handle.read()
            self.assertEqual((0, 1), struct.unpack_from("<HH", icon, 0))
            self.assertEqual([16, 24, 32, 48], [entry[0] for entry, _ in frames(icon)])
            for (width, height, _, _, planes, bits, _, _), image in frames(icon):
                with self.subTest(name=name, size=width):
                    self.assertNotEqual(b"\x89PNG", image[:4])
                    header_size, dib_width, dib_height, dib_planes, dib_bits = struct.unpack_from("<IiiHH", image)
                    self.assertEqual((40, width, 2 * height, 1, 32), (header_size, dib_width, dib_height,
                                                                      dib_planes, dib_bits))
                    self.assertEqual((1, 32), (planes, bits))
                    stride = ((width + 31) // 32) * 4
                    colour, mask = image[40:40 + width * height * 4], image[40 + width * height * 4:]
                    self.assertEqual(stride * height, len(mask))
                    transparent = [colour[4 * i + 3] == 0 for i in range(width * height)]
                    masked = [bool(mask[(i // width) * stride + (i % width) // 8] & (0x80 >> (i % width % 8)))
                              for i in range(width * height)]
                    self.assertEqual(transparent, masked)
                    self.assertTrue(any(transparent) and not all(transparent))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "--scratch":
        sys.exit("usage: icon_test.py --scratch DIR")
    SCRATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
