#pragma once
// Test glue until the data parser hands out navigation loops: a second parse
// loop of a source kind over the parser library's plain streams, with the
// listener registered on its top stream and, for the containers, the
// elementary streams found in the head of the source already in place (the
// listener hears them being added, so it also listens to them).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessorBase.h"
#include "parser/framework/StreamIdentifier.h"

namespace NavTest {

enum class Kind {
    Transport,  // packetSize 188, 192 or 204
    Program,
    System,
    PVA,
    MpegVideo,
    H264,
    Mpeg4,
    VC1,
    H263,
    AVS,
    MpegAudio,
    AC3,
    AAC,
};

// head: the first bytes of the source (the containers' streams are
// detected in them); listener: the navigation parser. streams (may be null)
// receives the identifiers of the elementary streams found. bareId (may be
// null): the identifier a bare stream's record was given.
std::unique_ptr<SPL::ParserProcessorBase> MakeLoop(Kind kind, const std::vector<uint8_t>& head,
                                                   SPL::BaseNotify* listener, uint8_t packetSize = 188,
                                                   std::vector<SPL::StreamIdentifier>* streams = nullptr,
                                                   const SPL::StreamIdentifier* bareId = nullptr);

// The kind and packet size of a tests/data stream by its name.
struct SourceKind {
    Kind kind;
    uint8_t packetSize;
};
SourceKind KindOf(const std::string& name);

}  // namespace NavTest
