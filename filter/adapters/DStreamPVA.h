#pragma once
// The filter's PVA stream: once a handler is set, the video (1) and audio
// (2) stream ids get the filter's detector expecting MPEG video and MPEG
// audio; other ids get one only when a kind is known for them.
//
// Runs on the data parser's thread, under its lock.

#include "parser/containers/pva/PVAStream.h"

namespace DMX {

class DataDispatcher;

class DStreamPVA : public SPL_PVA::PVAStream {
public:
    SPL_PVA::PVAStreamDetector* CreateDetector(const SPL::StreamIdentifier& identifier, uint32_t kind) override;
    void SetHandler(DataDispatcher* handler) { handler_ = handler; }

private:
    DataDispatcher* handler_ = nullptr;
};

}  // namespace DMX
