#!/usr/bin/env python3
"""Draws the built-in pictures and writes them as B_CMAP8 byte arrays.

    assets/images/generate.py PICTURE FILE  writes PICTURE's array as C++ to FILE
    assets/images/generate.py --preview D   writes D/<array>.ppm of every picture
                                            at 4x and prints its colour counts

PICTURE is Amiga, Atari or SadMac. The build runs the first form for each
picture; the arrays are not committed.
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
# gives them (platform/interface/drawing/ColorMap.cpp).
PREVIEW_COLOURS = {
    0: (0, 0, 0), 1: (8, 8, 8), 2: (16, 16, 16), 25: (200, 200, 200), 26: (208, 208, 208),
    31: (248, 248, 248), 41: (138, 144, 171), 63: (255, 255, 255), 64: (236, 232, 220),
    172: (104, 120, 192), 173: (56, 72, 160), 174: (148, 164, 216),
}

PICTURES = {
    # screen: module, array name, allowed indices, what it is
    "Amiga": (amiga, "amiga_hand_bits", {0, 1, 2, 25, 26, 31, 41, 63, 172, 173, 174},
              "The Amiga screen's hand holding a floppy disk, 208 x 257."),
    "Atari": (atari, "atari_bits", {0, 63}, "The Atari ST screen's bomb, 34 x 28."),
    "SadMac": (sad_mac, "mac_bits", {0, 64}, "The Sad Mac screen's compact Macintosh, 75 x 100."),
}


def draw(screen):
    module, name, allowed, _ = PICTURES[screen]
    pixels = module.draw()
    assert len(pixels) == module.HEIGHT and all(len(r) == module.WIDTH for r in pixels)
    used = {v for row in pixels for v in row}
    if used != allowed:
        sys.exit("%s uses %s, should use %s" % (name, sorted(used), sorted(allowed)))
    return pixels


def write_array(screen, path):
    module, name, _, comment = PICTURES[screen]
    pixels = draw(screen)
    stride = (module.WIDTH + 3) & ~3
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    write_cpp(path, name, module.WIDTH, stride, pixels, PADDING, comment, module.__name__ + ".py")


def write_previews(folder):
    os.makedirs(folder, exist_ok=True)
    for screen, (_, name, _, _) in PICTURES.items():
        pixels = draw(screen)
        write_ppm(os.path.join(folder, name + ".ppm"), pixels, PREVIEW_COLOURS, 4)
        counts = {}
        for row in pixels:
            for v in row:
                counts[v] = counts.get(v, 0) + 1
        print(name, ", ".join("%d: %d" % (k, counts[k]) for k in sorted(counts)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("picture", nargs="?", choices=sorted(PICTURES))
    parser.add_argument("file", nargs="?")
    parser.add_argument("--preview", metavar="DIR")
    args = parser.parse_args()
    if args.picture is not None and args.file is None:
        parser.error("give the file to write %s's array to" % args.picture)
    if args.picture is None and args.preview is None:
        parser.error("give a picture and a file, or --preview DIR")

    if args.picture is not None:
        write_array(args.picture, args.file)
    if args.preview:
        write_previews(args.preview)


if __name__ == "__main__":
    main()
