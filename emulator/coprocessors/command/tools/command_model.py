#!/usr/bin/env python3
"""A plain model of the command coprocessor's arithmetic, matrix, rotation and projection commands.

It is written from the commands' description alone, with Python's unbounded integers and explicit
wrapping, so that the C++ unit can be checked against it. Run from anywhere: it draws a fixed list of
commands with random parameters (then a second list of projection setups, each followed by
projections, screen-to-ground coordinates and raster streams of RASTER_LINES lines), computes their
results, prints the projection list and writes both as

  ../tests/ModelCases.h            the list and the results, for the unit's tests
  ../tests/fixtures/cmdcalc_list.inc   the same list as 65816 data, for the test cartridge
  ../tests/fixtures/cmdfloor_view.inc  the floor cartridge's setup and first raster line; the
                                       header holds that view's words of a few picture lines
"""

import os
import random

from make_data_table import data_table

TABLE = data_table()

# Parameter words of every command byte 0x00-0x3F.
PARAMETER_WORDS = [3] * 64
for words, commands in (
    (1, (0x07, 0x0A, 0x0F, 0x17, 0x1A, 0x1F, 0x27, 0x2A, 0x2F, 0x37, 0x3A, 0x3F)),
    (2, (0x00, 0x04, 0x0E, 0x10, 0x1E, 0x20, 0x24, 0x2E, 0x30, 0x3E)),
    (4, (0x01, 0x05, 0x11, 0x15, 0x18, 0x21, 0x25, 0x31, 0x35, 0x38)),
    (6, (0x14, 0x1C, 0x34, 0x3C)),
    (7, (0x02, 0x12, 0x22, 0x32)),
):
    for command in commands:
        PARAMETER_WORDS[command] = words


def s16(value):
    value &= 0xFFFF
    return value - 0x10000 if value & 0x8000 else value


def s32(value):
    value &= 0xFFFFFFFF
    return value - 0x100000000 if value & 0x80000000 else value


def bit(value, n):
    return (value >> n) & 1


def product(a, b):
    """The Q15 product, rounded toward minus infinity, taken to 16 bits."""
    return s16((a * b) >> 15)


def negate(m):
    """A 16-bit negation that keeps -0x8000 from wrapping onto itself."""
    return 0x7FFF if m == -0x8000 else -m


def sin_cos(angle):
    angle &= 0xFFFF
    if angle == 0x8000:
        return -0x8000, 0
    negative = angle & 0x8000
    if negative:
        angle = (-angle) & 0xFFFF
    i = angle >> 8
    frac = ((angle & 0xFF) * 4 * 25736) >> 15
    c0 = TABLE[408 + i]
    s0 = TABLE[280 + i]
    cos = c0 - ((frac * s0) >> 15)
    if cos < -32768:
        cos = -32767
    sin = (s0 + ((2 * frac * c0) >> 16)) & 0xFFFF
    if sin & 0x8000:
        sin = 0x7FFF
    if negative:
        sin = -sin
    return cos, sin


def normalize(m, e):
    if m == 0:
        return 0, 0
    while bit(m, 15) == bit(m, 14):
        m = s16(m << 1)
        e -= 1
    return m, e


def normalize32(x):
    """A 32-bit value as a floating value: the high word of the normalised value, exponent 31 - shift."""
    x = s32(x)
    if x == 0:
        return 0, 0
    shift = 0
    while bit(x, 31) == bit(x, 30):
        x = s32(x << 1)
        shift += 1
    return s16(x >> 16), 31 - shift


def reciprocal(m, e):
    if m == 0:
        return 0x7FFF, 47
    negative = m < 0
    d = negate(m) if negative else m
    f = TABLE[((d >> 7) - 27) & 0x3FF]
    t = 0x8000 - (((d * f) >> 15) & 0xFFFF)
    x = ((f * t) >> 15) & 0xFFFF
    m1 = 0x7FFF if bit(x, 15) != bit(x, 14) else s16(x) * 2
    y = (d * m1) >> 15
    k = (0x8000 - y) & 0xFFFF
    x2 = ((2 * m1 * k) >> 16) & 0xFFFF
    r = 0x7FFF if bit(x2, 15) != bit(x2, 14) else s16(x2) * 2
    return (negate(r) if negative else r), 1 - e


