/*
 * Runs a source through the demultiplexer two or three times: to detect its streams, again without
 * PSI if that fails, and last to record them. The listened transport and program streams hand the
 * PES streams they create to the recorder, which gathers headers and payload by PID. Recording is
 * off until the streams exist, so the detection passes leave nothing in the records.
 */
#include "tests/parser/containers/ts/TSDemuxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/containers/ts/TSStreamPIDSL.h"
#include "tests/parser/containers/ts/TransportStreamTestSupport.h"

namespace TSTest {

void PIDRecorder::Listen(SPL_PS::PSPESStream* stream) {
    if (stream != nullptr) {
        stream->AddListener(this);
    }
}

void PIDRecorder::OnEvent(SPL::StreamStateHelper* helper) {
    auto* stream = dynamic_cast<SPL_PS::PSPESStream*>(helper);
    if (stream == nullptr || !recording || stream->GetEvent() == nullptr) {
        return;
    }
    // The record is made before the event is looked at, so a PID can have one with no headers and
    // no payload.
    PIDRecord& record = records[static_cast<uint16_t>(stream->GetStreamId().pid)];
    if (stream->GetState() == SPL_PS::PESStreamState_Header) {
        const auto* event = dynamic_cast<const SPL_PS::PESHeaderEvent*>(stream->GetEvent());
        if (event == nullptr || event->GetHeader() == nullptr) {
            return;
        }
        const SPL_PS::PSPesPacket& h = *event->GetHeader();
        PIDRecord::Header header{event->GetPosition(), std::nullopt, std::nullopt, h.GetStreamId()};
        if (h.HasPTS()) header.pts = h.GetPTS();
        if (h.HasDTS()) header.dts = h.GetDTS();
        record.headers.push_back(header);
        return;
    }
    const SPL::BaseEvent& payload = *stream->GetEvent();
    if (payload.GetSize() == 0) {
        return;
    }
    record.payload.insert(record.payload.end(), payload.GetData(), payload.GetData() + payload.GetSize());
    if (payload.IsDiscontinuity()) {
        record.discontinuities.push_back(payload.GetPosition());
    }
    // The payload must be the source's own bytes at the position it claims. The end is compared
    // first, so that memcmp does not read past the source.
    if (source != nullptr &&
        (payload.GetPosition() + payload.GetSize() > source->size() ||
         std::memcmp(source->data() + payload.GetPosition(), payload.GetData(), payload.GetSize()) != 0)) {
        ++record.misplaced;
    }
}

SPL_PS::PSStreamDetector* ListenedProgramStream::CreateDetector(const SPL::StreamIdentifier& identifier,
                                                                uint32_t kind) {
    SPL_PS::PSStreamDetector* detector = SPL_TS::TSProgramStream::CreateDetector(identifier, kind);
    if (detector != nullptr && onStream) onStream(detector);
    return detector;
}

void ListenedProgramStream::AddStream(SPL_PS::PSPESStream* stream) {
    SPL_TS::TSProgramStream::AddStream(stream);
    if (stream != nullptr && onStream) onStream(stream);
}

SPL_TS::TSStreamPIDBase* ListenedTransportStream::CreatePIDStream(uint16_t pid, uint16_t program, uint8_t streamType,
                                                                  uint32_t kind) {
    // These types keep the base class's streams, which have no onStream hook;
    // CreateDetectedStreams attaches the recorder to the SL ones.
    if (streamType == kStreamTypeSL || streamType == kStreamTypeSections14496) {
        return SPL_TS::TSTransportStream::CreatePIDStream(pid, program, streamType, kind);
    }
    auto* stream = new ListenedPIDStream(pid, program, streamType, kind);
    SPL::StreamIdentifier identifier;
    identifier.Set(program, 0, 0, pid, 1);
    stream->SetStreamInfo(identifier, streamType, kind);
    // The hook holds a copy of the pointer, so the recorder has to be set before the PID streams
    // are created; setting it later does not reach them.
    PIDRecorder* r = recorder;
    stream->GetProgramStream().onStream = [r](SPL_PS::PSPESStream* es) {
        if (r != nullptr) r->Listen(es);
    };
    AddChild(stream);
    return stream;
}

void ListenedTransportStream::CreateDetectedStreams() {
    SPL_TS::TSTransportStream::CreateDetectedStreams();
    for (const auto& [pid, stream] : GetPIDStreams()) {
        if (auto* sl = dynamic_cast<SPL_TS::TSStreamPIDSL*>(stream); sl != nullptr && recorder != nullptr) {
            recorder->Listen(sl->GetSLStream());
        }
    }
}

std::unique_ptr<DemuxRun> RunDemux(const Bytes& source, size_t piece) {
    auto run = std::make_unique<DemuxRun>();
    // The recorder reads the source only while recording, which ends before the return, so the
    // caller may pass a temporary.
    run->recorder.source = &source;
    SPL_TS::TSStreamDescriptor descriptor;
    EXPECT_TRUE(descriptor.Detect(source.data(), static_cast<uint32_t>(std::min<size_t>(source.size(), 0x40000))));
    run->stride = descriptor.GetStride();
    run->loop->GetParser().SetWindow(run->stride);
    run->loop->GetConsumer().SetPacketSize(static_cast<uint8_t>(run->stride));

    FeedLoop(*run->loop, source, piece);
    run->detected = run->Stream().DetectAll(true);
    // The second pass starts over from the first byte with PSI turned off, and that mode stays on
    // for the recording pass.
    if (!run->detected) {
        run->noPSI = true;
        run->loop->Reset();
        run->Stream().SetNoPSIMode(true);
        FeedLoop(*run->loop, source, piece);
        run->detected = run->Stream().DetectAll(true);
    }
    run->Stream().CreateDetectedStreams();
    run->loop->Reset();
    run->recorder.recording = true;
    FeedLoop(*run->loop, source, piece);
    // Closed while recording is still on, so that whatever the streams deliver at the end is kept.
    run->loop->Close();
    run->recorder.recording = false;
    return run;
}

}  // namespace TSTest
