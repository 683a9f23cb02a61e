#pragma once
// One indexing pass: parses the whole source once through a navigation
// parser and lets every stream record's index builder collect its entries,
// then moves all streams' entry times onto one reference time line and lets
// the registry take its duration from the index.
//
// Created on the stack for one pass, on the thread that completes the
// input's connection, before playback; it takes no lock. A pass that fails
// leaves no partial index behind: every stream's entries are cleared.

#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "platform/Platform.h"

#include <list>

namespace SPL {
class ParserProcessorBase;
}

namespace DMX {

class SRRoot;
class SRStream;

class IDXIndexator {
public:
    virtual ~IDXIndexator() = default;

    // Takes loop (a navigation loop of the detected format, built with
    // Listener(); null fails with E_POINTER). streamType is the detected kind (not needed by the pass).
    // S_OK, or the first failure of the open or of a parse step.
    // The listener a navigation loop for this pass is built with.
    SPL::BaseNotify* Listener() { return &parser_; }

    virtual HRESULT Indexate(const InputStreamReader& reader, SPL::ParserProcessorBase* loop, uint32_t streamType,
                             SRRoot& registry);

    // Entry times of every stream onto the reference stream's time line: the
    // reference follows its own timestamps while they drift by at most 2 s
    // from its running time; the others are placed by their timestamps when
    // those lie within 2 s of the last reference timestamp.
    static void AlignTimes(const std::list<SRStream*>& streams);

private:
    HRESULT Run(SRRoot& registry, const std::list<SRStream*>& streams);

    NavParser parser_;
};

}  // namespace DMX
