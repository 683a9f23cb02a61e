/*
 * Records the PES packets of a transport stream by running the source through one parser loop up
 * to three times. Run first feeds it for detection alone, again without PSI if that finds nothing,
 * then builds the detected streams and feeds it from the start with recording_ set. Taps bring the
 * streams' events to OnStreamEvent, where a header picks the record for its PID and the payload
 * after it goes to that record. Collect finishes the records and asks for each stream's kind, for
 * which the loop's streams must still exist.
 */
#include "tools/dmxdump/TransportStreamDump.h"

#include <algorithm>

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/containers/ts/TSStreamPIDSL.h"
#include "parser/framework/StreamKind.h"
#include "tools/dmxdump/KindNames.h"

namespace DmxDump {

// Only the two SL types get the library's own PID stream, which ListenToStreams reaches through
// GetSLStream; every other type gets one whose program stream reports its new placeholders.
SPL_TS::TSStreamPIDBase* DumpTransportStream::CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                                              uint32_t streamKind) {
    if (streamType == kStreamTypeSL || streamType == kStreamTypeSections14496) {
        return SPL_TS::TSTransportStream::CreatePIDStream(pid, programNumber, streamType, streamKind);
    }
    auto* stream = new DumpPIDStream(pid, programNumber, streamType, streamKind);
    SPL::StreamIdentifier identifier;
    identifier.Set(programNumber, 0, 0, pid, 1);
    stream->SetStreamInfo(identifier, streamType, streamKind);
    // onNewDetector is looked up at each call, so it may be set after this stream is built, and an
    // unset one is skipped.
    stream->GetProgramStream().onNewDetector = [this](SPL_PS::PSStreamDetector* detector) {
        if (onNewDetector) onNewDetector(detector);
    };
    AddChild(stream);
    return stream;
}

TransportStreamDump::TransportStreamDump(const std::filesystem::path* folder)
    : folder_(folder),
      programTaps_([this](DumpPIDProgramStream& programStream, StreamTap<DumpPIDProgramStream>&) {
          OnProgramStreamEvent(programStream);
      }),
      taps_([this](SPL_PS::PSPESStream& stream, StreamTap<SPL_PS::PSPESStream>& tap) { OnStreamEvent(stream, tap); }) {}

bool TransportStreamDump::Run(SourceReader& source, uint32_t packetSize, std::vector<StreamSummary>* streams,
                              std::string* error) {
    DumpTransportStream& ts = loop_.GetStream();
    loop_.GetParser().SetWindow(packetSize);
    loop_.GetConsumer().SetPacketSize(static_cast<uint8_t>(packetSize));
    // Set before the first feed so that placeholders are tapped as they appear; until recording_
    // is set their events are ignored.
    ts.onNewDetector = [this](SPL_PS::PSPESStream* detector) { Listen(detector); };

    // The first pass ends once every program is resolved and every PID
    // stream knows what it carries, as the demultiplexer's does.
    if (!source.Feed(loop_, error, [&ts] { return ts.DetectAll(false); })) {
        return false;
    }
    if (!ts.DetectAll(true)) {
        // No stream through the PSI: every PID with payload is tried.
        loop_.Reset();
        ts.SetNoPSIMode(true);
        if (!source.Feed(loop_, error)) {
            return false;
        }
        // The answer is not tested: whether there is a stream at all shows in Collect, by the
        // packets recorded.
        ts.DetectAll(true);
    }
    ts.CreateDetectedStreams();
    loop_.Reset();
    ListenToStreams();
    // Recording covers this pass alone, so packets seen during detection are not counted twice.
    recording_ = true;
    const bool read = source.Feed(loop_, error);
    // Closed before recording_ is cleared, so that events raised by closing still reach the
    // records.
    loop_.Close();
    recording_ = false;
    if (!read) {
        return false;
    }
    return Collect(streams, error);
}

void TransportStreamDump::ListenToStreams() {
    for (const auto& [pid, stream] : loop_.GetStream().GetPIDStreams()) {
        if (auto* sl = dynamic_cast<SPL_TS::TSStreamPIDSL*>(stream)) {
            Listen(sl->GetSLStream());
            continue;
        }
        auto* pidStream = dynamic_cast<DumpPIDStream*>(stream);
        if (pidStream == nullptr) {
            continue;
        }
        DumpPIDProgramStream& programStream = pidStream->GetProgramStream();
        // The tap catches streams added later, the loop below those that exist already; a stream
        // met twice keeps its one tap.
        programTaps_.Listen(&programStream);
        for (const auto& entry : programStream.GetStreams()) {
            Listen(entry.second);
        }
    }
}

