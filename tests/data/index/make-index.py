#!/usr/bin/env python3
"""Writes the ".inx" index fixtures, independently of the filter's writer.

Layout (little-endian; text UTF-16LE):
  file header 1.1 (524 bytes): u16 version 0x0101, u16 stream headers,
    512 bytes source name (zero-terminated, zero-padded), 8 bytes container
    code (four UTF-16 units); or 1.0 (264 bytes): u16 version 0x0100 at 260.
  stream header 0x0100 (40 bytes): u16 version, u16 0, 16-byte kind GUID,
    u32 0, u16 flags (5 | 2 PID | 8 substream), u16 program, u16 PID,
    u16 stream_id, u16 substream id, u16 0, u32 entry count
    (0x0101: 44 bytes, 4 more bytes at the end).
  entry (24 bytes): i64 time, u32 number, 4 bytes type text, i64 position.

Run from this folder: python3 make-index.py
"""
import struct
import uuid

VIDEO = uuid.UUID("E6EC4B79-3952-4BB5-8BE9-826D48A025C8").bytes_le
AUDIO = uuid.UUID("E6EC4B9B-3952-4BB5-8BE9-826D48A025C8").bytes_le


def file_header_11(name, streams, code):
    text = name.encode("utf-16-le")
    assert len(text) <= 510
    return (struct.pack("<HH", 0x0101, streams) + text.ljust(512, b"\0")
            + code.encode("utf-16-le").ljust(8, b"\0"))


def file_header_10():
    return b"\xAA" * 260 + struct.pack("<H", 0x0100) + b"\xBB\xCC"


def stream_header(kind, entries, program, stream_id, pid=None, substream=0, version=0x0100):
    flags = 0x0005 | (0x0002 if pid is not None else 0) | (0x0008 if substream else 0)
    header = struct.pack("<HH16sIHHHHHHI", version, 0, kind, 0, flags, program, pid or 0,
                         stream_id, substream, 0, entries)
    return header + (b"\xEE" * 4 if version == 0x0101 else b"")


def entries(records):
    return b"".join(struct.pack("<qI4sq", t, n, kind.encode("ascii"), pos) for t, n, kind, pos in records)


# One TS video stream (program 1, PID 0x100) of three pictures, I B B in
# decode order: numbers 2 0 1.
VIDEO3 = [(0, 2, "I", 564), (-800800, 0, "B", 4136), (-400400, 1, "B", 6016)]
NAME = "C:\\Media\\clip \u00e9t\u00e9.ts"


def write(name, data):
    with open(name, "wb") as out:
        out.write(data)


write("video3.inx", file_header_11(NAME, 1, "M2TR") + stream_header(VIDEO, 3, 1, 0xE0, pid=0x100)
      + entries(VIDEO3))
# The same index behind a 1.0 file header, with a long (0x0101) stream header.
write("video3_v10.inx", file_header_10() + stream_header(VIDEO, 3, 1, 0xE0, pid=0x100, version=0x0101)
      + entries(VIDEO3))
# A program stream: MPEG-2 video 0xE0 and AC-3 in private stream 1,
# substream 0x80, both in program 0.
write("ps_video_ac3.inx", file_header_11("clip.vob", 2, "M2PR")
      + stream_header(VIDEO, 6, 0, 0xE0)
      + entries([(0, 0, "I", 0), (400000, 3, "P", 2048), (133333, 1, "B", 4096),
                 (266666, 2, "B", 6144), (533333, 4, "IDR", 8192), (666666, 5, "X", 10240)])
      + stream_header(AUDIO, 2, 0, 0xBD, substream=0x80)
      + entries([(0, 0, "", 1024), (320000, 1, "", 3072)]))