def multiply(a, b):
    return product(a[0], b[0]), a[1] + b[1]


def to_fixed(m, e):
    if m == 0:
        return 0
    m, e = normalize(m, e)
    if e - 15 < 0:
        index = e + 34
        return product(m, TABLE[index & 0x3FF]) if index >= 0 else 0
    if e - 15 == 0:
        return m
    return 0x7FFF if m >= 0 else -32767


def wrap_signed(value, bits):
    """The low `bits` bits of a value as a signed number."""
    sign = 1 << (bits - 1)
    return ((value & ((sign << 1) - 1)) ^ sign) - sign


def times(a, b):
    """The product of two floating values, each normalised first."""
    return multiply(normalize(*a), normalize(*b))


RASTER_LINES = 32
LINE_EXPONENT = 8  # q = 128 / D(V)
DEPTH_SCALE_BITS = 8


class Model:
    def __init__(self):
        self.matrices = [[[0] * 3 for _ in range(3)] for _ in range(3)]
        # The projection state as a fresh unit holds it: all zero.
        self.view = [[0] * 3 for _ in range(3)]
        self.centre = [0, 0, 0]
        self.s6 = self.c5 = self.s5 = self.k0 = 0
        self.k2 = self.k3 = self.k8 = (0, 0)
        self.cx = self.cy = 0
        self.setup_bits = 0
        self.distance = 0

    def run(self, command, p):
        n = (command >> 4) & 3
        low = command & 0x0F
        if command in (0x00, 0x20):
            value = ((2 * p[0] * p[1]) & 0xFFFFFFFF) >> 16
            return [s16(value | (1 if command == 0x20 else 0))]
        if command in (0x10, 0x30):
            m, e = reciprocal(*normalize(p[0], p[1]))
            return [m, s16(e)]
        if command in (0x04, 0x24):
            c, s = sin_cos(p[0])
            return [product(p[1], s), product(p[1], c)]
        if command in (0x0C, 0x2C):
            c, s = sin_cos(p[0])
            x, y = p[1], p[2]
            return [s16(product(x, c) + product(y, s)), s16(product(y, c) - product(x, s))]
        if command == 0x08:
            total = (2 * p[0] ** 2 + 2 * p[1] ** 2 + 2 * p[2] ** 2) & 0xFFFFFFFF
            return [s16(total), s16(total >> 16)]
        if command in (0x18, 0x38):
            total = (2 * p[0] ** 2 + 2 * p[1] ** 2 + 2 * p[2] ** 2 - 2 * p[3] ** 2) & 0xFFFFFFFF
            return [s16((total >> 16) + (1 if command == 0x38 else 0))]
        if command == 0x28:
            return [self.length(p)]
        if low in (0x01, 0x05):
            if n < 3:
                self.set_matrix(n, p)
            return []
        if low in (0x09, 0x0D):
            if n == 3:
                return [0, 0, 0]
            m = self.matrices[n]
            return [s16(sum(product(m[i][j], p[j]) for j in range(3))) for i in range(3)]
        if low == 0x03:
            if n == 3:
                return [0, 0, 0]
            m = self.matrices[n]
            return [s16(sum(product(m[i][j], p[i]) for i in range(3))) for j in range(3)]
        if low == 0x0B:
            if n == 3:
                return [0]
            m = self.matrices[n]
            total = sum(2 * m[0][j] * p[j] for j in range(3)) & 0xFFFFFFFF
            return [s16(total >> 16)]
        if command in (0x1C, 0x3C):
            return self.rotate_vector(p)
        if command in (0x14, 0x34):
            return self.rotate_attitude(command, p)
        if command in (0x07, 0x0F):
            return [0]
        if command in (0x27, 0x2F):
            return [0x0100]
        if low == 0x02:
            return self.setup(command, p)
        if low == 0x06:
            return self.project(command, p)
        if low == 0x0E:
            return self.coordinate(command, p)
        if low == 0x0A:
            return self.raster(command, p[0])
        raise ValueError(f"command {command:#04x} is not modelled")

    @staticmethod
    def length(p):
        total = 2 * (p[0] ** 2 + p[1] ** 2 + p[2] ** 2)
        if total >= 1 << 31:
            return 0x7FFF  # 32,768 or more: no 16-bit length
        m, e = normalize32(total)
        if e % 2:
            exponent = (e - 1) // 2
            t, f = m >> 9, m & 511
        else:
            exponent = e // 2
            t, f = m >> 10, (m >> 1) & 511
        root = TABLE[213 + t] + ((f * (TABLE[214 + t] - TABLE[213 + t])) >> 9)
        return to_fixed(root, exponent)

    def set_matrix(self, n, p):
        scale = p[0] >> 1
        m = [[scale if i == j else 0 for j in range(3)] for i in range(3)]
        c, s = sin_cos(p[3])  # x axis: columns 1 and 2
        for row in m:
            a, b = row[1], row[2]
            row[1] = s16(product(a, c) + product(b, s))
            row[2] = s16(product(b, c) - product(a, s))
        c, s = sin_cos(p[2])  # y axis: columns 0 and 2
        for row in m:
            a, b = row[0], row[2]
            row[0] = s16(product(a, c) - product(b, s))
            row[2] = s16(product(a, s) + product(b, c))
        c, s = sin_cos(p[1])  # z axis: columns 0 and 1
        for row in m:
            a, b = row[0], row[1]
            row[0] = s16(product(a, c) + product(b, s))
            row[1] = s16(product(b, c) - product(a, s))
        self.matrices[n] = m

    @staticmethod
    def rotate_vector(p):
        ca, sa = sin_cos(p[0])
        cb, sb = sin_cos(p[1])
        cc, sc = sin_cos(p[2])
        x, y, z = p[3], p[4], p[5]
        x1 = s16(product(x, ca) + product(y, sa))
        y1 = s16(product(y, ca) - product(x, sa))
        x2 = s16(product(x1, cb) - product(z, sb))
        z2 = s16(product(x1, sb) + product(z, cb))
        y3 = s16(product(y1, cc) + product(z2, sc))
        z3 = s16(product(z2, cc) - product(y1, sc))
        return [x2, y3, z3]

    @staticmethod
    def rotate_attitude(command, p):
        a0, a1, a2, u, v, w = p
        c1, s1 = sin_cos(a1 | 1 if command == 0x34 else a1)
        c2, s2 = sin_cos(a2)
        inverse = reciprocal(*normalize(c1, 16))
        tangent = multiply(normalize(s1, 0), inverse)
        uc = 2 * u * c2
        vs = 2 * v * s2
        difference = normalize32(uc - vs)
        total = normalize32(uc + vs)
        first = s16(a0 + to_fixed(*multiply(difference, inverse)))
        second = s16(a1 + product(u, s2) + product(v, c2))
        m, e = multiply(total, tangent)
        third = s16(a2 + w + to_fixed(negate(m), e))
        return [first, second, third]

    def setup(self, command, p):
        c5, s5 = sin_cos(p[5])
        c6, s6 = sin_cos(p[6])
        view = [[c5, s5, 0],
                [product(c6, -s5), product(c6, c5), -s6],
                [product(s6, -s5), product(s6, c5), c6]]
        w = view[2]
        eye = [p[i] + product(p[3], w[i]) for i in range(3)]
        self.centre = [eye[i] - product(p[4], w[i]) for i in range(3)]
        height = normalize32(eye[2])
        limit = to_fixed(*reciprocal(*normalize(height[1] + 4608, -11)))
        if p[6] < limit:
            theta, d = p[6], 0
        else:
            theta, d = limit, s16(4 * (limit - p[6]))
        ct, st = sin_cos(theta)
        inverse_cos = reciprocal(*normalize(ct, 0))
        g1 = wrap_signed((d * (wrap_signed(d * 1323, 27) >> 13)) >> 15, 15)
        f1 = wrap_signed(d * ((g1 + 25736) & 0xFFFF), 31) >> 15
        first = s16(-((p[4] * f1) >> 15))
        a8 = (d * d) >> 15
        inner = wrap_signed(a8 * 1299, 27) >> 14
        f2 = wrap_signed((a8 * ((inner + 10106) & 0xFFFF)) >> 15, 15)
        b = s16(ct + ((ct * f2) >> 15))
        k0 = product(p[4], b)
        m, e = times((k0, 0), reciprocal(*normalize(st, -15)))
        second = to_fixed(negate(m), e)
        reach = product(st, to_fixed(*times(height, inverse_cos)))
        self.cx = s16(eye[0] + product(s5, reach))
        self.cy = s16(eye[1] - product(c5, reach))
        self.view = [[s16(v) for v in row] for row in view]
        self.s6, self.c5, self.s5, self.k0 = s6, s16(c5), s5, k0
        self.k2, self.k3, self.k8 = height, reciprocal(*normalize(b, 0)), inverse_cos
        self.setup_bits = command >> 4
        self.distance = p[4]
        return [first, second, self.cx, self.cy]

    def project(self, command, p):
        point = list(p[:3])
        if p[0] >= 0:
            point[0] |= (command >> 4) << 16
        differences = [normalize32(point[i] - self.centre[i]) for i in range(3)]
        largest = max(e for _, e in differences)
        aligned = [m >> min(largest - e + 1, 31) for m, e in differences]
        rows = [s16(sum(product(self.view[i][j], aligned[j]) for j in range(3))) for i in range(3)]
        exponent = largest + 1
        shift = exponent - 15
        along = rows[2] << shift if shift >= 0 else rows[2] >> -shift
        p4 = (self.setup_bits & 0xF) << 16 | (self.distance & 0xFFFF)
        m, e = times(normalize32(p4), reciprocal(*normalize32(p4 - along)))
        scale = to_fixed(m, e + DEPTH_SCALE_BITS)
        m, e = times((rows[0], exponent), (scale, 15))
        h = to_fixed(m, e - DEPTH_SCALE_BITS)
        m, e = times((rows[1], exponent), (scale, 15))
        v = to_fixed(m, e - DEPTH_SCALE_BITS)
        return [h, v, scale]

    def line_reciprocal(self, line, or_bits):
        denominator = s16(self.k0 + (product(self.s6, line) | or_bits))
        return reciprocal(*normalize(denominator, LINE_EXPONENT))

    def coordinate(self, command, p):
        height_over_depth = times(self.k2, self.line_reciprocal(p[1], 0))
        s1 = to_fixed(*height_over_depth)
        s3 = to_fixed(*times(self.k8, height_over_depth))
        h8 = s16((p[0] & 0xFF) << 8 | command >> 4)
        v8 = s16((p[1] & 0xFF) << 8)
        hs, vs = product(s1, h8), product(s3, v8)
        return [s16(self.cx + product(self.c5, hs) - product(self.s5, vs)),
                s16(self.cy + product(self.c5, vs) + product(self.s5, hs))]

    def raster(self, command, first_line):
        """RASTER_LINES lines of the stream from first_line: four words each."""
        words = []
        line = first_line
        for k in range(RASTER_LINES):
            or_bits = (command >> 4) & 3 if k else 0
            height_over_depth = times(self.k2, self.line_reciprocal(line, or_bits))
            s1 = to_fixed(*height_over_depth)
            s2 = to_fixed(*times(self.k3, height_over_depth))
            words += [product(self.c5, s1), product(-self.s5, s2), product(self.s5, s1),
                      product(self.c5, s2)]
            line = s16(line + 1)
        return words


