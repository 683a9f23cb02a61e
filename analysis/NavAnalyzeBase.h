#pragma once
// The analyser of a stream: subscribed to the navigation parser during the
// analysis passes, it notes what it needs of its stream and says after each
// parse step whether it has seen enough. This base needs nothing: every pass
// answers true. The codec analysers record their headers and write the
// owner's times and rates.

#include "navigation/NavParserNotify.h"

namespace DMX {

class SRStream;

class NavAnalyzeBase : public NavParserNotify {
public:
    // owner: the stream record that owns the analyser (not owned).
    NavAnalyzeBase(const SPL::StreamIdentifier& streamId, SRStream* owner) : NavParserNotify(streamId), owner_(owner) {}

    // Each true when the analyser needs nothing more from that pass.
    virtual bool AnalyzeHead(bool /*endOfData*/) { return true; }
    virtual bool AnalyzeSample() { return true; }
    virtual bool AnalyzeTail() { return true; }

    SRStream* GetOwner() const { return owner_; }

private:
    SRStream* owner_;
};

}  // namespace DMX
