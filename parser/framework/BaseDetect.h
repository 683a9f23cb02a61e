#pragma once
// The part of a container (program stream, MPEG-1 system stream, PVA
// stream) that holds the detector placeholders of the stream ids met so
// far, by identifier with the substream id set to 0: all substreams of one
// private stream 1 share one placeholder. The placeholders are children of
// the container, not owned by the map.
//
// The container implements AddStream (the stream becomes its child, enters
// its stream map and becomes its current stream) and OnDetectorReleased,
// which is called just before a placeholder is released and must drop
// every pointer the container keeps to it (its current stream, for one).
// The payload relay stands for the placeholders in the consume records of
// the parse loop that drives the container (DetectorPayloadRelay).

#include "parser/framework/DetectorPayloadRelay.h"
#include "parser/framework/StreamIdentifier.h"

#include <map>
#include <vector>

namespace SPL {

template <typename Detector, typename ContainerES>
class BaseDetect {
public:
    using DetectorMap = std::map<StreamIdentifier, Detector*>;

    BaseDetect() = default;
    BaseDetect(const BaseDetect&) = delete;
    BaseDetect& operator=(const BaseDetect&) = delete;
    // The placeholders go with the container's children.
    virtual ~BaseDetect() { detectors_.clear(); }

    // Every placeholder's Detect. With final: whether any knows its kind.
    // Without: whether all do (false without placeholders), so a caller
    // can wait for more data.
    virtual bool DetectAll(bool final) {
        bool anyKnown = false;
        bool anyUnknown = false;
        for (const auto& entry : detectors_) {
            if (entry.second->Detect(final)) {
                anyKnown = true;
            } else {
                anyUnknown = true;
            }
        }
        return final ? anyKnown : anyKnown && !anyUnknown;
    }

    // Has every placeholder build the stream of its kind, then releases
    // them all: afterwards the container's streams are in its stream map
    // and no placeholder is left.
    virtual void CreateDetectedStreams() {
        std::vector<StreamIdentifier> keys;
        keys.reserve(detectors_.size());
        for (const auto& entry : detectors_) {
            keys.push_back(entry.first);
        }
        for (const StreamIdentifier& key : keys) {
            // Looked up again: building a stream may have replaced one.
            const auto found = detectors_.find(key);
            if (found != detectors_.end()) {
                found->second->CreateDetectedStream();
            }
        }
        DetectorMap released;
        released.swap(detectors_);
        for (const auto& entry : released) {
            ReleaseDetector(entry.second);
        }
    }

    // The placeholder registered for the identifier, whatever its substream
    // id. Containers look up their stream map first.
    virtual ContainerES* FindStream(const StreamIdentifier& identifier) {
        const auto found = detectors_.find(KeyOf(identifier));
        return found != detectors_.end() ? found->second : nullptr;
    }

    virtual void AddStream(ContainerES* stream) = 0;

    // Registers the placeholder; one registered before for the same stream
    // id is released.
    virtual void AddDetector(Detector* detector) {
        if (detector == nullptr) {
            return;
        }
        const StreamIdentifier key = KeyOf(detector->GetStreamId());
        const auto found = detectors_.find(key);
        if (found == detectors_.end()) {
            detectors_.emplace(key, detector);
            return;
        }
        Detector* replaced = found->second;
        found->second = detector;
        if (replaced != detector) {
            ReleaseDetector(replaced);
        }
    }

    virtual void OnDetectorReleased(Detector* detector) = 0;

    const DetectorMap& GetDetectors() const { return detectors_; }
    DetectorPayloadRelay& GetPayloadRelay() { return relay_; }

    static StreamIdentifier KeyOf(const StreamIdentifier& identifier) {
        StreamIdentifier key = identifier;
        key.substreamId = 0;
        return key;
    }

private:
    void ReleaseDetector(Detector* detector) {
        relay_.Forget(detector);
        OnDetectorReleased(detector);
        detector->Release();
    }

    DetectorMap detectors_;
    DetectorPayloadRelay relay_;
};

}  // namespace SPL
