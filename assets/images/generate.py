#!/usr/bin/env python3
"""Draws the built-in pictures and writes them as B_CMAP8 byte arrays.

    assets/images/generate.py              rewrites screens/*Picture.cpp
    assets/images/generate.py --preview D  also writes D/<name>.ppm at 4x

The arrays are committed; a build never runs this.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import amiga  # noqa: E402
import atari  # noqa: E402
import sad_mac  # noqa: E402
from raster import write_cpp, write_ppm  # noqa: E402

PADDING = 63  # white, in each row's padding bytes

# Preview colours of the indices the pictures use, as the system colour map
# gives them (platform/interface/ColorMap.cpp).
PREVIEW_COLOURS = {
    0: (0, 0, 0), 1: (8, 8, 8), 2: (16, 16, 16), 25: (200, 200, 200), 26: (208, 208, 208),
    31: (248, 248, 248), 41: (138, 144, 171), 63: (255, 255, 255), 64: (236, 232, 220),
    172: (104, 120, 192), 173: (56, 72, 160), 174: (148, 164, 216),
}

PICTURES = [
    # module, array name, file, allowed indices, what it is
    (amiga, "amiga_hand_bits", "AmigaPicture.cpp", {0, 1, 2, 25, 26, 31, 41, 63, 172, 173, 174},
     "The Amiga screen's hand holding a floppy disk, 208 x 257."),
    (atari, "atari_bits", "AtariPicture.cpp", {0, 63}, "The Atari ST screen's bomb, 34 x 28."),
    (sad_mac, "mac_bits", "SadMacPicture.cpp", {0, 64}, "The Sad Mac screen's compact Macintosh, 75 x 100."),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("--screens", default=os.path.join(HERE, "..", "..", "screens"))
    parser.add_argument("--preview", metavar="DIR")
    args = parser.parse_args()

    for module, name, filename, allowed, comment in PICTURES:
        pixels = module.draw()
        assert len(pixels) == module.HEIGHT and all(len(r) == module.WIDTH for r in pixels)
        used = {v for row in pixels for v in row}
        if used != allowed:
            sys.exit("%s uses %s, should use %s" % (name, sorted(used), sorted(allowed)))
        stride = (module.WIDTH + 3) & ~3
        write_cpp(os.path.join(args.screens, filename), name, module.WIDTH, stride, pixels,
                  PADDING, comment)
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            write_ppm(os.path.join(args.preview, name + ".ppm"), pixels, PREVIEW_COLOURS, 4)
        counts = {}
        for row in pixels:
            for v in row:
                counts[v] = counts.get(v, 0) + 1
        print(name, ", ".join("%d: %d" % (k, counts[k]) for k in sorted(counts)))


if __name__ == "__main__":
    main()
