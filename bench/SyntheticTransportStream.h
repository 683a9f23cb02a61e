#pragma once
// A synthetic MPEG-2 transport stream of about 100 MiB, made once per
// program: MPEG-2 video and MPEG audio in one program (PAT and PMT
// repeated, PCRs in the video PID's adaptation fields, one PES packet per
// picture, several audio frames per PES packet). Shared by the benchmarks
// of transport-stream demultiplexing.

#include "bench/ElementaryMakers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Bench::SyntheticTS {

using Bench::Append;
using Bench::Bytes;
using Bench::Filler;
using Bench::PESHeader;
using Bench::Picture;

constexpr size_t kSourceSize = 100u << 20;
constexpr uint16_t kPMTPID = 0x1000;
constexpr uint16_t kVideoPID = 0x100;
constexpr uint16_t kAudioPID = 0x101;
// 8 Mbit/s of video at 25 pictures a second, 256 kbit/s of audio.
using Bench::kPictureTicks;
constexpr size_t kAudioFrameBytes = 768;  // MPEG-1 layer II, 48 kHz, 256 kbit/s
constexpr uint64_t kAudioFrameTicks = 2160;
constexpr int kAudioFramesPerPES = 4;

// An MPEG-1 layer II frame, 48 kHz, 256 kbit/s, stereo.
inline Bytes AudioFrames(Filler& filler) {
    Bytes es;
    for (int i = 0; i < kAudioFramesPerPES; ++i) {
        Append(es, {0xFF, 0xFD, 0xC4, 0x04});
        filler.Append(es, kAudioFrameBytes - 4);
    }
    return es;
}

inline uint32_t CRC32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline Bytes Section(uint8_t tableId, uint16_t extension, const Bytes& body) {
    const size_t length = 5 + body.size() + 4;
    Bytes s = {tableId,
               static_cast<uint8_t>(0xB0 | length >> 8),
               static_cast<uint8_t>(length),
               static_cast<uint8_t>(extension >> 8),
               static_cast<uint8_t>(extension),
               0xC1,
               0x00,
               0x00};
    s.insert(s.end(), body.begin(), body.end());
    const uint32_t crc = CRC32(s.data(), s.size());
    Append(s, {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
               static_cast<uint8_t>(crc)});
    return s;
}

class Multiplexer {
public:
    explicit Multiplexer(Bytes& out) : out_(out) {}

    void Section(uint16_t pid, const Bytes& section) {
        Bytes payload = {0x00};
        payload.insert(payload.end(), section.begin(), section.end());
        Packets(pid, payload, true, false, 0);
    }

    // A PES packet over as many transport packets as it needs, the last
    // filled up with adaptation-field stuffing; with a PCR in the first.
    void PES(uint16_t pid, const Bytes& pes, bool pcr, uint64_t pcrBase) { Packets(pid, pes, true, pcr, pcrBase); }

private:
    void Packets(uint16_t pid, const Bytes& data, bool unitStart, bool pcr, uint64_t pcrBase) {
        size_t offset = 0;
        bool first = true;
        while (first || offset < data.size()) {
            const size_t rest = data.size() - offset;
            size_t field = first && pcr ? 8 : 0;
            if (rest < 184 - field) field = 184 - rest;
            const size_t n = std::min(rest, 184 - field);
            uint8_t& counter = counters_[pid];
            Append(out_, {0x47, static_cast<uint8_t>((first && unitStart ? 0x40 : 0) | pid >> 8),
                          static_cast<uint8_t>(pid), static_cast<uint8_t>((field ? 0x30 : 0x10) | counter)});
            counter = (counter + 1) & 0x0F;
            if (field > 0) {
                out_.push_back(static_cast<uint8_t>(field - 1));
                if (field > 1) {
                    const bool withPCR = first && pcr && field >= 8;
                    out_.push_back(withPCR ? 0x10 : 0x00);
                    size_t used = 2;
                    if (withPCR) {
                        Append(out_, {static_cast<uint8_t>(pcrBase >> 25), static_cast<uint8_t>(pcrBase >> 17),
                                      static_cast<uint8_t>(pcrBase >> 9), static_cast<uint8_t>(pcrBase >> 1),
                                      static_cast<uint8_t>((pcrBase & 1) << 7 | 0x7E), 0x00});
                        used += 6;
                    }
                    out_.insert(out_.end(), field - used, 0xFF);
                }
            }
            out_.insert(out_.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                        data.begin() + static_cast<std::ptrdiff_t>(offset + n));
            offset += n;
            first = false;
        }
    }

