#pragma once
// The stream object of a bare H.264 elementary stream: one virtual handler
// per NAL kind. Each handler tells the state listeners, then takes the start
// code; the demultiplexer's adapters override them.

#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrFiller.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"
#include "parser/framework/BaseEventConsumer.h"
#include "parser/framework/BaseEventParser.h"
#include "parser/framework/BaseStream.h"
#include "parser/framework/StreamState.h"

#include <cstdint>

namespace SPL_H264 {

enum E_H264StreamState : uint32_t {
    H264State_SeqParSet = 0,
    H264State_PictParSet = 1,
    H264State_SEI = 2,
    H264State_Slice = 3,
    H264State_AccessUD = 4,
    H264State_Filler = 5,
};

class H264Stream : public SPL::BaseStream,
                   public SPL::BaseEventConsumer,
                   public SPL::StreamState<E_H264StreamState> {
public:
    H264Stream();
    explicit H264Stream(const SPL::StreamIdentifier& identifier);

    virtual bool OnSeqParSet(SPL::BaseEventParser<H264HdrSeqParSet>* event, SPL::ConsumeInfo* info);
    virtual bool OnPictParSet(SPL::BaseEventParser<H264HdrPictParSet>* event, SPL::ConsumeInfo* info);
    virtual bool OnSEI(SPL::BaseEventParser<H264HdrSEI>* event, SPL::ConsumeInfo* info);
    virtual bool OnSlice(SPL::BaseEventParser<H264HdrSlice>* event, SPL::ConsumeInfo* info);
    virtual bool OnAccessUD(SPL::BaseEventParser<H264HdrAccessUD>* event, SPL::ConsumeInfo* info);
    virtual bool OnFiller(SPL::BaseEventParser<H264HdrFiller>* event, SPL::ConsumeInfo* info);

    // Dispatches by the event's type, in the order of the handlers above;
    // any other event is refused.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override;
    // Nothing to do: every NAL kind is an event.
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

private:
    template <typename Hdr>
    bool Announce(E_H264StreamState state, SPL::BaseEventParser<Hdr>* event, SPL::ConsumeInfo* info);
};

}  // namespace SPL_H264
