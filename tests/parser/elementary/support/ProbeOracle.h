#pragma once
// What ffprobe reported for a committed test stream (NAME.probe.csv): its
// audio streams' fields and their packets.

#include <cstdint>
#include <string>
#include <vector>

namespace ProbeOracle {

struct Packet {
    int streamIndex = 0;
    int64_t durationTicks = -1;  // in the stream's time base; -1 when not given
    uint32_t size = 0;
    int64_t pos = -1;
};

struct Stream {
    int index = 0;
    std::string codecName;
    std::string profile;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    int64_t timeBaseNum = 1;
    int64_t timeBaseDen = 1;
    int64_t bitRate = 0;  // 0 when not given
};

struct Probe {
    std::vector<Stream> streams;
    std::vector<Packet> packets;

    const Stream* FindStream(int index) const;
    std::vector<Packet> PacketsOf(int index) const;
    // A packet's duration in 100-ns units (fractional), from its ticks.
    double DurationOf(const Packet& packet) const;
    // One tick of the stream's time base, in 100-ns units.
    double TickOf(int index) const;
};

// Reads tests/data/NAME.probe.csv; fails the current test when unreadable.
Probe Read(const std::string& name);

}  // namespace ProbeOracle
