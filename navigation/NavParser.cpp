/*
 * Reads a source piece by piece, runs each piece through a parser loop and turns the state changes
 * of the loop's streams into calls for single headers with their byte positions. Open takes the
 * loop and a copy of the reader, SetPosition picks the place, and repeated ParseNext calls move on
 * from there until one returns something other than S_OK. Bytes the loop has not used stay in the
 * buffer, and carried_ counts them so that the next pass can work out its position. While the loop
 * parses, the streams call OnEvent, which sorts them by class and also starts listening to streams
 * that a container adds.
 */
#include "navigation/NavParser.h"

#include <algorithm>
#include <bit>
#include <new>

#include "navigation/TimeLine.h"
#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPESStreamSL.h"
#include "parser/containers/ps/PSProgramStream.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAEStream.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/pva/PVAStream.h"
#include "parser/containers/ss/SSESStream.h"
#include "parser/containers/ss/SSSystemStream.h"
#include "parser/containers/ts/TSTransportStream.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/avs/AVSEvents.h"
#include "parser/elementary/avs/AVSStream.h"
#include "parser/elementary/h263/H263Events.h"
#include "parser/elementary/h263/H263Stream.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/mpeg4/MPEG4Events.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/ves/VESEvents.h"
#include "parser/elementary/ves/VESStream.h"

