// Drives stream detection over arbitrary bytes, two ways chosen by the
// first byte:
//  - even: the input is a program stream. A small container under a parse
//    loop gives each stream id a detector placeholder; after the first pass
//    the placeholders build their streams and are released, and a second
//    pass feeds the built streams' embedded parse loops.
//  - odd: the input is the payload of one PES stream, cut into pieces that
//    the detection set gets with packet-start marks, under an expected kind
//    and stream id taken from the input.
// The input lives in an exact heap copy, so any read past its end is
// reported.

#include "parser/containers/ps/PSPESStream.h"
#include "parser/containers/ps/PSPackHeader.h"
#include "parser/containers/ps/PSPesPacket.h"
#include "parser/framework/BaseDetect.h"
#include "parser/framework/BaseParserSimple.h"
#include "parser/framework/CommonStreamDetector.h"
#include "parser/framework/DetectStreams.h"
#include "parser/framework/ParserProcessor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

// Traps instead of returning an error, so a broken condition stops the run where it is found, even
// in a build that disables assert.
void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The alias below names this class as a template argument, and the class then derives from a base
// that takes the alias, so the name must be declared first.
class FuzzContainer;
using Placeholder = SPL::CommonStreamDetector<FuzzContainer, SPL_PS::PSPESStream>;

// Routes PES packets by stream identifier; new stream ids get placeholders.
class FuzzContainer : public SPL::BaseRelation,
                      public SPL::BaseEventConsumer,
                      public SPL::BaseDetect<Placeholder, SPL_PS::PSPESStream> {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        if (auto* pack = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPackHeader>*>(event)) {
            // The low three bits of byte 13 give the stuffing length after the 14 fixed bytes:
            // 0xFA there makes 14 + 2 = 16 consumed.
            info->consumed = 14 + (pack->GetData()[13] & 7);
            return true;
        }
        auto* pes = dynamic_cast<SPL::BaseEventParser<SPL_PS::PSPesPacket>*>(event);
        if (pes == nullptr) {
            return false;
        }
        const SPL_PS::PSPesPacket& header = *pes->GetHeader();
        SPL::StreamIdentifier id;
        id.Set(0, header.GetStreamId(), header.GetSubstreamId(), 0, 0);
        SPL_PS::PSPESStream* stream = FindStream(id);
        // Payload arrives through OnData without an identifier, so the stream chosen here has to
        // be remembered until the next PES header.
        current_ = stream;
        if (stream == nullptr) {
            // The placeholder isn't entered in streams_, which holds built streams; later packets
            // with this id reach it through the base class lookup in FindStream.
            auto* placeholder = new Placeholder(id, this, ExpectedKindOf(id.streamId));
            AddChild(placeholder);
            AddDetector(placeholder);
            current_ = stream = placeholder;
        }
        return static_cast<SPL::BaseEventConsumer*>(stream)->OnEvent(event, info);
    }
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override {
        // With no current stream the payload is dropped and reported as accepted, so the parse
        // loop goes on.
        return current_ == nullptr || current_->OnData(position, data, size, info, discontinuity);
    }
    // Resets the built streams, not waiting placeholders, and clears current_ so that payload
    // reaches no stream until a PES header selects one again.
    void Reset() override {
        for (auto& entry : streams_) {
            static_cast<SPL::BaseEventConsumer*>(entry.second)->Reset();
        }
        current_ = nullptr;
    }
    void Close() {
        for (auto& entry : streams_) {
            entry.second->Close();
        }
    }
    // Drops the map's pointers to the child before the base class lets go of it. The whole map is
    // walked because nothing here ties a stream to a single key, and erase returns the next valid
    // iterator.
    void RemoveChild(SPL::BaseRelation* child) override {
        for (auto it = streams_.begin(); it != streams_.end();) {
            it = static_cast<SPL::BaseRelation*>(it->second) == child ? streams_.erase(it) : std::next(it);
        }
        SPL::BaseRelation::RemoveChild(child);
    }
    // Built streams are looked up before placeholders, so once AddStream has run for an id, its
    // packets go to the built stream.
    SPL_PS::PSPESStream* FindStream(const SPL::StreamIdentifier& identifier) override {
        const auto found = streams_.find(identifier);
        return found != streams_.end() ? found->second : BaseDetect::FindStream(identifier);
    }
    void AddStream(SPL_PS::PSPESStream* stream) override {
        AddChild(stream);
        streams_[stream->GetStreamId()] = stream;
        current_ = stream;
    }
    // Payload must not be sent to a placeholder that is being released, so current_ is cleared if
    // it still points there.
    void OnDetectorReleased(Placeholder* detector) override {
        Check(detector != nullptr);
        if (current_ == detector) {
            current_ = nullptr;
        }
    }