void TransportStreamDump::Listen(SPL_PS::PSPESStream* stream) { taps_.Listen(stream); }

void TransportStreamDump::OnProgramStreamEvent(DumpPIDProgramStream& programStream) {
    // Streams built later (by a placeholder of the second pass) are listened
    // to from their first packet.
    if (programStream.GetState() == SPL_PS::ProgramStreamState_StreamAdded) {
        Listen(programStream.GetCurrentStream());
    }
}

void TransportStreamDump::OnStreamEvent(SPL_PS::PSPESStream& stream, StreamTap<SPL_PS::PSPESStream>& tap) {
    if (!recording_) {
        return;
    }
    if (stream.GetState() == SPL_PS::PESStreamState_Header) {
        OnPacketHeader(stream, tap);
        return;
    }
    const SPL::BaseEvent* payload = stream.GetEvent();
    if (tap.record != nullptr && payload != nullptr && payload->GetSize() > 0) {
        tap.record->AddPayload(payload->GetData(), payload->GetSize());
    }
}

void TransportStreamDump::OnPacketHeader(SPL_PS::PSPESStream& stream, StreamTap<SPL_PS::PSPESStream>& tap) {
    const auto* event = SPL::EventAs<SPL_PS::PESHeaderEvent>(stream.GetEvent());
    if (event == nullptr || event->GetHeader() == nullptr) {
        // Without this, the payload that follows would be added to the previous packet.
        tap.record = nullptr;
        return;
    }
    const SPL_PS::PSPesPacket& header = *event->GetHeader();
    const SPL::StreamIdentifier& id = stream.GetStreamId();
    const uint16_t pid = static_cast<uint16_t>(id.pid);
    // The PID is the key, so PES streams that share a PID also share one record, and walking the
    // map yields PID order.
    Entry& entry = entries_[pid];
    if (!entry.record) {
        StreamSummary summary;
        summary.id = id;
        summary.id.streamId = header.GetStreamId();
        summary.id.substreamId = 0;
        summary.name = StreamName(summary.id);
        summary.showPid = true;
        // The substream headers of program streams are not in a PID's PES.
        entry.record = std::make_unique<StreamRecord>(summary, 0, folder_);
        entry.origin = &stream;
    }
    std::optional<uint64_t> pts;
    std::optional<uint64_t> dts;
    if (header.HasPTS()) pts = header.GetPTS();
    if (header.HasDTS()) dts = header.GetDTS();
    entry.record->BeginPacket(event->GetPosition(), pts, dts);
    // The pointer stays valid while the map grows, since the entry holds the record by unique_ptr
    // and no entry is removed.
    tap.record = entry.record.get();
}

std::string TransportStreamDump::KindOf(uint16_t pid, const Entry& entry) {
    if (const auto* sl = dynamic_cast<const SPL_TS::TSStreamPIDSL*>(loop_.GetStream().FindPIDStream(pid))) {
        switch (sl->GetESDescriptor().decoderConfig.streamType) {
            case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeVisual:
                return KindName(SPL::StreamKind_H264);
            case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeAudio:
                return KindName(SPL::StreamKind_MPEG4AudioSL);
            default:
                return KindName(SPL::StreamKind_Unknown);
        }
    }
    // When a placeholder carried the first packet, its detection decides the kind; otherwise the
    // descriptor does, and an empty name becomes the unknown kind.
    if (auto* detector = dynamic_cast<SPL_PS::PSStreamDetector*>(entry.origin)) {
        detector->Detect(true);
        return KindName(detector->GetDetectedKind());
    }
    const std::string named = DescriptorKindName(entry.origin->GetDescriptor());
    return named.empty() ? KindName(SPL::StreamKind_Unknown) : named;
}

bool TransportStreamDump::Collect(std::vector<StreamSummary>* streams, std::string* error) {
    bool written = true;
    for (auto& [pid, entry] : entries_) {
        std::string failure;
        // A failure does not stop the loop: the other records must still be finished, and error
        // ends up with the last failure.
        if (!entry.record->Finish(&failure)) {
            written = false;
            *error = failure;
        }
        StreamSummary summary = entry.record->Summary();
        summary.kind = KindOf(pid, entry);
        streams->push_back(summary);
    }
    if (!written) {
        return false;
    }
    // This tests the caller's vector, so it must come in empty.
    if (streams->empty()) {
        *error = "no elementary streams found";
        return false;
    }
    return true;
}

}  // namespace DmxDump
