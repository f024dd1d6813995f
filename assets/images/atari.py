"""The Atari ST screen's bomb, 34 x 28: a 17 x 14 design drawn at double size."""

WIDTH, HEIGHT = 34, 28
WHITE, BLACK = 63, 0

# One character per design pixel: '#' black, '.' white.
DESIGN = """
....##...........
#.#...#..........
.......#.........
.#.#....#........
..#...#####......
......#####......
....#########....
...###########...
..##..#########..
..##.##########..
..###########.#..
..##########.##..
...###########...
....#########....
"""


def draw():
    rows = [line for line in DESIGN.strip("\n").split("\n")]
    assert len(rows) == HEIGHT // 2 and all(len(r) == WIDTH // 2 for r in rows)
    pixels = []
    for line in rows:
        row = []
        for ch in line:
            row += [BLACK if ch == "#" else WHITE] * 2
        pixels += [row, list(row)]
    return pixels
