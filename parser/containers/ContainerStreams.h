#pragma once
// The streams a container (program stream, MPEG-1 system stream, PVA
// stream) routes packets to, by stream identifier, and the stream its last
// packet went to. The streams are the container's children in the relation
// graph: the map only points to them, and the container erases an entry when
// the child goes (RemoveChild), so no pointer outlives its stream.

#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseRelation.h"
#include "parser/framework/StreamIdentifier.h"

#include <map>

namespace SPL {

template <typename ES>
class ContainerStreams {
public:
    using Map = std::map<StreamIdentifier, ES*>;

    // The entry with exactly this identifier, or null.
    ES* Find(const StreamIdentifier& identifier) const {
        const auto found = map_.find(identifier);
        return found != map_.end() ? found->second : nullptr;
    }
    // Inserts or replaces the entry under the stream's identifier.
    void Set(ES* stream) { map_[stream->GetStreamId()] = stream; }
    // Erases every entry of child, and forgets it as the current stream.
    void Forget(const BaseRelation* child) {
        for (auto it = map_.begin(); it != map_.end();) {
            it = static_cast<const BaseRelation*>(it->second) == child ? map_.erase(it) : std::next(it);
        }
        if (current_ != nullptr && static_cast<const BaseRelation*>(current_) == child) {
            current_ = nullptr;
        }
    }
    // The first entry, in map order, with this stream_id; null when none.
    const StreamIdentifier* FirstWithStreamId(uint8_t streamId) const {
        for (const auto& entry : map_) {
            if (entry.first.streamId == streamId) {
                return &entry.first;
            }
        }
        return nullptr;
    }
    // Every stream's Reset (its consumer part), then no current stream.
    void ResetAll() {
        for (auto& entry : map_) {
            static_cast<BaseEventConsumer*>(entry.second)->Reset();
        }
        current_ = nullptr;
    }
    void CloseAll() {
        for (auto& entry : map_) {
            entry.second->Close();
        }
    }

    ES* GetCurrent() const { return current_; }
    void SetCurrent(ES* stream) { current_ = stream; }
    const Map& GetMap() const { return map_; }

private:
    Map map_;
    ES* current_ = nullptr;
};

}  // namespace SPL