namespace DMX {

namespace {

// The stream classes the parser listens to, in the order they are tested.
enum Kind : uint32_t {
    // One bit each, since the casts in KindsOf are tested independently and one object may pass
    // several of them. OnEvent tests the bits one by one for the same reason.
    kProgram = 1u << 0,
    kSystem = 1u << 1,
    kPVA = 1u << 2,
    kPES = 1u << 3,
    kSystemES = 1u << 4,
    kPVAES = 1u << 5,
    kTransport = 1u << 6,
    kVES = 1u << 7,
    kH264 = 1u << 8,
    kMPEG4 = 1u << 9,
    kH263 = 1u << 10,
    kAVS = 1u << 11,
    kVC1 = 1u << 12,
    kAES = 1u << 13,
    kAC3 = 1u << 14,
    kAAC = 1u << 15,
};

// Sources remembered before the list starts over.
constexpr size_t kMostSources = 64;

// The state's event as Hdr's event with its header, or null.
template <typename Hdr, typename Stream>
const SPL::BaseEventParser<Hdr>* EventOf(const Stream* stream) {
    // Callers check the stream's state first, but the event may still be missing, of another type
    // or without a header. Each of these gives null, and the callback is then skipped.
    const auto* event = SPL::EventAs<SPL::BaseEventParser<Hdr>>(stream->GetEvent());
    return event != nullptr && event->GetHeader() != nullptr ? event : nullptr;
}

int64_t PositionOf(const SPL::BaseEvent& event) { return static_cast<int64_t>(event.GetPosition()); }

}  // namespace

// The buffer starts at size 0; the first ParseNext sees a capacity other than kBufferSize and
// allocates it.
NavParser::NavParser() : buffer_(0) {}

NavParser::~NavParser() { Close(); }

// Owns loop from the call on, even when it fails: owned deletes it if the reader cannot be
// allocated. The loop must not be the one already held, because Close deletes that one first.
HRESULT NavParser::Open(const InputStreamReader& source, SPL::ParserProcessorBase* loop) {
    Close();
    std::unique_ptr<SPL::ParserProcessorBase> owned(loop);
    std::unique_ptr<InputStreamReader> reader(new (std::nothrow) InputStreamReader(source));
    if (reader == nullptr) return E_OUTOFMEMORY;
    // Both members are set only after the last step that can fail, so loop_ and reader_ are either
    // both present or both null.
    loop_ = std::move(owned);
    reader_ = std::move(reader);
    carried_ = 0;
    readSize_ = kReadSize;
    caching_ = false;
    // Kept pieces are found by byte position alone, so those of the previous source would be
    // served as data of this one.
    cache_.Clear();
    discontinuity_ = false;
    ended_ = false;
    buffer_.Clear();
    return S_OK;
}

void NavParser::Close() {
    loop_.reset();
    reader_.reset();
    cache_.Clear();
    carried_ = 0;
    // The entries hold bare stream addresses. Once the loop is gone, a stream of the next loop may
    // be created at one of them.
    sources_.clear();
    NavParserSubscriber::Clear();
}

// Switching off gives the memory back but keeps the loop and the reader. The kept bytes are lost
// with it, so carried_ must become 0; the next ParseNext allocates the buffer again.
void NavParser::SetBuffered(bool buffered) {
    if (buffered) {
        buffer_.Allocate(kBufferSize);
        return;
    }
    buffer_.Allocate(0);
    carried_ = 0;
    if (loop_ != nullptr) loop_->Close();
}

void NavParser::SetReadCache(bool on) {
    caching_ = on;
    // Switching off also frees what was kept, so a later switch on starts with an empty cache.
    if (!on) cache_.Clear();
}

void NavParser::SetReadSize(uint32_t size) { readSize_ = std::clamp(size, kSmallestRead, kReadSize); }

// Where the next read starts, not how far the loop has parsed: the carried_ bytes still in the
// buffer lie before this position.
int64_t NavParser::GetPosition() const { return reader_ != nullptr ? reader_->GetPosition() : TimeLine::kNone; }

// Drops everything tied to the old place. Kept bytes would otherwise be joined to data from
// elsewhere, and ended_ left set would suppress the final flush of the next pass. The read cache
// stays, as its pieces are looked up by position. Without an open source it still returns S_OK.
HRESULT NavParser::SetPosition(int64_t position) {
    if (loop_ != nullptr) loop_->Reset();
    carried_ = 0;
    discontinuity_ = false;
    ended_ = false;
    if (reader_ != nullptr) reader_->SetPosition(position);
    buffer_.Clear();
    NavParserSubscriber::Reset();
    return S_OK;
}

void NavParser::EndEmbeddedLoops() {
    // A container's streams parse their payload in loops of their own, which
    // keep a header's worth of bytes back for the next piece: only their
    // close parses those, so without it the last frames of every carried
    // stream (an MPEG-4 stream's last VOPs) are never reported. The next
    // pass's SetPosition resets them.
    loop_->Close();
}

// ended_ makes the flush happen once: further calls only return S_FALSE until SetPosition clears
// it. Needs loop_ and reader_, which ParseNext has checked.
HRESULT NavParser::EndOfData() {
    // The bytes kept back for a next read are the source's last: parsed once
    // to their end, or its last packet or frame is lost.
    if (!ended_ && carried_ > 0 && buffer_.GetDataSize() > 0) {
        // The kept bytes end where the reader stands: with the reader at 1000 and 30 bytes kept,
        // they start at 970. After a skip nothing is carried, so this branch is not entered with a
        // reader that has jumped ahead.
        const int64_t position = reader_->GetPosition() - buffer_.GetDataSize();
        loop_->ProcessEndOfInput(static_cast<uint64_t>(std::max<int64_t>(position, 0)), buffer_.GetReadPtr(),
                                 buffer_.GetDataSize(), discontinuity_, false);
        discontinuity_ = false;
    }
    // Comes after the loop's own last parse, which may still hand payload to the embedded loops.
    if (!ended_) EndEmbeddedLoops();
    ended_ = true;
    buffer_.Clear();
    carried_ = 0;
    return S_FALSE;
}

// One read and one parse. S_OK means go on; S_FALSE means the end; a failed read is returned
// before anything is parsed, with the kept bytes still in place.
HRESULT NavParser::ParseNext() {
    if (loop_ == nullptr || reader_ == nullptr) return E_FAIL;
    if (buffer_.GetCapacity() != kBufferSize) {
        if (!buffer_.Allocate(kBufferSize)) return E_OUTOFMEMORY;
        // A newly allocated buffer holds none of the bytes carried_ counted.
        carried_ = 0;
    }
    // After a skip past the end the remaining length is negative: that is
    // the end of the data, not a huge read.
    const int64_t remaining = reader_->GetAvailableLength() - reader_->GetPosition();
    if (remaining <= 0) return EndOfData();
    uint32_t count = 0;
    // The minimum with readSize_ is taken in 64 bits, so the narrowing cast cannot cut off a large
    // remaining length.
    const HRESULT read = Read(static_cast<uint32_t>(std::min<int64_t>(remaining, readSize_)), &count);
    if (FAILED(read)) return read;
    // A read that brings nothing counts as the end, even if the available length promised more.
    if (count == 0) return EndOfData();

    // Covers the carried bytes as well as the new ones, so the loop sees them as one continuous
    // piece.
    const int32_t unread = buffer_.GetDataSize();
    // The source position of the oldest byte in the buffer. Example: the first read takes 0 to
    // 1000 and the loop uses 900, leaving 100. The next read of 1000 puts the reader at 2000, and
    // 2000 - 1000 - 100 = 900, where the loop left off.
    const int64_t position = reader_->GetPosition() - count - carried_;
    const auto at = static_cast<uint64_t>(std::max<int64_t>(position, 0));
    // Failures have already returned, so any other result than S_OK is a success that marks the
    // source's last bytes.
    const bool last = read != S_OK;
    if (last) {
        loop_->ProcessEndOfInput(at, buffer_.GetReadPtr(), unread, discontinuity_, false);
    } else {
        loop_->Process(at, buffer_.GetReadPtr(), unread, discontinuity_, false);
    }
    // The loop is told of a break once, with the first piece after it.
    discontinuity_ = false;
    if (last) {
        EndEmbeddedLoops();
        ended_ = true;
        buffer_.Clear();
        carried_ = 0;
        // Returns the read's own result, so the caller learns of the end in the same call that
        // parsed the last bytes.
        return read;
    }

    // The loop can ask to pass over bytes beyond those it was given. The rest of the buffer is
    // dropped and the skip counts from the reader: at 5000 with a skip of 2000, the next read
    // starts at 7000. With nothing carried, the next position comes out as 7000 too.
    const int64_t skip = loop_->GetSkipSize();
    if (skip > 0) {
        buffer_.MoveRead(buffer_.GetDataSize());
        reader_->SetPosition(reader_->GetPosition() + skip);
    } else {
        // The count is held between 0 and what the loop was given, so the read pointer stays
        // inside the buffer's data.
        buffer_.MoveRead(static_cast<int32_t>(std::clamp<int64_t>(loop_->GetProcessedSize(), 0, unread)));
    }
    // Bytes are moved to the front only when room runs short, which spares a copy on most small
    // reads.
    if (buffer_.GetFreeSize() < static_cast<int32_t>(kMinimumFree)) {
        buffer_.Compact();
        if (buffer_.GetFreeSize() < static_cast<int32_t>(kMinimumFree)) {
            // The loop holds on to more than it can use: the oldest bytes go,
            // and the loop is told its input no longer continues.
            buffer_.MoveRead(static_cast<int32_t>(kReadSize));
            buffer_.Compact();
            discontinuity_ = true;
        }
    }
    // Counted after any dropping above, so the next pass's position belongs to the oldest byte
    // still held.
    carried_ = static_cast<uint32_t>(std::max(buffer_.GetDataSize(), 0));
    return read;
}

// Reads through the cache when it is on. It keeps to the plain read's terms: bytes are appended to
// the buffer, the reader moves past them and count tells how many came.
HRESULT NavParser::Read(uint32_t length, uint32_t* count) {
    if (!caching_) return reader_->Read(buffer_, length, count);
    *count = 0;
    const int32_t free = buffer_.GetFreeSize();
    // Cached bytes are copied straight into the buffer, so the length must be cut to the free
    // space here.
    length = std::min<uint32_t>(length, free > 0 ? static_cast<uint32_t>(free) : 0U);
    // With no room or nothing asked for, the reader itself decides what an empty read returns.
    if (length == 0) return reader_->Read(buffer_, length, count);
    const int64_t start = reader_->GetPosition();
    // Both kinds of copying append behind this pointer, so target + done must stay the buffer's
    // write position throughout the loop.
    uint8_t* const target = buffer_.GetWritePtr();
    uint32_t done = 0;
    HRESULT hr = S_OK;
    // Kept bytes from memory, the rest from the source up to the next kept
    // piece.
    while (done < length && hr == S_OK) {
        const int64_t position = start + done;
        // Example: 500 bytes wanted at 1000 with 1200 to 1300 kept. Nothing is kept at 1000, so
        // 200 bytes are read up to 1200, 100 come from memory, and the last 200 are read from
        // 1300.
        const uint32_t copied = cache_.Copy(position, target + done, length - done);
        if (copied > 0) {
            buffer_.MoveWrite(static_cast<int32_t>(copied));
            done += copied;
            // The reader did not deliver these bytes, so it is moved over them by hand; otherwise
            // it would read them again and ParseNext would compute a wrong position.
            reader_->SetPosition(start + done);
            continue;
        }
        const int64_t next = cache_.NextStart(position, position + (length - done));
        uint32_t got = 0;
        hr = reader_->Read(buffer_, static_cast<uint32_t>(next - position), &got);
        if (FAILED(hr)) {
            // As a failed read: nothing counted or moved.
            buffer_.Remove(target, static_cast<int32_t>(done));
            reader_->SetPosition(start);
            return hr;
        }
        // Only whole reads are kept: at the end a source may still grow.
        if (hr == S_OK) cache_.Keep(position, target + done, got);
        done += got;
    }
    *count = done;
    // The result of the last source read, so S_FALSE can come with bytes that ParseNext then
    // parses as the last. If memory supplied everything, it is S_OK even at the end, and the next
    // ParseNext finds nothing remaining.
    return hr;
}

// Streams report often, so the row of casts is run once per stream and its result remembered.
// source must not be null, as typeid on it would throw.
uint32_t NavParser::KindsOf(SPL::StreamStateHelper* source) {
    const std::type_info* type = &typeid(*source);
    for (const Source& known : sources_) {
        // The type is compared too, because a deleted stream's address may be reused by one of
        // another class. If the class is the same, the old bits are still right.
        if (known.helper == source && known.type == type) return known.kinds;
    }
    uint32_t kinds = 0;
    if (dynamic_cast<SPL_PS::PSProgramStream*>(source) != nullptr) kinds |= kProgram;
    if (dynamic_cast<SPL_SS::SSSystemStream*>(source) != nullptr) kinds |= kSystem;
    if (dynamic_cast<SPL_PVA::PVAStream*>(source) != nullptr) kinds |= kPVA;
    if (dynamic_cast<SPL_PS::PSPESStream*>(source) != nullptr) kinds |= kPES;
    if (dynamic_cast<SPL_SS::SSESStream*>(source) != nullptr) kinds |= kSystemES;
    if (dynamic_cast<SPL_PVA::PVAEStream*>(source) != nullptr) kinds |= kPVAES;
    if (dynamic_cast<SPL_TS::TSTransportStream*>(source) != nullptr) kinds |= kTransport;
    if (dynamic_cast<SPL_VES::VESStream*>(source) != nullptr) kinds |= kVES;
    if (dynamic_cast<SPL_H264::H264Stream*>(source) != nullptr) kinds |= kH264;
    if (dynamic_cast<SPL_MPEG4::MPEG4Stream*>(source) != nullptr) kinds |= kMPEG4;
    if (dynamic_cast<SPL_H263::H263Stream*>(source) != nullptr) kinds |= kH263;
    if (dynamic_cast<SPL_AVS::AVSStream*>(source) != nullptr) kinds |= kAVS;
    if (dynamic_cast<SPL_VC1::VC1Stream*>(source) != nullptr) kinds |= kVC1;
    if (dynamic_cast<SPL_AES::AESStream*>(source) != nullptr) kinds |= kAES;
    if (dynamic_cast<SPL_AC3::AC3Stream*>(source) != nullptr) kinds |= kAC3;
    if (dynamic_cast<SPL_AAC::AACStream*>(source) != nullptr) kinds |= kAAC;
    // Bounds the list: with 64 entries, the next new stream empties it and becomes its first
    // entry. Forgotten streams are just classified again.
    if (sources_.size() >= kMostSources) sources_.clear();
    try {
        sources_.push_back(Source{source, type, kinds});
    } catch (const std::bad_alloc&) {
        // Asked again next time.
    }
    return kinds;
}

// Listens at two levels: the carried stream reports its packet headers, the elementary stream
// inside it the frame and picture headers. Without an elementary stream only the first level is
// heard.
void NavParser::OnStreamAdded(SPL::BaseStream* stream) {
    if (stream == nullptr) return;
    if (auto* helper = dynamic_cast<SPL::StreamStateHelper*>(stream)) helper->AddListener(this);
    SPL::BaseStream* elementary = stream->GetElementaryStream();
    if (elementary == nullptr) return;
    if (auto* helper = dynamic_cast<SPL::StreamStateHelper*>(elementary)) helper->AddListener(this);
}

// The event brings only the stream; which header was parsed is read from its state and current
// event. Casts under a set bit cannot give null, because the same cast set that bit.
void NavParser::OnEvent(SPL::StreamStateHelper* source) {
    if (source == nullptr) return;
    const uint32_t kinds = KindsOf(source);
    if (kinds == 0) return;

    if (kinds & kProgram) {
        auto* s = dynamic_cast<SPL_PS::PSProgramStream*>(source);
        if (s->GetState() == SPL_PS::ProgramStreamState_StreamAdded) {
            // From here on the added stream's own state changes arrive in OnEvent as well.
            OnStreamAdded(s->GetCurrentStream());
        } else if (s->GetState() == SPL_PS::ProgramStreamState_PackHeader) {
            if (const auto* e = EventOf<SPL_PS::PSPackHeader>(s)) OnPackHeader(PositionOf(*e), e->GetHeader(), s->GetPID());
        }
    }
    if (kinds & kSystem) {
        auto* s = dynamic_cast<SPL_SS::SSSystemStream*>(source);
        if (s->GetState() == SPL_SS::SystemStreamState_StreamAdded) OnStreamAdded(s->GetCurrentStream());
    }
    if (kinds & kPVA) {
        auto* s = dynamic_cast<SPL_PVA::PVAStream*>(source);
        if (s->GetState() == SPL_PVA::PVAStreamState_StreamAdded) OnStreamAdded(s->GetCurrentStream());
    }
    if (kinds & kPES) {
        auto* s = dynamic_cast<SPL_PS::PSPESStream*>(source);
        if (s->GetState() == SPL_PS::PESStreamState_Header) {
            if (const auto* e = EventOf<SPL_PS::PSPesPacket>(s)) {
                int64_t time = TimeLine::kNone;
                // An SL stream's composition time takes precedence, even if the packet has a PTS.
                // A packet with neither is still reported, with kNone as its time.
                if (const auto* sl = dynamic_cast<SPL_PS::PSPESStreamSL*>(s)) {
                    time = sl->GetCompositionTime();
                } else if (e->GetHeader()->HasPTS()) {
                    time = ToTime(e->GetHeader()->GetPTS());
                }
                OnPacket(PositionOf(*e), e->GetHeader(), s->GetStreamId(), time);
            }
        }
    }
    if (kinds & kSystemES) {
        auto* s = dynamic_cast<SPL_SS::SSESStream*>(source);
        if (s->GetState() == SPL_SS::ESStreamState_Header) {
            if (const auto* e = EventOf<SPL_SS::SSHdrPacket>(s)) OnSSPacket(PositionOf(*e), e->GetHeader(), s->GetStreamId());
        }
    }
    if (kinds & kPVAES) {
        auto* s = dynamic_cast<SPL_PVA::PVAEStream*>(source);
        if (s->GetState() == SPL_PVA::PVAEStreamState_Header) {
            if (const auto* e = EventOf<SPL_PVA::PVAHdr>(s)) {
                // The PTS is handed on as the stream gives it, not passed through ToTime as for
                // PES packets.
                OnPVAPacket(PositionOf(*e), e->GetHeader(), s->GetPTS(), s->GetStreamId());
            }
        }
    }
    if (kinds & kTransport) {
        auto* s = dynamic_cast<SPL_TS::TSTransportStream*>(source);
        if (s->GetState() == SPL_TS::TransportStreamState_Packet) {
            if (const auto* e = EventOf<SPL_TS::TSPacketHdr>(s)) {
                // The event is at the sync byte; a 192-byte packet starts
                // with its 4-byte prefix.
                const int64_t prefix = e->GetHeader()->GetPacketSize() == 192 ? 4 : 0;
                // With 192-byte packets, a sync byte at 196 gives the packet start 192; other
                // sizes are reported at the sync byte itself.
                OnTSPacket(PositionOf(*e) - prefix, e->GetHeader());
            }
        }
    }
    if (kinds & kVES) {
        auto* s = dynamic_cast<SPL_VES::VESStream*>(source);
        const SPL::StreamIdentifier& id = s->GetStreamId();
        switch (s->GetState()) {
        case SPL_VES::VESStateSeqHdr:
            if (const auto* e = EventOf<SPL_VES::VESSeqHdr>(s)) OnVESSeqHdr(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_VES::VESStateSeqExt:
            if (const auto* e = EventOf<SPL_VES::VESSeqExt>(s)) OnVESSeqExt(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_VES::VESStateGop:
            if (const auto* e = EventOf<SPL_VES::VESGop>(s)) OnVESGop(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_VES::VESStatePictureHdr:
            if (const auto* e = EventOf<SPL_VES::VESPictureHdr>(s)) OnVESPictureHdr(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_VES::VESStatePictureCodingExt:
            if (const auto* e = EventOf<SPL_VES::VESPictureCodingExt>(s)) {
                OnVESPictureCodingExt(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        default: break;
        }
    }
    // Parameter sets are reported along with the slices, since an H.264 slice header can only be
    // interpreted with the sets it refers to.
    if (kinds & kH264) {
        auto* s = dynamic_cast<SPL_H264::H264Stream*>(source);
        const SPL::StreamIdentifier& id = s->GetStreamId();
        switch (s->GetState()) {
        case SPL_H264::H264State_SeqParSet:
            if (const auto* e = EventOf<SPL_H264::H264HdrSeqParSet>(s)) OnH264SeqParSet(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_H264::H264State_PictParSet:
            if (const auto* e = EventOf<SPL_H264::H264HdrPictParSet>(s)) {
                OnH264PictParSet(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        case SPL_H264::H264State_SEI:
            if (const auto* e = EventOf<SPL_H264::H264HdrSEI>(s)) OnH264SEI(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_H264::H264State_Slice:
            if (const auto* e = EventOf<SPL_H264::H264HdrSlice>(s)) OnH264Slice(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_H264::H264State_AccessUD:
            if (const auto* e = EventOf<SPL_H264::H264HdrAccessUD>(s)) OnH264AccessUD(PositionOf(*e), e->GetHeader(), id);
            break;
        default: break;
        }
    }
    // The layer header matters to the planes after it: an MPEG-4 plane counts its time in units
    // that the layer defines.
    if (kinds & kMPEG4) {
        auto* s = dynamic_cast<SPL_MPEG4::MPEG4Stream*>(source);
        const SPL::StreamIdentifier& id = s->GetStreamId();
        switch (s->GetState()) {
        case SPL_MPEG4::MPEG4StateVisObjSeqStart:
            if (const auto* e = EventOf<SPL_MPEG4::MPEG4HdrVisObjSeqStart>(s)) {
                OnMPEG4VisObjSeqStart(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        case SPL_MPEG4::MPEG4StateVidObjLayer:
            if (const auto* e = EventOf<SPL_MPEG4::MPEG4HdrVidObjLayer>(s)) {
                OnMPEG4VidObjLayer(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        case SPL_MPEG4::MPEG4StateVidObjPlane:
            if (const auto* e = EventOf<SPL_MPEG4::MPEG4HdrVidObjPlane>(s)) {
                OnMPEG4VidObjPlane(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        default: break;
        }
    }
    // H.263 has no separate sequence header; picture size and timing come with each picture, so
    // one state is enough.
    if (kinds & kH263) {
        auto* s = dynamic_cast<SPL_H263::H263Stream*>(source);
        if (s->GetState() == SPL_H263::H263StatePicture) {
            if (const auto* e = EventOf<SPL_H263::H263HdrPicture>(s)) OnH263Picture(PositionOf(*e), e->GetHeader(), s->GetStreamId());
        }
    }
    if (kinds & kAVS) {
        auto* s = dynamic_cast<SPL_AVS::AVSStream*>(source);
        if (s->GetState() == SPL_AVS::AVSStateSlice) {
            if (const auto* e = EventOf<SPL_AVS::AVSHdrSlice>(s)) OnAVSSlice(PositionOf(*e), e->GetHeader(), s->GetStreamId());
        }
    }
    // An entry point is where decoding of a VC-1 stream can begin, so it is reported apart from
    // the pictures.
    if (kinds & kVC1) {
        auto* s = dynamic_cast<SPL_VC1::VC1Stream*>(source);
        const SPL::StreamIdentifier& id = s->GetStreamId();
        switch (s->GetState()) {
        case SPL_VC1::VC1StateEntryPoint:
            if (const auto* e = EventOf<SPL_VC1::VC1HdrEntryPoint>(s)) OnVC1EntryPoint(PositionOf(*e), e->GetHeader(), id);
            break;
        case SPL_VC1::VC1StatePictureLayer:
            if (const auto* e = EventOf<SPL_VC1::VC1HdrPictureLayer>(s)) {
                OnVC1PictureLayer(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        case SPL_VC1::VC1StateSequenceLayer:
            if (const auto* e = EventOf<SPL_VC1::VC1HdrSequenceLayer>(s)) {
                OnVC1SequenceLayer(PositionOf(*e), e->GetHeader(), id);
            }
            break;
        default: break;
        }
    }
    if (kinds & kAES) {
        auto* s = dynamic_cast<SPL_AES::AESStream*>(source);
        if (s->GetState() == SPL_AES::AESStreamState_FrameHeader) {
            if (const auto* e = EventOf<SPL_AES::AESHdr>(s)) OnAESHdr(PositionOf(*e), e->GetHeader(), s->GetStreamId());
        }
    }
    if (kinds & kAC3) {
        auto* s = dynamic_cast<SPL_AC3::AC3Stream*>(source);
        if (s->GetState() == SPL_AC3::AC3StreamState_SyncFrame) {
            if (const auto* e = EventOf<SPL_AC3::AC3Hdr>(s)) OnAC3Hdr(PositionOf(*e), e->GetHeader(), s->GetStreamId());
        }
    }
    // Only ADTS frames lead to a callback; an AAC stream in any other state is passed over.
    if (kinds & kAAC) {
        auto* s = dynamic_cast<SPL_AAC::AACStream*>(source);
        if (s->GetState() == SPL_AAC::AACStreamState_ADTSFrame) {
            if (const auto* e = EventOf<SPL_AAC::AACHdr>(s)) OnAACHdr(PositionOf(*e), e->GetHeader(), s->GetStreamId());
        }
    }
}

}  // namespace DMX
