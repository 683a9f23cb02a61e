#pragma once
// The adapters of bare MPEG-4 Part 2, H.263 and AVS video and their pins
// "MPEG4", "H263" and "AVS": after a reset the first header of any kind
// starts the stream at 0 (timed for H.263 and AVS, untimed for MPEG-4,
// whose gate finds the first picture). See DElementaryStream for what
// follows the first header.

#include "filter/adapters/DElementaryStream.h"
#include "parser/elementary/avs/AVSStream.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/h263/H263Stream.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"

namespace DMX {

// timedWithStart: a record is timed when it has a start, else never.
template <class Stream, bool timedWithStart>
class DStreamAnyHeader : public DElementaryStream<Stream> {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override { return this->TakeEvent(event, info); }
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool /*discontinuity*/) override {
        const int64_t start = this->pendingStart_;
        const uint8_t timed = timedWithStart && start != DElementaryStream<Stream>::kNone ? 1 : 0;
        if (this->Take(position, data, size, info, timed, start)) {
            this->pendingStart_ = DElementaryStream<Stream>::kNone;
        }
        return true;
    }
    void Reset() override {
        this->pendingStart_ = 0;
        Stream::Reset();
    }
};

class DMPEG4Stream : public DStreamAnyHeader<SPL_MPEG4::MPEG4Stream, false> {
public:
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_MPEG4::MPEG4StreamDescriptor& detector);
};

class DStreamH263 : public DStreamAnyHeader<SPL_H263::H263Stream, true> {
public:
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_H263::H263StreamDescriptor& detector);
};

class DStreamAVS : public DStreamAnyHeader<SPL_AVS::AVSStream, true> {
public:
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_AVS::AVSStreamDetector& detector);
};

}  // namespace DMX
