#pragma once
// The recent packets of one stream as the navigation parser saw them: the
// start positions of its transport packets and its PES packets with their
// time stamps (100 ns), so that a header can be attributed to the packet
// that carries it. Each list keeps at most 200 entries: past that the oldest
// go until 100 remain, so long scans do not grow memory.

#include <cstdint>
#include <cstddef>
#include <deque>

namespace DMX {

class NavParserPacketState {
public:
    static constexpr size_t kMostEntries = 200;
    static constexpr size_t kEntriesAfterTrim = 100;

    struct Packet {
        int64_t position;
        int64_t time;  // the largest 64-bit value: none, or handed out already
    };

    NavParserPacketState() = default;
    NavParserPacketState(const NavParserPacketState&) = delete;
    NavParserPacketState& operator=(const NavParserPacketState&) = delete;
    virtual ~NavParserPacketState() = default;

    virtual void AddTSPacket(int64_t position);
    virtual void AddPESPacket(int64_t position, int64_t time);
    virtual void Clear();

    // The newest transport packet starting at or before position; *start is
    // that start, or position itself when there is none (result false).
    bool FindTSPacket(int64_t position, int64_t* start) const;
    // The newest PES packet starting at or before position: its position, or
    // position itself when there is none.
    int64_t FindPESPacket(int64_t position) const;
    // As FindPESPacket, also giving the packet's time, which is then handed
    // out (none from now on); none without a match.
    int64_t FindPESPacketWithTime(int64_t position, int64_t* time);

    const std::deque<int64_t>& GetTSPackets() const { return tsPackets_; }
    const std::deque<Packet>& GetPESPackets() const { return pesPackets_; }

private:
    std::deque<int64_t> tsPackets_;
    std::deque<Packet> pesPackets_;
};

}  // namespace DMX
