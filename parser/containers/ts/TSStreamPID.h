#pragma once
// The stream of one elementary PID: it turns the PID's transport payloads
// back into PES packets and hands them to an embedded program stream, which
// detects what each PES stream carries, builds its elementary stream and
// delivers the payload.
//
// The program stream is the stream of an in-place parse loop, whose reset
// and close it takes; its block buffer is never filled (the payloads go to
// the program stream directly, split at PES packet starts by the transport
// stream), so the PID stream does not keep one.
//
// A PES header cut by the end of its transport packet is completed from the
// packets that follow; a unit start that begins no PES packet ends the
// current one, and what follows it up to the next unit start is dropped.
//
// TSStreamPIDOver is the same over a program stream derived from
// TSProgramStream, for owners that build their own placeholders and
// streams; TSStreamPID is the library's own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/ts/TSProgramStream.h"
#include "parser/containers/ts/TSStreamPIDBase.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/ParserProcessorInPlace.h"

namespace SPL_TS {

template <typename ProgramStream>
using TSProgramStreamLoop =
    SPL::ParserProcessorInPlace<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, ProgramStream>;

template <typename ProgramStream>
class TSStreamPIDOver : public SPL::BaseRelation, public TSStreamPIDBase, public TSProgramStreamLoop<ProgramStream> {
    using Loop = TSProgramStreamLoop<ProgramStream>;

public:
    // The longest PES header: the fixed part and 255 bytes of header data.
    static constexpr uint32_t kMaxPESHeaderSize = SPL_PS::PSPesPacket::kFixedHeaderSize + 255;

    TSStreamPIDOver(uint16_t pid, uint16_t programNumber, uint8_t streamType, uint32_t streamKind);
    ~TSStreamPIDOver() override = default;

    // Nothing: the PES payloads are all this stream takes, and no class
    // built on it takes more (so the transport stream skips these calls).
    bool OnTSPacket(uint64_t, const uint8_t*, uint32_t, bool) final { return true; }
    bool OnTSPayload(uint64_t, const uint8_t*, uint32_t, bool, bool) final { return true; }
    // The packet's PES header, as an event, to the program stream. A payload
    // that begins no PES packet is dropped (true).
    bool OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                    bool randomAccess) override;
    // The bytes to the program stream's current stream.
    bool OnPESContinue(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) override;
    // The program stream's detection.
    bool DetectAll(bool final) override;
    void CreateDetectedStreams() override;
    // To the program stream; the PID-stream fields keep their values.
    void SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType, uint32_t streamKind) override;
    // The parse loop's reset (the program stream's streams stay) and close.
    void Reset() override;
    void Close() override;

    ProgramStream& GetProgramStream() { return this->stream_; }
    const ProgramStream& GetProgramStream() const { return this->stream_; }

protected:
    // Input bytes taken into the copy of a PES header that the end of a
    // transport payload cut: the first piece, then each further one. They
    // reach the program stream only in the completed copy, so an owner that
    // must pass on the bytes where they lie in the input does it here.
    virtual void OnHeaderPieceHeld(uint64_t /*position*/, const uint8_t* /*data*/, uint32_t /*size*/) {}
    // A cut header is complete: its event, over the copy, goes to the
    // program stream next.
    virtual void OnHeaderCompleted(const SPL_PS::PSPesPacket& /*header*/) {}

private:
    // The header of a PES packet whose first transport payload was too short
    // for it.
    struct PendingHeader {
        std::array<uint8_t, kMaxPESHeaderSize> bytes{};
        uint32_t size = 0;
        uint64_t position = 0;
        bool discontinuity = false;
        bool randomAccess = false;
        bool active = false;
    };

    // The header at data parses whole, or lies cut at the end of size bytes.
    enum class HeaderRead { Parsed, Cut, None };
    HeaderRead ReadHeader(const uint8_t* data, uint32_t size);
    // The program stream's handling of a header event over size bytes.
    bool DeliverPacket(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity, bool randomAccess);
    // Completes a pending header with the continuation's first bytes.
    bool ContinuePendingHeader(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity);
    bool PassOn(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity);

    SPL_PS::PSPesPacket header_;
    SPL_PS::PESHeaderEvent event_;
    PendingHeader pending_;
    // A PES packet is being received.
    bool inPacket_ = false;
};

using TSStreamPID = TSStreamPIDOver<TSProgramStream>;
extern template class TSStreamPIDOver<TSProgramStream>;

}  // namespace SPL_TS

#include "parser/containers/ts/TSStreamPIDOver.inl"
