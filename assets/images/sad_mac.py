"""The Sad Mac screen's picture: a compact Macintosh with a sad face, 75 x 100.

Every line is 4 pixels thick, so the picture is laid out on a grid of 4-pixel
blocks (with the odd 3-pixel column where the sizes need it).
"""

WIDTH, HEIGHT = 75, 100
CASE, BLACK = 64, 0


def draw():
    px = [[CASE] * WIDTH for _ in range(HEIGHT)]

    def fill(left, top, right, bottom, index=BLACK):
        # Columns left..right and rows top..bottom, both included.
        for row in range(top, bottom + 1):
            for col in range(left, right + 1):
                px[row][col] = index

    # The case.
    fill(0, 0, 74, 3)
    fill(0, 80, 74, 83)
    fill(0, 0, 3, 83)
    fill(71, 0, 74, 83)

    # The screen: a frame with its corners notched, so it looks rounded.
    fill(12, 8, 62, 11)
    fill(12, 52, 62, 55)
    fill(8, 12, 11, 51)
    fill(63, 12, 66, 51)

    # Eyes: two crosses of 4-pixel blocks.
    for left in (16, 47):
        for dx, dy in ((0, 0), (8, 0), (4, 4), (0, 8), (8, 8)):
            fill(left + dx, 16 + dy, left + dx + 3, 16 + dy + 3)
    # Nose.
    fill(32, 28, 42, 31)
    # Frown, open downwards.
    fill(28, 36, 46, 39)
    fill(24, 40, 27, 43)
    fill(47, 40, 50, 43)
    fill(20, 44, 23, 47)
    fill(51, 44, 54, 47)

    # Below the screen: a short bar and the floppy slot.
    fill(8, 68, 15, 71)
    fill(43, 68, 66, 71)

    # The foot, between black blocks, and the band that closes the picture.
    fill(0, 84, 7, 95)
    fill(67, 84, 74, 95)
    fill(0, 96, 74, 99)
    return px
