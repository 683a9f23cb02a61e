/*
 * Gives three containers one compile-time interface of equal names, so that the dump's templates
 * are written once and bound to a container by their Traits argument. For a notification the dump
 * asks IsHeaderState, then IsPayloadState, and calls ReadHeader in the first case only.
 * HasSubstreams decides whether a placeholder's packets are keyed by the ids in the header, and
 * HeaderSkip is then asked with the finished key. The structs hold no state, and a new container
 * needs every one of these names.
 */
#pragma once
// What dmxdump's container dump needs to know of each container of the
// parser library: its parse loop's types, the state in which it tells of an
// added stream, and how a packet header reads (position, time stamps,
// stream id and substream id) from a state-0 notification of its
// elementary streams.

#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "tools/dmxdump/StreamRecord.h"

#include <cstdint>
#include <optional>

namespace DmxDump {

// The ReadHeader functions fill this by position, so the order of the fields must not change
// without them. An empty time stamp means the packet has none, which differs from a stamp of 0; a
// substreamId of 0 stands for no substream.
struct PacketHeader {
    uint64_t position = 0;
    std::optional<uint64_t> pts;
    std::optional<uint64_t> dts;
    uint8_t streamId = 0;
    uint8_t substreamId = 0;
};

struct ProgramStreamTraits {
    using Container = SPL_PS::PSProgramStream;
    using ES = SPL_PS::PSPESStream;
    using Detector = SPL_PS::PSStreamDetector;
    using Parser = SPL_PS::PSProgramStreamParser;
    using Consumer = SPL_PS::PSProgramStreamParserConsumer;
    // Compared with the container's state when it notifies; on a match the dump starts listening
    // to the container's current stream.
    static constexpr uint32_t kStreamAdded = SPL_PS::ProgramStreamState_StreamAdded;

    static bool IsHeaderState(const ES& stream) { return stream.GetState() == SPL_PS::PESStreamState_Header; }
    static bool IsPayloadState(const ES& stream) { return stream.GetState() == SPL_PS::PESStreamState_Payload; }
    static std::optional<PacketHeader> ReadHeader(const ES& stream) {
        const auto* event = SPL::EventAs<SPL_PS::PESHeaderEvent>(stream.GetEvent());
        // No value means there is no header to read. The dump then drops the payload that follows
        // until a header can be read again.
        if (event == nullptr || event->GetHeader() == nullptr) {
            return std::nullopt;
        }
        const SPL_PS::PSPesPacket& h = *event->GetHeader();
        PacketHeader header{event->GetPosition(), std::nullopt, std::nullopt, h.GetStreamId(), h.GetSubstreamId()};
        // A time stamp is read only if the packet says it has one; otherwise the optional stays
        // empty.
        if (h.HasPTS()) {
            header.pts = h.GetPTS();
        }
        if (h.HasDTS()) {
            header.dts = h.GetDTS();
        }
        return header;
    }
    // Private streams carry several substreams behind one stream id.
    static bool HasSubstreams(uint8_t streamId) { return streamId == 0xBD || streamId == 0xBF; }
    // The key already holds the substream id taken from the header, so the skip can differ between
    // substreams of one stream id.
    static uint32_t HeaderSkip(const SPL::StreamIdentifier& id) { return HeaderSkipOf(id); }
};

// Shares the program stream's parser; the consumer, the container and the event types are its own.
struct SystemStreamTraits {
    using Container = SPL_SS::SSSystemStream;
    using ES = SPL_SS::SSESStream;
    using Detector = SPL_SS::SSStreamDetector;
    using Parser = SPL_PS::PSProgramStreamParser;
    using Consumer = SPL_SS::SSParserConsumer;
    static constexpr uint32_t kStreamAdded = SPL_SS::SystemStreamState_StreamAdded;

    static bool IsHeaderState(const ES& stream) { return stream.GetState() == SPL_SS::ESStreamState_Header; }
    static bool IsPayloadState(const ES& stream) { return stream.GetState() == SPL_SS::ESStreamState_Payload; }
    static std::optional<PacketHeader> ReadHeader(const ES& stream) {
        const auto* event = SPL::EventAs<SPL_SS::SSPacketEvent>(stream.GetEvent());
        if (event == nullptr || event->GetHeader() == nullptr) {
            return std::nullopt;
        }
        const SPL_SS::SSHdrPacket& h = *event->GetHeader();
        // The header gives no substream id, so 0 is set, in step with HasSubstreams being false
        // below.
        PacketHeader header{event->GetPosition(), std::nullopt, std::nullopt, h.GetStreamId(), 0};
        if (h.HasPTS()) {
            header.pts = h.GetPTS();
        }
        if (h.HasDTS()) {
            header.dts = h.GetDTS();
        }
        return header;
    }
    // With false the dump keeps the identifier of the stream itself as the key, even for a
    // placeholder's packets.
    static bool HasSubstreams(uint8_t) { return false; }
    static uint32_t HeaderSkip(const SPL::StreamIdentifier&) { return 0; }
};

struct PVATraits {
    using Container = SPL_PVA::PVAStream;
    using ES = SPL_PVA::PVAEStream;
    using Detector = SPL_PVA::PVAStreamDetector;
    using Parser = SPL_PVA::PVAParser;
    using Consumer = SPL_PVA::PVAParserConsumer;
    static constexpr uint32_t kStreamAdded = SPL_PVA::PVAStreamState_StreamAdded;

    static bool IsHeaderState(const ES& stream) { return stream.GetState() == SPL_PVA::PVAEStreamState_Header; }
    static bool IsPayloadState(const ES& stream) { return stream.GetState() == SPL_PVA::PVAEStreamState_Payload; }
    // A video packet's PTS is in its PVA header, an audio packet's in the
    // PES header its payload begins with.
    static std::optional<PacketHeader> ReadHeader(const ES& stream) {
        const auto* event = SPL::EventAs<SPL_PVA::PVAPacketEvent>(stream.GetEvent());
        if (event == nullptr || event->GetHeader() == nullptr) {
            return std::nullopt;
        }
        const SPL_PVA::PVAHdr& h = *event->GetHeader();
        // The id is narrowed to the 8 bits that PacketHeader holds. No DTS is read for this
        // container, so dts stays empty.
        PacketHeader header{event->GetPosition(), std::nullopt, std::nullopt, static_cast<uint8_t>(h.GetStreamId()), 0};
        if (h.HasPTS()) {
            header.pts = h.GetPTS();
        } else if (stream.GetPTS() != SPL_PVA::PVAEStream::kNoPTS) {
            // Reached only after the test against kNoPTS; without it the marker would be cast and
            // recorded as a real time stamp.
            header.pts = static_cast<uint64_t>(stream.GetPTS());
        }
        return header;
    }
    static bool HasSubstreams(uint8_t) { return false; }
    static uint32_t HeaderSkip(const SPL::StreamIdentifier&) { return 0; }
};

}  // namespace DmxDump
