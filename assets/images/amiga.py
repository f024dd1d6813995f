"""The Amiga screen's picture: a hand holding a floppy disk, 208 x 257."""

from raster import Canvas, Clip, Ellipse, Polygon, Stroke, Union, arc_points, ramp, rect
from letters import lettering, rotate_half_turn, text_strokes, text_width

WIDTH, HEIGHT = 208, 257

WHITE, BLACK = 63, 0
BODY = 173
SHUTTER = (25, 26)       # light greys, alternating columns
GROOVE = (172, 174)      # tints of the body, alternating columns
LIGHT_EDGE, MID_EDGE = 31, 41
DARK_EDGE = (1, 2)

OUTLINE = 3.0  # the hand's outline, pixels


def disk_outline():
    # The right side ends a little short of the last column so that it comes
    # out soft, like the cut corner.
    return Polygon([(39, 0), (192, 0), (207.6, 15.6), (207.6, 170), (39, 170)])


def disk_body():
    return Polygon([(43, 4), (190.3, 4), (203, 16.7), (203, 165), (43, 165)])


def hand_shapes():
    palm = Ellipse(34, 200, 29, 27)
    wrist = Polygon([(2, 258), (60, 258), (76, 214), (10, 205)])
    fingers = [
        Stroke([(40, 177), (126, 177)], 15),
        Stroke([(44, 191), (120, 192)], 15),
        Stroke([(44, 205), (110, 206)], 14.5),
        Stroke([(50, 218), (94, 220)], 13),
    ]
    thumb = Stroke([(36, 184), (58, 142), (86, 103)], 16)
    return palm, wrist, fingers, thumb


def draw_hand_behind(canvas):
    palm, wrist, fingers, thumb = hand_shapes()
    hand = Union([palm, wrist, thumb] + fingers)
    canvas.outlined(hand, WHITE, BLACK, OUTLINE)
    # The gaps between the fingers, from the tips back towards the palm.
    for line in ([(86, 184.5), (124, 184.5)], [(84, 198.5), (116, 199)], [(80, 212.5), (102, 213)]):
        canvas.paint(Stroke(line, 2.2), BLACK)


def draw_thumb_in_front(canvas):
    # The thumb lies on the disk's face; the rest of the hand is behind it.
    thumb = hand_shapes()[3]
    front = Clip(thumb, disk_outline())
    canvas.paint(front, BLACK, grow=OUTLINE)
    canvas.paint(front, WHITE)
    # A thumbnail near the tip.
    canvas.paint(Stroke(arc_points(81, 110, 5, 5, 36, 216, 12), 1.8), BLACK)


def draw_disk(canvas):
    canvas.paint(disk_outline(), BLACK, ramp((0.7, BLACK), (0.3, MID_EDGE), (0.08, LIGHT_EDGE)))
    canvas.paint(disk_body(), BODY)

    # Shutter, with its window onto the body.
    canvas.paint(rect(79, 0, 169, 48), BLACK)
    canvas.paint(rect(82, 3, 166, 45), lambda col, row: SHUTTER[col % 2])
    canvas.paint(rect(140, 8, 160, 38), BLACK)
    canvas.paint(rect(142, 10, 158, 36), BODY)

    for left in (72, 127, 182):
        canvas.paint(rect(left, 54, left + 7, 86), lambda col, row: GROOVE[col % 2])

    # The label, with a thin shadow down its right side.
    canvas.paint(rect(90, 92, 187, 164), WHITE)
    canvas.paint(Stroke([(187.8, 93.5), (187.8, 163.2)], 1.6), BLACK,
                 ramp((0.8, BLACK), (0.5, DARK_EDGE[0]), (0.2, DARK_EDGE[1])))

    # "Work" over "bench", set upright and turned upside down as a block.
    height, tracking, pen = 12.0, 2.0, 2.4
    centre = 138.5
    lines = []
    for text, top in (("Work", 108.0), ("bench", 123.0)):
        left = centre - text_width(text, height, tracking) / 2
        lines += text_strokes(text, left, top, height, tracking)
    lines = rotate_half_turn(lines, centre, 121.5)
    canvas.paint(lettering(lines, pen), BODY,
                 ramp((0.6, BODY), (0.4, GROOVE[0]), (0.2, GROOVE[1]), (0.07, LIGHT_EDGE)))

    height, tracking, pen = 13.5, 3.0, 3.0
    left = centre - text_width("AMIGA", height, tracking) / 2
    amiga = lettering(text_strokes("AMIGA", left, 147.5, height, tracking), pen)
    canvas.paint(amiga, BLACK, ramp((0.55, BLACK), (0.3, SHUTTER[0]), (0.1, SHUTTER[1])))


def draw_version(canvas):
    height, tracking, pen = 16.0, 3.0, 3.4
    lines = text_strokes("V1.3", 144.0, 179.5, height, tracking, slant=0.22)
    canvas.paint(lettering(lines, pen), BLACK)


def draw():
    canvas = Canvas(WIDTH, HEIGHT, WHITE)
    draw_hand_behind(canvas)
    draw_disk(canvas)
    draw_thumb_in_front(canvas)
    draw_version(canvas)
    return canvas.pixels
