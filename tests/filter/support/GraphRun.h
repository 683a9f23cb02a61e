#pragma once
// A whole host graph over a file: file source -> the filter -> one
// recording sink pin per output pin, run until every connected pin has
// delivered its end of stream. What each pin was and what it delivered is
// kept for the test to compare with the oracles.

#include <cstdint>
#include <string>
#include <vector>

#include "parser/framework/PairTimePosition.h"
#include "platform/DShow.h"
#include "platform/host/RecordingSinkFilter.h"

namespace GraphRun {

struct Pin {
    std::wstring name;
    GUID major{};
    GUID subtype{};
    uint32_t program = 0;
    uint32_t streamId = 0;
    uint32_t substreamId = 0;
    uint32_t pid = 0;
    uint32_t headerSkip = 0;
    std::vector<CMediaType> types;
    Host::PinRecord record;
};

struct Options {
    bool streamParser = false;
    // -1: the default.
    int withoutPSI = -1;
    // Connect every pin with its MPEG-2 PES type (pins without one stay
    // unconnected).
    bool pes = false;
};

struct Result {
    HRESULT connect = E_FAIL;
    bool ended = false;
    std::vector<Pin> pins;
    // The first program's clock samples in the stream registry.
    SPL::PairTimePosition firstClock;
    SPL::PairTimePosition lastClock;
    const Pin* Find(const std::wstring& name) const;
};

// bytes: the file's content, written to a temporary file named fileName.
Result Play(const std::vector<uint8_t>& bytes, const std::string& fileName, const Options& options = Options());
Result PlayFile(const std::string& testDataName, const Options& options = Options());

std::wstring Wide(const std::string& text);

}  // namespace GraphRun
