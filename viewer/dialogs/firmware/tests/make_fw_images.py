#!/usr/bin/env python3
"""Writes firmware image fixtures into the folder given: each file holds a 60-byte header at
0xCF80 whose first field is the member's length, and a gzip member at 0xD000, made with the
standard library's gzip and zlib so the reader is checked against an independent writer."""
import gzip
import io
import os
import struct
import sys
import zlib

HEADER = 0xCF80
MEMBER = 0xD000


def image(member, length=None, shift=0, tail=b""):
    head = bytearray(b"\xA5" * (HEADER + shift))
    head += struct.pack("<I", len(member) if length is None else length) + b"\x5A" * 56
    head += b"\xA5" * (MEMBER + shift - len(head))
    return bytes(head) + member + tail


def text(version_text, filler=4000):
    # The version text sits among other bytes, as in a real image.
    return b"\x7fELF" + bytes(range(256)) * (filler // 256) + version_text + b"\n" + b"\0" * 100


def member(data, flags=0, extra=b"", name=b"", comment=b"", hcrc=None, method=8, magic=b"\x1f\x8b",
           crc=None, size=None):
    """A gzip member built field by field (RFC 1952) around a raw deflate stream."""
    head = magic + bytes([method, flags]) + struct.pack("<I", 0) + b"\x00\x03"
    if flags & 0x04:
        head += struct.pack("<H", len(extra)) + extra
    if flags & 0x08:
        head += name + b"\0"
    if flags & 0x10:
        head += comment + b"\0"
    if flags & 0x02:
        head += struct.pack("<H", (zlib.crc32(head) & 0xFFFF) if hcrc is None else hcrc)
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    body = c.compress(data) + c.flush()
    trailer = struct.pack("<II", zlib.crc32(data) if crc is None else crc,
                          (len(data) & 0xFFFFFFFF) if size is None else size)
    return head + body + trailer


def main(folder):
    os.makedirs(folder, exist_ok=True)
    good = text(b"$version: 2.10.3 $")
    files = {
        "good.img": image(gzip.compress(good)),
        "alternate.img": image(gzip.compress(good), shift=0x10000),
        "fname.img": image(member(good, flags=0x08, name=b"rootfs.bin")),
        "fextra.img": image(member(good, flags=0x04, extra=b"AB\x04\x00data")),
        "fcomment.img": image(member(good, flags=0x10, comment=b"built today")),
        "fhcrc.img": image(member(good, flags=0x02 | 0x08, name=b"x")),
        "bad_hcrc.img": image(member(good, flags=0x02, hcrc=0x1234)),
        "bad_magic.img": image(member(good, magic=b"\x1f\x8c")),
        "bad_method.img": image(member(good, method=7)),
        "bad_crc.img": image(member(good, crc=zlib.crc32(good) ^ 1)),
        "bad_length.img": image(member(good, size=len(good) + 1)),
        "no_text.img": image(gzip.compress(text(b"$revision: 2.10.3 $"))),
        "two_numbers.img": image(gzip.compress(text(b"$version: 2.10 $"))),
        "no_space.img": image(gzip.compress(text(b"$version:2.10.3 $"))),
        "no_space_then_good.img": image(gzip.compress(text(b"$version:9.9.9 $ $$version: 1.2.3 $"))),
        "over_255.img": image(gzip.compress(text(b"$version: 2.256.3 $"))),
        "negative.img": image(gzip.compress(text(b"$version: 2.-1.3 $"))),
        "first_counts.img": image(gzip.compress(text(b"$version: 4.5.6 $ $version: 7.8.9 $"))),
        "max.img": image(gzip.compress(text(b"$version: 255.255.255 $"))),
        "v3.img": image(gzip.compress(text(b"$version: 3.2.1 $"))),
        "v4.img": image(gzip.compress(text(b"$version: 4.2.1 $"))),
        "stored.img": image(gzip.compress(good, compresslevel=0)),
        "trailing.img": image(gzip.compress(good) + gzip.compress(text(b"$version: 9.9.9 $"))),
        # 4 MB of output exactly ends at the buffer's end; one byte more does not fit.
        "four_mb.img": image(gzip.compress(b"\0" * (4 * 1024 * 1024 - 17) + b"$version: 1.0.7 $")),
        "over_four_mb.img": image(gzip.compress(b"\0" * (4 * 1024 * 1024 - 16) + b"$version: 1.0.7 $")),
        "length_past_end.img": image(gzip.compress(good), length=len(gzip.compress(good)) + 1),
        "short_header.img": b"\xA5" * (HEADER + 59),
        # A larger image for the transfer: several send buffers' worth.
        "upgrade.img": image(gzip.compress(text(b"$version: 2.10.3 $")), tail=os.urandom(600000)),
        "upgrade3.img": image(gzip.compress(text(b"$version: 3.2.1 $"))),
        "upgrade.xbn": image(gzip.compress(text(b"$version: 2.10.3 $"))),
        "upgrade.IMG": image(gzip.compress(text(b"$version: 2.10.3 $"))),
        "bad.img": image(gzip.compress(text(b"no version here"))),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
