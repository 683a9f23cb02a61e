#!/usr/bin/env python3
"""Derives copies of a bare MPEG-2 video stream that ffmpeg's encoder cannot
write, for the tests of the video analysers and collectors.

  m2vderive.py cut IN OUT N      from the Nth (0-based) group of pictures on, with
                                 the sequence header just before it
  m2vderive.py fields IN OUT     repeat_first_field and top_field_first patched into
                                 every picture coding extension, in a cycle over
                                 the pictures in decode order: on a progressive
                                 sequence (rff, tff) 00, 10, 11 (one, two, three
                                 frames); on an interlaced one 11, 00, 10, 01 (3:2
                                 pulldown: 3, 2, 3, 2 fields), progressive_frame and
                                 chroma_420_type set where rff is
  m2vderive.py closed IN OUT     closed_gop set in every group of pictures header

Copies print what changed for the NAME.derived.txt note beside the copy. Only
whole bytes are patched: the flags sit at fixed bit positions behind the
start codes, so no bit is shifted.
"""
import re
import sys

START = re.compile(b'\x00\x00\x01([\x00\xb3\xb5\xb8])')


def codes(data):
    for m in START.finditer(data):
        yield m.start(), m.group(1)[0]


def cut(data, n):
    gops = [pos for pos, code in codes(data) if code == 0xB8]
    if n >= len(gops):
        sys.exit("no group %d" % n)
    start = gops[n]
    seqs = [pos for pos, code in codes(data) if code == 0xB3 and pos < start]
    if seqs and not any(code in (0x00, 0xB8) and seqs[-1] < pos < start for pos, code in codes(data)):
        start = seqs[-1]
    return data[start:], "from group %d at offset %d (%d bytes cut)" % (n, start, start)


def progressive_sequence(data):
    for pos, code in codes(data):
        if code == 0xB5 and data[pos + 4] >> 4 == 1:  # sequence extension
            return data[pos + 5] >> 3 & 1
    sys.exit("no sequence extension")


def fields(data):
    out = bytearray(data)
    progressive = progressive_sequence(data)
    cycle = [(0, 0), (1, 0), (1, 1)] if progressive else [(1, 1), (0, 0), (1, 0), (0, 1)]
    count, pictures = 0, []
    for pos, code in codes(data):
        if code != 0xB5 or data[pos + 4] >> 4 != 8:  # picture coding extension
            continue
        rff, tff = cycle[count % len(cycle)]
        b3 = pos + 7  # top_field_first bit 7, repeat_first_field bit 1, chroma_420_type bit 0
        b4 = pos + 8  # progressive_frame bit 7
        out[b3] = out[b3] & ~0x83 & 0xFF | tff << 7 | rff << 1
        if not progressive:
            pf = 1 if rff else data[b4] >> 7
            out[b3] |= pf
            out[b4] = out[b4] & 0x7F | pf << 7
        pictures.append("%d%d" % (rff, tff))
        count += 1
    kind = "progressive" if progressive else "interlaced"
    return bytes(out), "%s sequence, %d pictures, (rff, tff) in decode order: %s" % (
        kind, count, " ".join(pictures))


def closed(data):
    out = bytearray(data)
    n = 0
    for pos, code in codes(data):
        if code == 0xB8:
            out[pos + 7] |= 0x40
            n += 1
    return bytes(out), "closed_gop set in %d groups" % n


def main():
    command, src, dst = sys.argv[1:4]
    data = open(src, 'rb').read()
    if command == "cut":
        out, what = cut(data, int(sys.argv[4]))
    elif command == "fields":
        out, what = fields(data)
    elif command == "closed":
        out, what = closed(data)
    else:
        sys.exit(__doc__)
    open(dst, 'wb').write(out)
    print("%s: %s" % (src, what))


if __name__ == "__main__":
    main()
