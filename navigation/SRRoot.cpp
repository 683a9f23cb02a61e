#include "navigation/SRRoot.h"

namespace DMX {

SRRoot::SRRoot(NavOutsideSeeking* outside) : outside_(outside) {}

SRRoot::~SRRoot() = default;

void SRRoot::AddStream(SRStream* stream) {
    std::unique_ptr<SRStream> owned(stream);
    if (owned) streams_.push_back(std::move(owned));
}

void SRRoot::Clear() {
    streams_.clear();
    settings_.Reset();
}

}  // namespace DMX
