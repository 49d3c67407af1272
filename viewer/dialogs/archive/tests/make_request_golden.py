#!/usr/bin/env python3
"""Writes the search-backup request for the archive test: usage OUT FOLDER ZONE START END AUDIO CHANNEL...
(channels from 1). 16 entries of 560 bytes: start and end as the recorder's 20-byte date-time in a zone
without daylight saving at GMT+0, video and audio flags, folder (260), file name (256), the word 600."""
import datetime
import struct
import sys


def dtime(seconds, zone):
    t = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
    return struct.pack("<HHBBBBiiB3x", t.year, 0, t.month, t.day, t.hour, t.minute, zone, 0, t.second)


def stamp(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%y%m%d%H%M")


def main(out, folder, zone_text, start, end, audio, channels):
    start, end, audio = int(start), int(end), int(audio)
    entries = [b"\0" * 560] * 16
    for ch in channels:
        name = "NB_D01_C%02d_%s_%s_(%s).avi" % (ch, stamp(start), stamp(end), zone_text)
        entries[ch - 1] = (dtime(start, 13) + dtime(end, 13) +
                           struct.pack("<BB260s256sH", 1, audio, folder.encode("utf-8"), name.encode("utf-8"), 600))
    data = b"".join(entries)
    assert len(data) == 8960
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6], [int(c) for c in sys.argv[7:]])
