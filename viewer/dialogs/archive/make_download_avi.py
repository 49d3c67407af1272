#!/usr/bin/env python3
"""Writes download.avi, the archiving animation: a sheet of film flies from the recorder on the
left to the folder on the right, in uncompressed 24-bit frames that loop."""
import struct
import sys

W, H, FRAMES, RATE = 120, 40, 16, 10
FACE = (240, 240, 240)


def chunk(fourcc, data):
    pad = b"\0" if len(data) % 2 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def frame(n):
    px = [[FACE] * W for _ in range(H)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = colour

    # The recorder: a dark box with a green light.
    rect(4, 12, 30, 32, (60, 60, 70))
    rect(8, 16, 26, 19, (30, 30, 35))
    rect(23, 26, 26, 29, (40, 200, 60))
    # The folder: a yellow body under its tab.
    rect(90, 14, 102, 18, (220, 180, 60))
    rect(90, 17, 116, 34, (240, 200, 80))
    # The sheet of film on its way, with its perforations.
    x = 32 + (56 * n) // (FRAMES - 1)
    y = 18 - (8 * (n * (FRAMES - 1 - n))) // ((FRAMES // 2) ** 2)
    rect(x, y, x + 14, y + 12, (40, 90, 170))
    for k in range(3):
        rect(x + 2 + 4 * k, y + 1, x + 4 + 4 * k, y + 3, (250, 250, 250))
        rect(x + 2 + 4 * k, y + 9, x + 4 + 4 * k, y + 11, (250, 250, 250))
    # Bottom-up rows of blue, green, red; each row a multiple of 4 bytes.
    rows = []
    for row in reversed(px):
        data = b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in row)
        rows.append(data + b"\0" * ((4 - len(data) % 4) % 4))
    return b"".join(rows)


def main(path):
    frames = [frame(n) for n in range(FRAMES)]
    size = len(frames[0])
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // RATE, size * RATE, 0, 0x10, FRAMES, 0, 1, size, W, H, 0, 0, 0, 0)
    strh = b"vids" + b"\0\0\0\0" + struct.pack("<IHHIIIIIIII4h", 0, 0, 0, 0, 1, RATE, 0, FRAMES, size, 0xFFFFFFFF,
                                            0, 0, 0, W, H)
    strf = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", strf)))
    movi_data = b"".join(chunk(b"00db", f) for f in frames)
    movi = lst(b"movi", movi_data)
    idx = b""
    offset = 4
    for f in frames:
        idx += b"00db" + struct.pack("<III", 0x10, offset, len(f))
        offset += 8 + len(f) + (len(f) % 2)
    body = b"AVI " + hdrl + movi + chunk(b"idx1", idx)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main(sys.argv[1])