private:
    // Maps a stream id to the kind its placeholder is told to expect. The two ranges are tested
    // first, so 0xE3 gives MPEG video and 0xC5 MPEG audio, and the switch sees what is left.
    static uint32_t ExpectedKindOf(uint8_t streamId) {
        if (streamId >= 0xE0 && streamId <= 0xEF) {
            return SPL::StreamKind_MPEGVideo;
        }
        if (streamId >= 0xC0 && streamId <= 0xDF) {
            return SPL::StreamKind_MPEGAudio;
        }
        switch (streamId) {
            case 0xBD:
                return SPL::StreamKind_PrivateStream1;
            case 0xBE:
                return SPL::StreamKind_Padding;
            case 0xBF:
                return SPL::StreamKind_PrivateStream2;
            case 0xFD:
                return SPL::StreamKind_VC1;
            case 0xFA:
                return SPL::StreamKind_H264;
            case 0xFB:
                return SPL::StreamKind_AACADTS;
            case 0xFC:
                return SPL::StreamKind_AC3;
            default:
                return SPL::StreamKind_Unknown;
        }
    }

    // Non-owning pointers; AddStream hands the stream itself to AddChild, and RemoveChild has to
    // erase the entry.
    std::map<SPL::StreamIdentifier, SPL_PS::PSPESStream*> streams_;
    SPL_PS::PSPESStream* current_ = nullptr;
};

class StartCodes : public SPL::BaseParserSimple {
public:
    StartCodes() : SPL::BaseParserSimple(1, 34) {}
    // Reads three bytes with no length check, so the caller must have them available.
    bool IsSync(const uint8_t* p) override { return p[0] == 0 && p[1] == 0 && p[2] == 1; }
};

class Headers : public SPL::BaseParserConsumer {
public:
    // Tries the pack header first, then the PES header. The returned event is a member that the
    // next successful parse of the same kind overwrites, so it must be used before then. A
    // negative count is clamped to 0, since the cast would turn -1 into 4294967295.
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override {
        const auto size = static_cast<uint32_t>(std::max(available, 0));
        if (pack.Parse(data, size)) {
            packEvent.Set(position, data, size, false, false);
            return &packEvent;
        }
        if (pes.Parse(data, size, true)) {
            pesEvent.Set(position, data, size, false, false);
            return &pesEvent;
        }
        return nullptr;
    }

    SPL_PS::PSPackHeader pack;
    SPL_PS::PSPesPacket pes;
    // Each event is built on the address of a header above, so what OnHeader parses into pack or
    // pes is what the container reads through the event.
    SPL::BaseEventParser<SPL_PS::PSPackHeader> packEvent{&pack};
    SPL::BaseEventParser<SPL_PS::PSPesPacket> pesEvent{&pes};
};

using Loop = SPL::ParserProcessor<StartCodes, Headers, FuzzContainer>;

