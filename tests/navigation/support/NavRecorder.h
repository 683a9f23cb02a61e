/*
 * Stores a navigation parser's reports in the order they arrive, so a test can compare them with
 * an expected list afterwards. The picture, slice and audio header callbacks end in Add, which
 * appends a Unit, while PES headers become Packets, and TS packets and resets are merely counted.
 * Reports without a time are kept as well, with DMX::TimeLine::kNone in the time field.
 */
#pragma once
// A navigation subscriber that keeps what it is told of its stream: the PES
// packets with their times, the timed headers (access units) with their
// packet positions and times, and the resets.

#include <cstdint>
#include <vector>

#include "navigation/NavParserNotify.h"
#include "navigation/TimeLine.h"
#include "parser/elementary/h264/H264HdrSlice.h"

namespace NavTest {

class Recorder : public DMX::NavParserNotify {
public:
    // The defaulted comparison lets whole vectors of these be compared in one expectation.
    struct Packet {
        int64_t position;
        int64_t time;
        bool operator==(const Packet&) const = default;
    };
    struct Unit {
        int64_t position;
        int64_t packetPosition;
        int64_t time;
        bool operator==(const Unit&) const = default;
    };

    explicit Recorder(const SPL::StreamIdentifier& id) : DMX::NavParserNotify(id) {}

    void OnPESHeader(int64_t position, int64_t time) override { packets.push_back({position, time}); }
    // Only the number of packets is kept; the position and header are dropped.
    void OnTSPacket(int64_t, const SPL_TS::TSPacketHdr*) override { ++tsPackets; }

    void OnVESPictureHdr(int64_t p, int64_t pp, const SPL_VES::VESPictureHdr*, int64_t t) override { Add(p, pp, t); }
    void OnH264Slice(int64_t p, int64_t pp, const SPL_H264::H264HdrSlice* h, int64_t t) override {
        // One frame per first slice of a picture.
        if (h->first_mb_in_slice == 0) Add(p, pp, t);
        if (t != DMX::TimeLine::kNone) ++timedSlices;
    }
    void OnMPEG4VidObjPlane(int64_t p, int64_t pp, const SPL_MPEG4::MPEG4HdrVidObjPlane*, int64_t t) override {
        Add(p, pp, t);
    }
    void OnH263Picture(int64_t p, int64_t pp, const SPL_H263::H263HdrPicture*, int64_t t) override { Add(p, pp, t); }
    void OnAVSSlice(int64_t p, int64_t pp, const SPL_AVS::AVSHdrSlice*, int64_t t) override { Add(p, pp, t); }
    void OnVC1PictureLayer(int64_t p, int64_t pp, const SPL_VC1::VC1HdrPictureLayer*, int64_t t) override {
        Add(p, pp, t);
    }
    void OnAESHdr(int64_t p, int64_t pp, const SPL_AES::AESHdr*, int64_t t) override { Add(p, pp, t); }
    void OnAC3Hdr(int64_t p, int64_t pp, const SPL_AC3::AC3Hdr*, int64_t t) override { Add(p, pp, t); }
    void OnAACHdr(int64_t p, int64_t pp, const SPL_AAC::AACHdr*, int64_t t) override { Add(p, pp, t); }
    // Leaves the recorded lists alone, so reports from before and after a reset stay together
    // until Clear.
    void Reset() override { ++resets; }

    // Timed packets only.
    std::vector<Packet> TimedPackets() const {
        std::vector<Packet> timed;
        for (const Packet& p : packets) {
            if (p.time != DMX::TimeLine::kNone) timed.push_back(p);
        }
        return timed;
    }
    // Does not touch resets, which counts over the recorder's whole life.
    void Clear() {
        packets.clear();
        units.clear();
        tsPackets = 0;
        timedSlices = 0;
    }

    std::vector<Packet> packets;
    std::vector<Unit> units;
    int tsPackets = 0;
    int timedSlices = 0;
    int resets = 0;

private:
    void Add(int64_t p, int64_t pp, int64_t t) { units.push_back({p, pp, t}); }
};

}  // namespace NavTest
