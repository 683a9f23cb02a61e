#!/usr/bin/env python3
"""Builds the multiplexes ffmpeg cannot write, from the bare elementary
streams beside this script, for the tests of the container demultiplexers.

  handbuilt.py pva OUT        a PVA stream: mpeg2.m2v as video, audio.mp2 as audio
  handbuilt.py psmap OUT      an MPEG-2 program stream with a program stream map
                              (stream_type 0x1B for 0xE0, 0x03 for 0xC0):
                              h264.264 as video, audio.mp2 as audio
  handbuilt.py subpicture OUT mpeg2_ac3_lpcm.vob with three DVD subpicture
                              packets (private stream 1, substream 0x20), each
                              in a pack of its own in front of packs 4, 10, 16

Access units are cut where the source's probe.csv says they begin. Video
time stamps count 25 frames per second from 0.5 s (MPEG-2 video in display
order, from temporal_reference); audio frames are 1152 samples at 48 kHz.
Packets of both streams are interleaved in decoding order.
"""
import sys

VIDEO_START = 45000          # 0.5 s in 90 kHz ticks
FRAME = 3600                 # 25 frames per second
AUDIO_FRAME_BYTES = 384      # audio.mp2: 128 kbit/s, 48 kHz, layer II
AUDIO_FRAME_TICKS = 2160     # 1152 samples at 48 kHz
AUDIO_FRAMES_PER_PACKET = 2
VIDEO_PIECE = 2000           # payload bytes per video packet


def unit_positions(name):
    """Byte offsets where ffprobe's packets (access units) of a bare stream begin."""
    positions = []
    with open(name + ".probe.csv") as probe:
        for line in probe:
            fields = line.strip().split(",")
            if fields[0] == "packet" and fields[10] != "N/A":
                positions.append(int(fields[10]))
    return positions


def units(name):
    data = open(name, "rb").read()
    starts = unit_positions(name) + [len(data)]
    return [data[a:b] for a, b in zip(starts, starts[1:])]


def mpeg2_display_times(pictures):
    """PTS of each coded MPEG-2 picture, from the GOP it is in and its temporal_reference."""
    times, gop_first = [], 0
    for index, unit in enumerate(pictures):
        if unit.find(b"\x00\x00\x01\xb8") >= 0:
            gop_first = index
        picture = unit.find(b"\x00\x00\x01\x00")
        reference = (unit[picture + 4] << 2) | (unit[picture + 5] >> 6)
        times.append(VIDEO_START + FRAME * (gop_first + reference))
    return times


def pts_field(prefix, value):
    return bytes([(prefix << 4) | ((value >> 29) & 0x0E) | 1, (value >> 22) & 0xFF,
                  ((value >> 14) & 0xFE) | 1, (value >> 7) & 0xFF, ((value << 1) & 0xFE) | 1])


def pes(stream_id, payload, pts=None, dts=None):
    fields = b""
    flags = 0
    if pts is not None and dts is not None and dts != pts:
        fields, flags = pts_field(3, pts) + pts_field(1, dts), 0xC0
    elif pts is not None:
        fields, flags = pts_field(2, pts), 0x80
    length = 3 + len(fields) + len(payload)
    return (b"\x00\x00\x01" + bytes([stream_id, length >> 8, length & 0xFF, 0x81, flags, len(fields)])
            + fields + payload)


def audio_packets():
    """(decode time, PES payload, PTS) for every group of audio frames."""
    data = open("audio.mp2", "rb").read()
    step = AUDIO_FRAME_BYTES * AUDIO_FRAMES_PER_PACKET
    for n, offset in enumerate(range(0, len(data), step)):
        pts = VIDEO_START + n * AUDIO_FRAMES_PER_PACKET * AUDIO_FRAME_TICKS
        yield pts, data[offset:offset + step], pts


def interleave(video, audio):
    """Both lists of (decode time, ...) merged by decode time, video first on a tie."""
    tagged = [(t, 0, i, item) for i, (t, *item) in enumerate(video)]
    tagged += [(t, 1, i, item) for i, (t, *item) in enumerate(audio)]
    return [(kind, item) for _, kind, _, item in sorted(tagged)]


def pva_packet(stream_id, counter, payload, pts=None):
    flags = 0x10 if pts is not None else 0
    length = len(payload) + (4 if pts is not None else 0)
    header = b"AV" + bytes([stream_id, counter & 0xFF, 0x55, flags, length >> 8, length & 0xFF])
    if pts is not None:
        header += pts.to_bytes(4, "big")
    return header + payload


