#!/usr/bin/env bash
# Writes a small seed corpus for player_codecs_fuzz into the folder given (default: ./seeds).
# Each seed is: one byte picking the picture size, one byte the channel, then a payload.
set -euo pipefail
out=${1:-seeds}
mkdir -p "$out"
printf '\x01\x00\x77\x19\x78\x19\x02\x00\x01\x00' >"$out/inhouse_key"
printf '\x0c\x00\x26\x09\x25\x12\x02\x00\x02\x00\xff\xff\xff\xff' >"$out/inhouse_delta"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=16x16:rate=1 -frames:v 1 -f mjpeg - |
    { printf '\x0c\x01'; cat; } >"$out/jpeg"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=16x16:rate=1 -frames:v 1 -c:v mpeg4 -f m4v - |
    { printf '\x0c\x02'; cat; } >"$out/mpeg4"