COMMANDS = (
    [0x00, 0x20, 0x10, 0x30, 0x04, 0x24, 0x0C, 0x2C, 0x08, 0x18, 0x38, 0x28, 0x1C, 0x3C, 0x14, 0x34,
     0x07, 0x0F, 0x27, 0x2F]
    + [0x01, 0x05, 0x11, 0x15, 0x21, 0x25, 0x31, 0x35]
    + [0x09, 0x0D, 0x19, 0x1D, 0x29, 0x2D, 0x39, 0x3D]
    + [0x03, 0x13, 0x23, 0x33, 0x0B, 0x1B, 0x2B, 0x3B]
)
EDGES = (-0x8000, -0x7FFF, -0x4000, -1, 0, 1, 0x4000, 0x7FFF)


def parameter(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return rng.choice(EDGES)
    if kind == 1:
        return rng.randrange(-2048, 2048)
    return rng.randrange(-0x8000, 0x8000)


def draw_cases():
    rng = random.Random(20240613)
    order = [0x01, 0x11, 0x21] + COMMANDS
    order += [rng.choice(COMMANDS) for _ in range(104 - len(order))]
    model = Model()
    cases = []
    for command in order:
        params = [parameter(rng) for _ in range(PARAMETER_WORDS[command])]
        cases.append((command, params, model.run(command, params)))
    return cases


# Setups that must come out saturated and defined: an eye height of 0 (P2 = P3 = 0), looking
# straight down (θ = 0, sin θ = 0) and every parameter 0x8000.
EDGE_SETUPS = (
    (0x02, [0, 0, 0, 0, 256, 0x1000, 0x2000]),
    (0x02, [100, -200, 500, 300, 256, 0x1234, 0]),
    (0x02, [-0x8000] * 7),
)


# Views of the ground with a strong perspective (below, at and above the elevation limit), each
# with the stream it is followed by, from just under the horizon where the lines change fastest.
# Lines repeat where V sin P6 truncates to the same whole number, and the streams 0x1A-0x3A OR
# their bits into it; with sin P6 = 0x7FFF the stream 0x0A gives every line different from the
# one before.
VIEW_SETUPS = (
    (0x02, [-500, 200, 200, 2000, 384, -0x4000, 0x4000], 0x0A),
    (0x02, [0, 0, 0, 300, 256, 0x1555, 0x2AAA], 0x0A),
    (0x12, [1000, -500, 0, 800, 200, -28672, 0x3000], 0x0A),
    (0x22, [-700, 2500, 20, 500, 320, 0x4000, 0x38E0], 0x1A),
    (0x32, [0, 0, 0, 300, 256, 0, 0x3C00], 0x3A),
)


def setup_parameters(rng):
    """A view of the ground: a base point, the eye's distance from it, the screen distance and
    the two angles, the elevation spread below and above its limit (about 0x38E0); every fourth
    setup takes any 16-bit words."""
    if rng.randrange(4) == 0:
        return [parameter(rng) for _ in range(7)]
    return [rng.randrange(-4096, 4096), rng.randrange(-4096, 4096), rng.randrange(0, 512),
            rng.randrange(64, 4096), rng.randrange(64, 1024), rng.randrange(-0x8000, 0x8000),
            rng.randrange(0x0400, 0x4400)]


def point_parameters(rng, model):
    kind = rng.randrange(3)
    if kind == 0 and all(-0x8000 <= c < 0x8000 for c in model.centre):
        return list(model.centre)
    if kind == 1:
        return [rng.randrange(-4096, 4096), rng.randrange(-4096, 4096), rng.randrange(-64, 512)]
    return [parameter(rng) for _ in range(3)]


def screen_parameters(rng):
    if rng.randrange(3) == 0:
        return [parameter(rng), parameter(rng)]
    return [rng.randrange(-128, 128), rng.randrange(-112, 112)]


def draw_projection_cases():
    rng = random.Random(20250119)
    setups = [(command, params, None) for command, params in EDGE_SETUPS] + list(VIEW_SETUPS)
    setups += [(rng.choice((0x02, 0x12, 0x22, 0x32)), setup_parameters(rng), None) for _ in range(7)]
    model = Model()
    cases = []

    def run(command, params):
        cases.append((command, params, model.run(command, params)))

    for n, (command, params, stream) in enumerate(setups):
        run(command, params)
        for _ in range(3):
            run(rng.choice((0x06, 0x16, 0x26, 0x36)), point_parameters(rng, model))
        for _ in range(3):
            run(rng.choice((0x0E, 0x1E, 0x2E, 0x3E)), screen_parameters(rng))
        horizon = cases[-7][2][1]  # the setup's second output
        if stream is not None:
            run(stream, [horizon + rng.randrange(2, 6)])
        elif n % 2 == 0:
            run(rng.choice((0x0A, 0x1A, 0x2A, 0x3A)), [rng.randrange(-112, 112)])
    return cases


# The floor cartridge (tests/fixtures/cmdfloor.s): this setup, then the raster stream from
# FLOOR_FIRST_LINE for its 224 picture lines; the picture check works out FLOOR_CHECKED_LINES.
FLOOR_SETUP = [0, 0, 0, 300, 256, 0x1555, 0x2AAA]
FLOOR_FIRST_LINE = -130
FLOOR_CHECKED_LINES = (100, 150, 200)


def floor_lines():
    model = Model()
    model.setup(0x02, FLOOR_SETUP)
    return [(y, model.raster(0x0A, FLOOR_FIRST_LINE + y)[:4]) for y in FLOOR_CHECKED_LINES]


def case_rows(name, cases, param_count, result_count):
    lines = [f"inline constexpr {name}[] = {{"]
    for command, params, results in cases:
        p = ", ".join(str(v) for v in params)
        r = ", ".join(str(v) for v in results)
        lines.append(f"    {{0x{command:02X}, {len(params)}, {len(results)}, {{{p}}}, {{{r}}}}},")
    return lines + ["};"]


def write_header(path, cases, projection_cases):
    lines = [
        "// Generated by tools/command_model.py; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace cmdcop_test {",
        "",
        "struct ModelCase {",
        "    uint8_t command;",
        "    uint8_t paramWords;",
        "    uint8_t resultWords;",
        "    int16_t params[6];",
        "    int16_t results[3];",
        "};",
        "",
        "// A raster stream's results are its first RASTER_LINES lines, four words each.",
        "struct ProjectionCase {",
        "    uint8_t command;",
        "    uint8_t paramWords;",
        "    uint8_t resultWords;",
        "    int16_t params[7];",
        f"    int16_t results[{4 * RASTER_LINES}];",
        "};",
        "",
        "// clang-format off",
    ]
    lines += case_rows("ModelCase kModelCases", cases, 6, 3)
    lines += [""]
    lines += case_rows("ProjectionCase kProjectionCases", projection_cases, 7, 4 * RASTER_LINES)
    lines += [
        "",
        "// The floor cartridge's view: the raster words of picture line y (stream line",
        "// kFloorFirstLine + y).",
        f"inline constexpr int16_t kFloorFirstLine = {FLOOR_FIRST_LINE};",
        "struct FloorLine {",
        "    int pictureLine;",
        "    int16_t words[4];",
        "};",
        "inline constexpr FloorLine kFloorLines[] = {",
    ]
    for y, words in floor_lines():
        lines.append(f"    {{{y}, {{{', '.join(str(v) for v in words)}}}}},")
    lines += ["};", "// clang-format on", "", "}  // namespace cmdcop_test", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def write_floor_include(path):
    words = ", ".join(f"${v & 0xFFFF:04X}" for v in FLOOR_SETUP)
    lines = [
        "; Generated by tools/command_model.py; do not edit.",
        "; The floor's view: the setup's seven parameter words and the stream's first line.",
        f"FLOOR_FIRST_LINE = {FLOOR_FIRST_LINE}",
        "floor_setup:",
        f"        .word {words}",
        "",
    ]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def write_include(path, cases):
    lines = [
        "; Generated by tools/command_model.py; do not edit.",
        "; Per command: the command byte and its parameter bytes, the word of its result bytes, then",
        "; the parameters (little-endian words). The list ends with $FF.",
        "model_list:",
    ]
    for command, params, results in cases:
        words = ", ".join(f"${v & 0xFFFF:04X}" for v in params)
        lines.append(f"        .byte ${command:02X}, {2 * len(params)}")
        lines.append(f"        .word {2 * len(results)}, {words}")
    lines += ["        .byte $FF", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def print_projection_cases(cases):
    for command, params, results in cases:
        print(f"{command:#04x} {params} ->")
        for row in range(0, len(results), 4):
            print("   ", results[row:row + 4])


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    cases = draw_cases()
    projection_cases = draw_projection_cases()
    print_projection_cases(projection_cases)
    write_header(os.path.join(here, "..", "tests", "ModelCases.h"), cases, projection_cases)
    write_include(os.path.join(here, "..", "tests", "fixtures", "cmdcalc_list.inc"),
                  cases + projection_cases)
    write_floor_include(os.path.join(here, "..", "tests", "fixtures", "cmdfloor_view.inc"))
