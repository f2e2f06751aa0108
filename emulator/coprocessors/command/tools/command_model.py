#!/usr/bin/env python3
"""A plain model of the command coprocessor's arithmetic, matrix and rotation commands.

It is written from the commands' description alone, with Python's unbounded integers and explicit
wrapping, so that the C++ unit can be checked against it. Run from anywhere: it draws a fixed list of
commands with random parameters, computes their results and writes them as

  ../tests/ModelCases.h            the list and the results, for the unit's tests
  ../tests/fixtures/cmdcalc_list.inc   the same list as 65816 data, for the test cartridge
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


class Model:
    def __init__(self):
        self.matrices = [[[0] * 3 for _ in range(3)] for _ in range(3)]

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


def write_header(path, cases):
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
        "// clang-format off",
        "inline constexpr ModelCase kModelCases[] = {",
    ]
    for command, params, results in cases:
        p = ", ".join(str(v) for v in params)
        r = ", ".join(str(v) for v in results)
        lines.append(f"    {{0x{command:02X}, {len(params)}, {len(results)}, {{{p}}}, {{{r}}}}},")
    lines += ["};", "// clang-format on", "", "}  // namespace cmdcop_test", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def write_include(path, cases):
    lines = [
        "; Generated by tools/command_model.py; do not edit.",
        "; Per command: the command byte, its parameter bytes, its result bytes, then the parameters",
        "; (little-endian words). The list ends with $FF.",
        "model_list:",
    ]
    for command, params, results in cases:
        words = ", ".join(f"${v & 0xFFFF:04X}" for v in params)
        lines.append(f"        .byte ${command:02X}, {2 * len(params)}, {2 * len(results)}")
        lines.append(f"        .word {words}")
    lines += ["        .byte $FF", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    cases = draw_cases()
    write_header(os.path.join(here, "..", "tests", "ModelCases.h"), cases)
    write_include(os.path.join(here, "..", "tests", "fixtures", "cmdcalc_list.inc"), cases)
