#!/usr/bin/env python3
"""Derives damaged or re-packetised copies of a transport stream, and dumps
its PAT and PMTs, for the tests of the transport-stream demultiplexer.

  tsderive.py pad204 IN OUT          each 188-byte packet followed by 16 zero bytes
  tsderive.py strip-psi IN OUT       the packets of the PAT and PMT PIDs removed
  tsderive.py drop IN OUT N          the Nth (0-based) packet of the first video PID removed
  tsderive.py dup IN OUT N           the Nth packet of the first video PID sent twice
  tsderive.py psi IN                 the PAT and PMTs as text (one line per entry)

Copies print a line saying what changed, with packet indices and byte offsets
of the input, for the NAME.derived.txt note beside the copy. Packets of
188, 192 (4-byte prefix) and 204 bytes (16-byte suffix) are read.
"""
import sys

VIDEO_TYPES = {0x01, 0x02, 0x10, 0x1B, 0x24}


def stride_of(data):
    for size, offset in ((188, 0), (192, 4), (204, 0)):
        if len(data) >= 3 * size and all(data[offset + k * size] == 0x47 for k in range(3)):
            return size, offset
    sys.exit("not a transport stream")


def packets(data):
    """(index, offset of the stride, the 188-byte packet) for every packet."""
    size, offset = stride_of(data)
    for index, pos in enumerate(range(0, len(data) - size + 1, size)):
        yield index, pos, data[pos + offset:pos + offset + 188]


def pid_of(pkt):
    return (pkt[1] & 0x1F) << 8 | pkt[2]


def payload_of(pkt):
    control = pkt[3] >> 4 & 3
    start = 4
    if control & 2:
        start = 5 + pkt[4]
    return pkt[start:] if control & 1 and start <= 188 else b""


def sections(data):
    """Yields (pid, section bytes) of the PAT and of every PMT the PAT names."""
    pmt_pids = set()
    pending = {}
    for _, _, pkt in packets(data):
        pid = pid_of(pkt)
        if pid != 0 and pid not in pmt_pids:
            continue
        payload = payload_of(pkt)
        if pkt[1] & 0x40:
            pending[pid] = bytearray(payload[1 + payload[0]:])
        elif pid in pending:
            pending[pid] += payload
        else:
            continue
        buf = pending[pid]
        while len(buf) >= 3 and buf[0] != 0xFF:
            length = 3 + ((buf[1] & 0x0F) << 8 | buf[2])
            if len(buf) < length:
                break
            section = bytes(buf[:length])
            del buf[:length]
            if section[0] == 0x00:
                for k in range(8, length - 4, 4):
                    number = section[k] << 8 | section[k + 1]
                    if number:
                        pmt_pids.add((section[k + 2] & 0x1F) << 8 | section[k + 3])
            yield pid, section
        if len(buf) >= 1 and buf[0] == 0xFF:
            del pending[pid]


def descriptors(loop):
    out, k = [], 0
    while k + 2 <= len(loop):
        tag, length = loop[k], loop[k + 1]
        out.append("%02x:%s" % (tag, loop[k + 2:k + 2 + length].hex()))
        k += 2 + length
    return " ".join(out) if out else "-"


def dump_psi(data):
    seen = set()
    for pid, section in sections(data):
        if section in seen:
            continue
        seen.add(section)
        version = section[5] >> 1 & 0x1F
        if section[0] == 0x00:
            print("pat pid=0 transport_stream_id=%d version=%d" % (section[3] << 8 | section[4], version))
            for k in range(8, len(section) - 4, 4):
                print("  program %d pid=%d" % (section[k] << 8 | section[k + 1],
                                              (section[k + 2] & 0x1F) << 8 | section[k + 3]))
        elif section[0] == 0x02:
            pcr = (section[8] & 0x1F) << 8 | section[9]
            info = (section[10] & 0x0F) << 8 | section[11]
            print("pmt pid=%d program=%d version=%d pcr_pid=%d descriptors=%s" % (
                pid, section[3] << 8 | section[4], version, pcr, descriptors(section[12:12 + info])))
            k = 12 + info
            while k + 5 <= len(section) - 4:
                es_len = (section[k + 3] & 0x0F) << 8 | section[k + 4]
                print("  es stream_type=0x%02x pid=%d descriptors=%s" % (
                    section[k], (section[k + 1] & 0x1F) << 8 | section[k + 2],
                    descriptors(section[k + 5:k + 5 + es_len])))
                k += 5 + es_len


def psi_pids(data):
    pids = {0}
    for pid, section in sections(data):
        if section[0] == 0x02:
            pids.add(pid)
    return pids


def video_pid(data):
    for _, section in sections(data):
        if section[0] != 0x02:
            continue
        k = 12 + ((section[10] & 0x0F) << 8 | section[11])
        while k + 5 <= len(section) - 4:
            if section[k] in VIDEO_TYPES:
                return (section[k + 1] & 0x1F) << 8 | section[k + 2]
            k += 5 + ((section[k + 3] & 0x0F) << 8 | section[k + 4])
    sys.exit("no video PID")


def nth_video_packet(data, n):
    """The Nth packet of the video PID that starts no PES packet, so the damage falls inside one."""
    pid = video_pid(data)
    count = 0
    for index, pos, pkt in packets(data):
        if pid_of(pkt) == pid and not pkt[1] & 0x40:
            if count == n:
                return index, pos, pkt
            count += 1
    sys.exit("too few video packets")


def main():
    command, source = sys.argv[1], sys.argv[2]
    data = open(source, "rb").read()
    if command == "psi":
        dump_psi(data)
        return
    target = sys.argv[3]
    size, _ = stride_of(data)
    out = bytearray()
    if command == "pad204":
        for _, _, pkt in packets(data):
            out += pkt + bytes(16)
        print("each 188-byte packet of %s followed by 16 zero bytes" % source)
    elif command == "strip-psi":
        drop = psi_pids(data)
        removed = 0
        for _, pos, pkt in packets(data):
            if pid_of(pkt) in drop:
                removed += 1
            else:
                out += data[pos:pos + size]
        print("%s without its %d packets of PIDs %s (PAT and PMT)" % (
            source, removed, ",".join(str(p) for p in sorted(drop))))
    elif command in ("drop", "dup"):
        index, pos, pkt = nth_video_packet(data, int(sys.argv[4]))
        # A duplicate repeats the packet with its continuity_counter unchanged.
        copies = 2 if command == "dup" else 0
        out = bytearray(data[:pos]) + data[pos:pos + size] * copies + data[pos + size:]
        what = "removed" if command == "drop" else "sent twice"
        print("%s with packet %d (offset %d, PID %d, continuity_counter %d) %s" % (
            source, index, pos, pid_of(pkt), pkt[3] & 0x0F, what))
    else:
        sys.exit(__doc__)
    open(target, "wb").write(out)


if __name__ == "__main__":
    main()
