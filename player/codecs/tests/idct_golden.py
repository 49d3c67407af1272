#!/usr/bin/env python3
"""Prints the inverse-transform golden vectors of idct_test.cpp, computed from the transform's
definition with Python integers (wrapping and saturation spelled out), independent of the C++ code."""

ROW_C = {
    0: (22725, 21407, 19266, 16384, 12873, 8867, 4520),
    1: (31521, 29692, 26722, 22725, 17855, 12299, 6270),
    2: (29692, 27969, 25172, 21407, 16819, 11585, 5906),
    3: (26722, 25172, 22654, 19266, 15137, 10426, 5315),
}
ROW_OF = (0, 1, 2, 3, 0, 3, 2, 1)
ROUNDER = (65536, 3597, 2260, 1203, 0, 120, 512, 512)


def wrap32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def sat(x):
    return max(-32768, min(32767, x))


def hi(a, b):
    return (a * b) >> 16


def idct(block):
    rows = []
    for r in range(8):
        x = block[r * 8:(r + 1) * 8]
        c1, c2, c3, c4, c5, c6, c7 = ROW_C[ROW_OF[r]]
        R = ROUNDER[r]
        a0 = wrap32(c4 * x[0] + c2 * x[2] + c4 * x[4] + c6 * x[6] + R)
        a1 = wrap32(c4 * x[0] + c6 * x[2] - c4 * x[4] - c2 * x[6] + R)
        a2 = wrap32(c4 * x[0] - c6 * x[2] - c4 * x[4] + c2 * x[6] + R)
        a3 = wrap32(c4 * x[0] - c2 * x[2] + c4 * x[4] - c6 * x[6] + R)
        b0 = wrap32(c1 * x[1] + c3 * x[3] + c5 * x[5] + c7 * x[7])
        b1 = wrap32(c3 * x[1] - c7 * x[3] - c1 * x[5] - c5 * x[7])
        b2 = wrap32(c5 * x[1] - c1 * x[3] + c7 * x[5] + c3 * x[7])
        b3 = wrap32(c7 * x[1] - c5 * x[3] + c3 * x[5] - c1 * x[7])
        rows.append([sat(wrap32(a0 + b0) >> 11), sat(wrap32(a1 + b1) >> 11), sat(wrap32(a2 + b2) >> 11),
                     sat(wrap32(a3 + b3) >> 11), sat(wrap32(a3 - b3) >> 11), sat(wrap32(a2 - b2) >> 11),
                     sat(wrap32(a1 - b1) >> 11), sat(wrap32(a0 - b0) >> 11)])
    T1, T2, T3, C4 = 13036, 27146, -21746, 23170
    out = [0] * 64
    for col in range(8):
        x = [rows[r][col] for r in range(8)]
        d35 = sat(sat(hi(T3, x[3]) + x[3]) - x[5])
        s35 = sat(sat(hi(T3, x[5]) + x[3]) + x[5])
        s17 = sat(hi(T1, x[7]) + x[1])
        d17 = sat(hi(T1, x[1]) - x[7])
        b0 = sat(s17 + s35)
        b3 = sat(d17 - d35)
        s12 = sat(s17 - s35)
        d12 = sat(d17 + d35)
        b1 = sat(2 * hi(sat(s12 + d12), C4))
        b2 = sat(2 * hi(sat(s12 - d12), C4))
        d26 = sat(hi(T2, x[2]) - x[6])
        s26 = sat(hi(T2, x[6]) + x[2])
        s04 = sat(x[0] + x[4])
        d04 = sat(x[0] - x[4])
        a0 = sat(s04 + s26)
        a3 = sat(s04 - s26)
        a1 = sat(d04 + d26)
        a2 = sat(d04 - d26)
        y = [sat(a0 + b0), sat(a1 + b1), sat(a2 + b2), sat(a3 + b3),
             sat(a3 - b3), sat(a2 - b2), sat(a1 - b1), sat(a0 - b0)]
        for r in range(8):
            out[r * 8 + col] = y[r] >> 6
    return out


def block_from(entries):
    b = [0] * 64
    for pos, value in entries.items():
        b[pos] = value
    return b


CASES = [
    ("dc_only", block_from({0: 1024})),
    ("dc_and_first_ac", block_from({0: 800, 1: -120, 8: 96})),
    ("one_high_frequency", block_from({63: 300})),
    ("mixed", block_from({0: 1200, 1: 45, 2: -33, 9: 70, 17: -25, 27: 18, 36: -12, 45: 9, 54: 200, 7: -90})),
    # Large inputs make the row sums wrap and the column pass saturate.
    ("extremes", block_from({0: 32767, 1: 32767, 2: -32768, 6: 32767, 8: -32768, 9: 32767, 63: -32768})),
]

if __name__ == "__main__":
    for name, b in CASES:
        nz = ", ".join(f"{{{i}, {v}}}" for i, v in enumerate(b) if v)
        print(f"    {{\"{name}\", {{{nz}}},")
        out = idct(b)
        print("     {" + ", ".join(str(v) for v in out) + "}},")