    Bytes& out_;
    uint8_t counters_[0x2000] = {};
};

// A group of twelve with B pictures, closed: display order I B B P B B P B
// B P P P; stored order I P B B P B B P B B P P (each entry its display index).
constexpr uint32_t kStoredOrder[12] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 10, 11};

// Makes the stream in pieces of about a picture until size bytes or more:
// drain takes each piece (and may clear it); without drain all stays in out.
// withBPictures: groups of kStoredOrder (times reordered), else I and P only.
inline void Produce(bool withBPictures, uint64_t size, Bytes& out, const std::function<void(Bytes&)>& drain) {
    uint64_t drained = 0;
    Multiplexer mux(out);
    const Bytes pat = Section(0x00, 1, {0x00, 0x01, static_cast<uint8_t>(0xE0 | kPMTPID >> 8), kPMTPID & 0xFF});
    const Bytes pmt = Section(0x02, 1,
                              {0xE1, 0x00, 0xF0, 0x00,  // PCR PID 0x100, no program descriptors
                               0x02, 0xE1, 0x00, 0xF0, 0x00, 0x03, 0xE1, 0x01, 0xF0, 0x00});
    Filler filler;
    uint64_t videoTime = 90000;
    uint64_t audioTime = 90000;
    for (uint32_t picture = 0; drained + out.size() < size; ++picture) {
        if (picture % 5 == 0) {
            mux.Section(0x0000, pat);
            mux.Section(kPMTPID, pmt);
        }
        const uint64_t dts = videoTime;
        uint64_t pts = dts + kPictureTicks;
        Bytes es;
        if (withBPictures) {
            const uint32_t group = picture - picture % 12;
            const uint32_t display = kStoredOrder[picture % 12];
            const uint8_t type = display == 0 ? 1 : display % 3 == 0 || display > 9 ? 2 : 3;
            pts = 90000 + static_cast<uint64_t>(group + display) * kPictureTicks + kPictureTicks;
            es = Picture(picture, filler, type, static_cast<int>(display));
        } else {
            es = Picture(picture, filler);
        }
        Bytes pes = PESHeader(0xE0, 0, false, pts, &dts);
        pes.insert(pes.end(), es.begin(), es.end());
        mux.PES(kVideoPID, pes, true, videoTime - 9000);
        videoTime += kPictureTicks;
        while (audioTime < videoTime) {
            const Bytes frames = AudioFrames(filler);
            Bytes audio = PESHeader(0xC0, frames.size(), true, audioTime, nullptr);
            audio.insert(audio.end(), frames.begin(), frames.end());
            mux.PES(kAudioPID, audio, false, 0);
            audioTime += kAudioFrameTicks * kAudioFramesPerPES;
        }
        if (drain && out.size() >= (1u << 20)) {
            drained += out.size();
            drain(out);
        }
    }
    if (drain) drain(out);
}

inline Bytes MakeSource(bool withBPictures = false) {
    Bytes out;
    out.reserve(kSourceSize + (1u << 20));
    Produce(withBPictures, kSourceSize, out, nullptr);
    return out;
}

// The stream of size bytes or a little more written to path, a piece at a
// time (a large one never sits in memory whole); false when writing failed.
inline bool WriteSource(const std::string& path, uint64_t size, bool withBPictures = false) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    Bytes out;
    Produce(withBPictures, size, out, [&file](Bytes& piece) {
        file.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        piece.clear();
    });
    file.close();
    return static_cast<bool>(file);
}

inline const Bytes& Source() {
    static const Bytes source = MakeSource();
    return source;
}

}  // namespace Bench::SyntheticTS