// The caller's side of the parse loop.
void Pass(Loop& loop, const uint8_t* data, size_t size, size_t piece) {
    // At the top of the loop, input holds the bytes not yet finished with, position is the offset
    // of its first byte, and position + input.size() equals next. A piece of 0 would never
    // advance; the callers pass at least 33.
    std::vector<uint8_t> input;
    uint64_t position = 0;
    size_t next = 0;
    while (next < size) {
        const size_t take = std::min(piece, size - next);
        input.insert(input.end(), data + next, data + next + take);
        next += take;
        loop.Process(position, input.data(), static_cast<int32_t>(input.size()), false, false);
        const int64_t skip = loop.GetSkipSize();
        Check(skip >= 0);
        // A positive skip reaches beyond the buffer, so everything held is finished with. With 64
        // bytes held at position 0 and a skip of 100, position and next both become 164. Near the
        // end next is clamped to size, which ends the loop.
        if (skip > 0) {
            position += input.size() + static_cast<uint64_t>(skip);
            next += std::min<size_t>(static_cast<size_t>(skip), size - next);
            input.clear();
            continue;
        }
        const int64_t processed = loop.GetProcessedSize();
        // Erasing more than the buffer holds would be undefined, so the count is checked first.
        // What remains is offered again in front of the next piece.
        Check(processed >= 0 && processed <= static_cast<int64_t>(input.size()));
        input.erase(input.begin(), input.begin() + processed);
        position += static_cast<uint64_t>(processed);
    }
    loop.ProcessEndOfInput(position, input.data(), static_cast<int32_t>(input.size()), false, false);
}

void FuzzProgramStream(const uint8_t* data, size_t size) {
    // Byte 1 sets the piece size, from 64 up to 64 + 255 * 97 = 24799.
    const size_t piece = 64 + (size > 1 ? size_t{data[1]} * 97 : 0);
    Loop loop;
    FuzzContainer& container = loop.GetStream();
    Pass(loop, data, size, piece);
    container.DetectAll(false);
    if (container.DetectAll(true)) {
        container.CreateDetectedStreams();
        // Once the streams are built, no placeholder may remain listed and the relay may not still
        // point at one.
        Check(container.GetDetectors().empty());
        Check(container.GetPayloadRelay().GetTarget() == nullptr);
    }
    // The second pass starts again at position 0, so state left from the first must go. Its pieces
    // are smaller, 33 bytes after 64, so headers are cut in other places.
    loop.Reset();
    Pass(loop, data, size, piece / 2 + 1);
    container.Close();
}

void FuzzPayload(const uint8_t* data, size_t size) {
    // Bytes 0 to 5 are parameters and the payload pieces start at 6. An input of exactly six bytes
    // feeds nothing and still runs the final detection.
    if (size < 6) {
        return;
    }
    SPL::StreamIdentifier id;
    const bool pidMode = (data[3] & 1) != 0;
    // The two PID bytes are little-endian and cut to 13 bits: 0x34, 0xF2 gives 0xF234, then
    // 0x1234.
    id.Set(1, data[2], 0, pidMode ? (data[4] | (uint32_t{data[5]} << 8)) & 0x1FFF : 0, pidMode ? 1 : 0);
    SPL::DetectStreams detection(id, data[1] % 28);
    size_t at = 6;
    int pieces = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        // The low six bits choose a length from 1 to 3844 and the top bit marks a packet start, so
        // 0x82 means 123 bytes at a start. The length is cut to what is left, which is 0 when the
        // control byte is the last one.
        const size_t length = std::min<size_t>(size - at, (size_t{control} & 0x3F) * 61 + 1);
        // A heap copy of exactly the piece, so reads past it are caught.
        const std::vector<uint8_t> piece(data + at, data + at + length);
        detection.Feed(piece.data(), static_cast<uint32_t>(piece.size()), (control & 0x80) != 0);
        at += length;
        // Detection also runs between pieces, so later pieces are fed to a set that has already
        // examined part of the data.
        if (++pieces % 8 == 0) {
            detection.Detect(false);
        }
        const SPL::BufferSequential& buffer = detection.GetDetectionBuffer();
        Check(static_cast<uint32_t>(buffer.GetDataSize()) <= buffer.GetCapacity());
        Check(buffer.GetCapacity() <= SPL::DetectStreams::kBufferSize * SPL::DetectStreams::kBufferGrowth);
    }
    detection.Detect(true);
    Check(detection.GetDetectedKind() <= SPL::StreamKind_Unhandled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::vector<uint8_t> copy(data, data + size);
    // The first byte isn't removed. A real program stream begins with 0x00, so it takes the even
    // branch and is parsed unchanged.
    if ((copy[0] & 1) == 0) {
        FuzzProgramStream(copy.data(), copy.size());
    } else {
        FuzzPayload(copy.data(), copy.size());
    }
    return 0;
}
