#pragma once
// Runs a container's parse loop over the whole source twice, as the
// demultiplexer does: a first pass lets the detector placeholders decide
// what each stream id carries, the placeholders then build their streams,
// and a second pass from the start, listening to every stream's state
// changes, records each packet and its payload. Stream ids whose
// placeholder builds no stream (DTS and subpicture substreams, for one) get
// a placeholder again in the second pass; their packets are recorded from
// it, and their kind is what its detection finds.

#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/StreamKind.h"
#include "tools/dmxdump/ContainerTraits.h"
#include "tools/dmxdump/KindNames.h"
#include "tools/dmxdump/SourceReader.h"
#include "tools/dmxdump/StreamRecord.h"
#include "tools/dmxdump/StreamTap.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DmxDump {

// The library's container with a hook on every placeholder it makes, so
// that the dump can listen to it.
template <typename Traits>
class HookedContainer : public Traits::Container {
public:
    using Detector = typename Traits::Detector;

    std::function<void(Detector*)> onNewDetector;

    Detector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) override {
        Detector* detector = Traits::Container::CreateDetector(identifier, kind);
        if (detector != nullptr && onNewDetector) {
            onNewDetector(detector);
        }
        return detector;
    }
};

template <typename Traits>
class ContainerDump : public SPL::BaseNotify {
public:
    using ES = typename Traits::ES;
    using Detector = typename Traits::Detector;
    using Container = HookedContainer<Traits>;
    using Loop = SPL::ParserProcessor<typename Traits::Parser, typename Traits::Consumer, Container>;

    // Without a folder nothing is written.
    explicit ContainerDump(const std::filesystem::path* folder)
        : folder_(folder), taps_([this](ES& stream, StreamTap<ES>& tap) { OnStreamEvent(stream, tap); }) {}
    ContainerDump(const ContainerDump&) = delete;
    ContainerDump& operator=(const ContainerDump&) = delete;
    ~ContainerDump() { loop_.GetStream().RemoveListener(this); }

    // The streams found, in identifier order. False, with the reason in
    // error, when the source cannot be read, holds no elementary stream, or
    // an output file cannot be written.
    bool Run(SourceReader& source, std::vector<StreamSummary>* streams, std::string* error) {
        Container& container = loop_.GetStream();
        container.AddListener(this);
        container.onNewDetector = [this](Detector* detector) { taps_.Listen(detector); };
        if (!source.Feed(loop_, error)) {
            return false;
        }
        container.DetectAll(true);
        container.CreateDetectedStreams();
        loop_.Reset();
        for (const auto& entry : container.GetStreams()) {
            taps_.Listen(entry.second);
        }
        recording_ = true;
        const bool read = source.Feed(loop_, error);
        loop_.Close();
        recording_ = false;
        if (!read) {
            return false;
        }
        for (const auto& entry : container.GetDetectors()) {
            entry.second->Detect(true);
        }
        return Collect(streams, error);
    }

    // The container's own state changes: streams it adds are listened to.
    void OnEvent(SPL::StreamStateHelper* source) override {
        Container& container = loop_.GetStream();
        if (source == static_cast<SPL::StreamStateHelper*>(&container) &&
            container.GetState() == Traits::kStreamAdded && container.GetCurrentStream() != nullptr) {
            taps_.Listen(container.GetCurrentStream());
        }
    }

    Loop& GetLoop() { return loop_; }

private:
    struct Entry {
        std::unique_ptr<StreamRecord> record;
        ES* origin = nullptr;  // the stream that carried its first packet
    };

    void OnStreamEvent(ES& stream, StreamTap<ES>& tap) {
        if (!recording_) {
            return;
        }
        if (Traits::IsHeaderState(stream)) {
            OnPacketHeader(&stream, tap);
        } else if (Traits::IsPayloadState(stream)) {
            const SPL::BaseEvent* payload = stream.GetEvent();
            if (tap.record != nullptr && payload != nullptr) {
                tap.record->AddPayload(payload->GetData(), payload->GetSize());
            }
        }
    }

    void OnPacketHeader(ES* stream, StreamTap<ES>& tap) {
        const std::optional<PacketHeader> header = Traits::ReadHeader(*stream);
        if (!header) {
            tap.record = nullptr;
            return;
        }
        SPL::StreamIdentifier key = stream->GetStreamId();
        if (key.IsPadding()) {
            tap.record = nullptr;
            return;  // dropped by the demultiplexer: no elementary stream
        }
        // A placeholder of a private stream gets every substream of its
        // stream id: each is recorded apart.
        if (dynamic_cast<Detector*>(stream) != nullptr && Traits::HasSubstreams(header->streamId)) {
            key.streamId = header->streamId;
            key.substreamId = header->substreamId;
        }
        Entry& entry = entries_[key];
        if (!entry.record) {
            StreamSummary summary;
            summary.name = StreamName(key);
            summary.id = key;
            summary.showSubstream = key.substreamId != 0;
            entry.record = std::make_unique<StreamRecord>(summary, Traits::HeaderSkip(key), folder_);
            entry.origin = stream;
        }
        entry.record->BeginPacket(header->position, header->pts, header->dts);
        tap.record = entry.record.get();
    }

    // The kind of a stream built from detection is told by its descriptor;
    // a placeholder's by its detection.
    std::string KindOf(const SPL::StreamIdentifier& key, ES* origin) const {
        if (const auto* detector = dynamic_cast<const Detector*>(origin)) {
            const uint32_t kind = detector->GetDetectedKind();
            if (kind != SPL::StreamKind_PrivateStream1) {
                return KindName(kind);
            }
            const auto& substreams = detector->GetSubstreamDetectors();
            const auto found = substreams.find(key.substreamId);
            return found != substreams.end() ? SubstreamKindName(found->second->GetDetectedKind())
                                             : KindName(kind);
        }
        const std::string named = DescriptorKindName(origin->GetDescriptor());
        if (!named.empty()) {
            return named;
        }
        return key.IsPrivateStream2() ? KindName(SPL::StreamKind_PrivateStream2) : KindName(SPL::StreamKind_Unknown);
    }

    bool Collect(std::vector<StreamSummary>* streams, std::string* error) {
        bool written = true;
        for (auto& [key, entry] : entries_) {
            std::string failure;
            if (!entry.record->Finish(&failure)) {
                written = false;
                *error = failure;
            }
            StreamSummary summary = entry.record->Summary();
            summary.kind = KindOf(key, entry.origin);
            if (summary.kind == KindName(SPL::StreamKind_Padding)) {
                continue;  // dropped by the demultiplexer: no elementary stream
            }
            streams->push_back(summary);
        }
        if (!written) {
            return false;
        }
        if (streams->empty()) {
            *error = "no elementary streams found";
            return false;
        }
        return true;
    }

    Loop loop_;
    const std::filesystem::path* folder_;
    bool recording_ = false;
    std::map<SPL::StreamIdentifier, Entry> entries_;
    // Declared after the loop: gone before its streams.
    StreamTaps<ES> taps_;
};

}  // namespace DmxDump
