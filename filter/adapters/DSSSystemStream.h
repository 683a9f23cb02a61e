#pragma once
// The filter's MPEG-1 system stream: once a handler is set, each new
// stream id gets the system-stream detector, whose handlers bind MPEG
// video, MPEG audio, subpictures, graphics and DTS streams to output pins.
// CreateStreams gives navigation's parse loop the library's streams of the
// MPEG video and audio streams bound here.
//
// Runs on the data parser's thread, under its lock.

#include "parser/containers/ss/SSSystemStream.h"

namespace DMX {

class DataDispatcher;

class DSSSystemStream : public SPL_SS::SSSystemStream {
public:
    SPL_SS::SSStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) override;
    void SetHandler(DataDispatcher* handler) { handler_ = handler; }
    // For every stream with a descriptor: an MPEG video or audio stream of
    // the same identifier in target; other formats get nothing.
    void CreateStreams(SPL_SS::SSSystemStream& target);

private:
    DataDispatcher* handler_ = nullptr;
};

}  // namespace DMX
