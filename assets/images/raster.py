"""A small supersampling rasteriser for the built-in pictures.

Shapes are point-inclusion tests in pixel coordinates (x right, y down; the
pixel at column c, row r covers c..c+1, r..r+1). Each shape can also answer
for itself grown outwards by a margin, which is how outlines are drawn: the
shape grown by the outline width in black, then the shape itself on top.
"""

import math

SAMPLES = 4  # per axis, so 16 samples a pixel


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(ex * ex + ey * ey)


class Shape:
    def contains(self, x, y, grow=0.0):
        raise NotImplementedError

    def bbox(self, grow=0.0):
        """(left, top, right, bottom) in pixel coordinates."""
        raise NotImplementedError


class Polygon(Shape):
    def __init__(self, points):
        self.points = [(float(x), float(y)) for x, y in points]

    def _inside(self, x, y):
        inside = False
        pts = self.points
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside

    def contains(self, x, y, grow=0.0):
        if self._inside(x, y):
            return True
        if grow <= 0:
            return False
        pts = self.points
        for i in range(len(pts)):
            ax, ay = pts[i - 1]
            bx, by = pts[i]
            if _segment_distance(x, y, ax, ay, bx, by) <= grow:
                return True
        return False

    def bbox(self, grow=0.0):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs) - grow, min(ys) - grow, max(xs) + grow, max(ys) + grow


def rect(left, top, right, bottom):
    """A polygon covering columns left..right-1 and rows top..bottom-1 exactly."""
    return Polygon([(left, top), (right, top), (right, bottom), (left, bottom)])


class Stroke(Shape):
    """A polyline of the given width with round ends and joins."""

    def __init__(self, points, width):
        self.points = [(float(x), float(y)) for x, y in points]
        self.radius = width / 2.0

    def contains(self, x, y, grow=0.0):
        r = self.radius + grow
        pts = self.points
        if len(pts) == 1:
            return math.hypot(x - pts[0][0], y - pts[0][1]) <= r
        for i in range(1, len(pts)):
            ax, ay = pts[i - 1]
            bx, by = pts[i]
            if _segment_distance(x, y, ax, ay, bx, by) <= r:
                return True
        return False

    def bbox(self, grow=0.0):
        r = self.radius + grow
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs) - r, min(ys) - r, max(xs) + r, max(ys) + r


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = float(cx), float(cy), float(rx), float(ry)

    def contains(self, x, y, grow=0.0):
        rx, ry = self.rx + grow, self.ry + grow
        dx, dy = (x - self.cx) / rx, (y - self.cy) / ry
        return dx * dx + dy * dy <= 1.0

    def bbox(self, grow=0.0):
        return (self.cx - self.rx - grow, self.cy - self.ry - grow,
                self.cx + self.rx + grow, self.cy + self.ry + grow)


class Union(Shape):
    def __init__(self, shapes):
        self.shapes = list(shapes)

    def contains(self, x, y, grow=0.0):
        return any(s.contains(x, y, grow) for s in self.shapes)

    def bbox(self, grow=0.0):
        boxes = [s.bbox(grow) for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))


class Difference(Shape):
    """`shape` without `hole`; growing grows the shape and shrinks the hole."""

    def __init__(self, shape, hole):
        self.shape, self.hole = shape, hole

    def contains(self, x, y, grow=0.0):
        return self.shape.contains(x, y, grow) and not self.hole.contains(x, y)

    def bbox(self, grow=0.0):
        return self.shape.bbox(grow)


class Clip(Shape):
    """`shape` where it lies inside `window`."""

    def __init__(self, shape, window):
        self.shape, self.window = shape, window

    def contains(self, x, y, grow=0.0):
        return self.window.contains(x, y) and self.shape.contains(x, y, grow)

    def bbox(self, grow=0.0):
        a = self.shape.bbox(grow)
        b = self.window.bbox()
        return max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])


