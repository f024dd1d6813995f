"""Stroke letters for the pictures' lettering.

Each glyph is an advance and a list of polylines in a box one unit high: y 0 at
the cap line, 1 on the baseline, lowercase x-height at y 0.4.
"""

from raster import Stroke, Union, arc_points


def _bowl(cx=0.3, rx=0.27):
    return arc_points(cx, 0.7, rx, 0.3, 0, 360, 32)


GLYPHS = {
    "W": (0.85, [[(0, 0), (0.2, 1), (0.42, 0.3), (0.64, 1), (0.84, 0)]]),
    "o": (0.6, [_bowl()]),
    "r": (0.45, [[(0, 0.4), (0, 1)], [(0, 0.66), (0.08, 0.48), (0.22, 0.41), (0.4, 0.42)]]),
    "k": (0.5, [[(0, 0), (0, 1)], [(0.42, 0.4), (0, 0.76)], [(0.14, 0.64), (0.45, 1)]]),
    "b": (0.62, [[(0, 0), (0, 1)], arc_points(0.3, 0.7, 0.28, 0.3, 0, 360, 32)]),
    "e": (0.6, [[(0.03, 0.7), (0.57, 0.7)] + arc_points(0.3, 0.7, 0.27, 0.3, 0, -310, 28)]),
    "n": (0.58, [[(0, 0.4), (0, 1)], [(0, 0.64)] + arc_points(0.25, 0.64, 0.23, 0.22, 180, 360, 12)
                  + [(0.48, 1)]]),
    "c": (0.58, [arc_points(0.3, 0.7, 0.27, 0.3, -40, -320, 28)]),
    "h": (0.58, [[(0, 0), (0, 1)], [(0, 0.64)] + arc_points(0.25, 0.64, 0.23, 0.22, 180, 360, 12)
                  + [(0.48, 1)]]),
    "A": (0.75, [[(0, 1), (0.35, 0), (0.7, 1)], [(0.16, 0.64), (0.54, 0.64)]]),
    "M": (0.82, [[(0, 1), (0, 0), (0.38, 0.62), (0.76, 0), (0.76, 1)]]),
    "I": (0.22, [[(0, 0), (0, 1)]]),
    "G": (0.78, [arc_points(0.36, 0.5, 0.36, 0.5, -35, -325, 32) + [(0.72, 0.56), (0.42, 0.56)]]),
    "V": (0.66, [[(0, 0), (0.3, 1), (0.6, 0)]]),
    "1": (0.42, [[(0.04, 0.2), (0.26, 0), (0.26, 1)]]),
    ".": (0.26, [[(0.04, 0.95)]]),
    "3": (0.6, [arc_points(0.26, 0.26, 0.24, 0.24, -160, 90, 20)
                + arc_points(0.27, 0.74, 0.27, 0.26, -90, 160, 20)]),
}


def text_width(text, height, tracking):
    return sum(GLYPHS[ch][0] * height + tracking for ch in text) - tracking


def text_strokes(text, left, top, height, tracking=0.0, slant=0.0):
    """Polylines in pixel coordinates for `text` with its cap line at `top`.
    `slant` leans the letters right by that fraction of their height."""
    lines = []
    x = left
    for ch in text:
        advance, strokes = GLYPHS[ch]
        for stroke in strokes:
            lines.append([(x + gx * height + slant * (1 - gy) * height, top + gy * height)
                          for gx, gy in stroke])
        x += advance * height + tracking
    return lines


def rotate_half_turn(lines, cx, cy):
    return [[(2 * cx - x, 2 * cy - y) for x, y in line] for line in lines]


def lettering(lines, width):
    return Union(Stroke(line, width) for line in lines)
