/*
 * Sends the pieces of a PES header cut across transport packets to the adapter of its stream as
 * they arrive. The first piece picks the adapter, later pieces follow it, and completion warns the
 * adapter about the joined copy. holding_ and pieceTarget_ carry that choice and are cleared at a
 * new packet, at completion and on reset.
 */
#include "filter/adapters/DTSStreamPID.h"

#include "filter/adapters/DPSPESStream.h"

namespace DMX {

namespace {

// Null, or a stream that is not an adapter, gives null.
DPSPESStream* AdapterIn(SPL_PS::PSPESStream* stream) { return dynamic_cast<DPSPESStream*>(stream); }

}  // namespace

DTSStreamPID::DTSStreamPID(DataDispatcher* handler, uint16_t pid, uint16_t programNumber, uint8_t streamType,
                           uint32_t streamKind)
    : TSStreamPIDOver(pid, programNumber, streamType, streamKind), handler_(handler) {
    GetProgramStream().SetHandler(handler);
}

bool DTSStreamPID::OnPESStart(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity,
                              bool randomAccess) {
    // Cleared before the base call, so that a piece reported during it starts a fresh lookup.
    holding_ = false;
    pieceTarget_ = nullptr;
    return TSStreamPIDOver::OnPESStart(position, data, size, discontinuity, randomAccess);
}

void DTSStreamPID::Reset() {
    holding_ = false;
    pieceTarget_ = nullptr;
    TSStreamPIDOver::Reset();
}

DPSPESStream* DTSStreamPID::AdapterOf(const uint8_t* header, uint32_t size) {
    DTSProgramStream& programStream = GetProgramStream();
    // The stream_id is the fourth byte, after the three-byte start code; a first piece of three
    // bytes does not hold it yet.
    if (header == nullptr || size < 4) {
        return AdapterIn(programStream.GetCurrentStream());
    }
    SPL::StreamIdentifier id;
    id.Set(0, header[3], 0, 0, 0);
    programStream.CompleteStreamId(id);
    return AdapterIn(programStream.FindStream(id));
}

void DTSStreamPID::OnHeaderPieceHeld(uint64_t position, const uint8_t* data, uint32_t size) {
    // Only the first piece begins at the start code. In a later one byte 3 is some other header
    // byte, so the lookup must not be repeated.
    if (!holding_) {
        holding_ = true;
        pieceTarget_ = AdapterOf(data, size);
    }
    if (pieceTarget_ != nullptr) {
        pieceTarget_->DeliverHeaderPiece(position, data, size);
    }
}

void DTSStreamPID::OnHeaderCompleted(const SPL_PS::PSPesPacket& header) {
    holding_ = false;
    pieceTarget_ = nullptr;
    SPL::StreamIdentifier id;
    id.Set(0, header.GetStreamId(), header.GetSubstreamId(), 0, 0);
    GetProgramStream().CompleteStreamId(id);
    // Whether or not its pieces found it, the adapter must not send the copy.
    if (DPSPESStream* adapter = AdapterIn(GetProgramStream().FindStream(id))) {
        adapter->ExpectCompletedHeader();
    }
}

}  // namespace DMX