def build_pva(out):
    pictures = units("mpeg2.m2v")
    times = mpeg2_display_times(pictures)
    # Decode order: each picture one frame period after the one before.
    video = [(VIDEO_START - FRAME + FRAME * i, unit, pts) for i, (unit, pts) in enumerate(zip(pictures, times))]
    stream = bytearray()
    counters = {1: 0, 2: 0}
    for kind, item in interleave(video, list(audio_packets())):
        payload, pts = item
        if kind == 0:
            for k in range(0, len(payload), VIDEO_PIECE):
                stream += pva_packet(1, counters[1], payload[k:k + VIDEO_PIECE], pts if k == 0 else None)
                counters[1] += 1
        else:
            stream += pva_packet(2, counters[2], pes(0xC0, payload, pts))
            counters[2] += 1
    open(out, "wb").write(stream)


def pack_header(scr, mux_rate=10080):
    return b"\x00\x00\x01\xba" + bytes([
        0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03), (scr >> 20) & 0xFF,
        ((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03), (scr >> 5) & 0xFF,
        ((scr << 3) & 0xF8) | 0x04, 0x01,
        (mux_rate >> 14) & 0xFF, (mux_rate >> 6) & 0xFF, ((mux_rate << 2) & 0xFC) | 0x03, 0xF8])


def system_header(mux_rate=10080):
    entries = bytes([0xE0, 0xE0, 0xE8, 0xC0, 0xC0, 0x20])
    body = bytes([0x80 | (mux_rate >> 15), (mux_rate >> 7) & 0xFF, ((mux_rate << 1) & 0xFE) | 1,
                  0x04 | 0x01, 0xE1, 0xFF]) + entries
    return b"\x00\x00\x01\xbb" + bytes([len(body) >> 8, len(body) & 0xFF]) + body


def stream_map():
    entries = bytes([0x1B, 0xE0, 0x00, 0x00, 0x03, 0xC0, 0x00, 0x00])
    body = bytes([0xE0, 0xFF, 0x00, 0x00, len(entries) >> 8, len(entries) & 0xFF]) + entries
    crc = b"\x00\x00\x00\x00"  # never checked by the demultiplexer
    length = len(body) + len(crc)
    return b"\x00\x00\x01\xbc" + bytes([length >> 8, length & 0xFF]) + body + crc


def build_psmap(out):
    video = [(VIDEO_START + FRAME * i, unit, VIDEO_START + FRAME * i) for i, unit in enumerate(units("h264.264"))]
    stream = bytearray()
    for n, (kind, item) in enumerate(interleave(video, list(audio_packets()))):
        payload, pts = item
        # One pack per access unit, the system header and the map in the
        # first; the clock runs 0.1 s ahead of the time stamps, and on.
        stream += pack_header(max(0, pts - 9000) + n)
        if n == 0:
            stream += system_header() + stream_map()
        stream_id = 0xE0 if kind == 0 else 0xC0
        for k in range(0, len(payload), VIDEO_PIECE):
            stream += pes(stream_id, payload[k:k + VIDEO_PIECE], pts if k == 0 else None)
    stream += b"\x00\x00\x01\xb9"
    open(out, "wb").write(stream)


def subpicture_unit(n):
    """One small display control unit: a 2x2 picture, then start display,
    palette, contrast, area, pixel offsets and the end command."""
    rle = bytes([0x44, 0x44, 0x44, 0x44])
    control_at = 4 + len(rle)
    control = (bytes([0x00, 0x00, (control_at >> 8) & 0xFF, control_at & 0xFF, 0x01, 0x03, 0x01, 0x23,
                      0x04, 0xFF, 0xF0, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x06, 0x00, 0x04, 0x00, 0x06,
                      0xFF]) + bytes([n]))
    size = control_at + len(control)
    return bytes([size >> 8, size & 0xFF, control_at >> 8, control_at & 0xFF]) + rle + control


def build_subpicture(out):
    source = open("mpeg2_ac3_lpcm.vob", "rb").read()
    pack = 2048
    stream = bytearray()
    inserted = 0
    for at in range(0, len(source), pack):
        index = at // pack
        if index in (4, 10, 16) and source[at:at + 4] == b"\x00\x00\x01\xba":
            # The pack header of the pack that follows, then the packet; the
            # presentation time of the first picture, then 0.2 s apart.
            pts = 48600 + 18000 * inserted
            stream += source[at:at + 14] + pes(0xBD, bytes([0x20]) + subpicture_unit(inserted), pts)
            inserted += 1
        stream += source[at:at + pack]
    open(out, "wb").write(stream)


if __name__ == "__main__":
    builders = {"pva": build_pva, "psmap": build_psmap, "subpicture": build_subpicture}
    if len(sys.argv) != 3 or sys.argv[1] not in builders:
        sys.exit(__doc__)
    builders[sys.argv[1]](sys.argv[2])