class Transformed(Shape):
    """`shape` mapped by x' = a x + b y + c, y' = d x + e y + f."""

    def __init__(self, shape, a, b, c, d, e, f):
        self.shape = shape
        self.m = (a, b, c, d, e, f)
        det = a * e - b * d
        self.inv = (e / det, -b / det, -d / det, a / det)
        # Growing is measured in the shape's own units; scale it by the
        # transform's mean stretch so that outlines keep their width.
        self.scale = math.sqrt(abs(det))

    def contains(self, x, y, grow=0.0):
        a, b, c, d, e, f = self.m
        ia, ib, id_, ie = self.inv
        u, v = x - c, y - f
        return self.shape.contains(ia * u + ib * v, id_ * u + ie * v, grow / self.scale)

    def bbox(self, grow=0.0):
        l, t, r, b_ = self.shape.bbox(grow / self.scale)
        a, b, c, d, e, f = self.m
        xs, ys = [], []
        for x, y in ((l, t), (r, t), (l, b_), (r, b_)):
            xs.append(a * x + b * y + c)
            ys.append(d * x + e * y + f)
        return min(xs), min(ys), max(xs), max(ys)


def arc_points(cx, cy, rx, ry, start_deg, end_deg, steps=24):
    """Points along an elliptical arc; angles clockwise from the +x axis (y down)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


class Canvas:
    """An image of colour indices, painted shape by shape."""

    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def coverage(self, shape, grow, col, row):
        hits = 0
        for sy in range(SAMPLES):
            y = row + (sy + 0.5) / SAMPLES
            for sx in range(SAMPLES):
                if shape.contains(col + (sx + 0.5) / SAMPLES, y, grow):
                    hits += 1
        return hits / float(SAMPLES * SAMPLES)

    def _cells(self, shape, grow):
        l, t, r, b = shape.bbox(grow)
        for row in range(max(0, int(math.floor(t))), min(self.height, int(math.ceil(b)) + 1)):
            for col in range(max(0, int(math.floor(l))), min(self.width, int(math.ceil(r)) + 1)):
                yield col, row

    def paint(self, shape, index, edges=None, grow=0.0):
        """Paints `index` (a number, or a function of (col, row)) where `shape`
        covers a pixel. `edges`, a function of (coverage, col, row), picks the
        index of a partly covered pixel or None to leave it; without it a pixel
        is painted when its centre lies inside."""
        pick = index if callable(index) else (lambda col, row: index)
        for col, row in self._cells(shape, grow):
            if edges is None:
                if shape.contains(col + 0.5, row + 0.5, grow):
                    self.pixels[row][col] = pick(col, row)
                continue
            cov = self.coverage(shape, grow, col, row)
            if cov >= 1.0:
                self.pixels[row][col] = pick(col, row)
            elif cov > 0.0:
                chosen = edges(cov, col, row)
                if chosen is not None:
                    self.pixels[row][col] = chosen

    def outlined(self, shape, fill, outline, width, edges=None):
        """The shape in `fill` inside an outline `width` pixels wide."""
        self.paint(shape, outline, grow=width)
        self.paint(shape, fill, edges)

    def set(self, col, row, index):
        self.pixels[row][col] = index


def ramp(*steps):
    """Edge mapping from thresholds: ramp((0.6, a), (0.3, b)) gives a from
    coverage 0.6, b from 0.3, and leaves lower coverage alone."""

    def pick(cov, col, row):
        for threshold, index in steps:
            if cov >= threshold:
                return index
        return None

    return pick


def write_cpp(path, name, width, stride, pixels, padding, comment, source):
    rows = []
    for row in pixels:
        values = list(row) + [padding] * (stride - width)
        rows.append(values)
    with open(path, "w") as out:
        out.write("// %s\n" % comment)
        out.write("// Generated at build time by assets/images/generate.py from %s.\n" % source)
        out.write('#include "Pictures.h"\n\n')
        out.write("const uint8 %s[%d] = {\n" % (name, stride * len(pixels)))
        for values in rows:
            for start in range(0, len(values), 26):
                chunk = values[start:start + 26]
                out.write("\t" + ", ".join("%d" % v for v in chunk) + ",\n")
        out.write("};\n")


def write_ppm(path, pixels, palette, scale):
    height, width = len(pixels), len(pixels[0])
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width * scale, height * scale))
        for row in pixels:
            line = bytearray()
            for index in row:
                line += bytes(palette[index]) * scale
            out.write(bytes(line) * scale)
