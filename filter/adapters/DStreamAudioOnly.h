#pragma once
// The adapters of bare audio elementary streams (MPEG audio, AC-3, ADTS
// AAC), which only the stream-parser variant plays: bytes before the first
// frame header after a reset are dropped; from that header on every piece
// the parse loop is given becomes one timed record, and only the first after
// a reset carries a start (0). The pin's audio gate trims the first record
// to a frame.

#include "filter/adapters/DElementaryStream.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"

namespace DMX {

template <class Stream>
class DStreamAudioOnly : public DElementaryStream<Stream> {
public:
    // Every header event, whatever its kind: its bytes to the end of the
    // loop's data.
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override { return this->TakeEvent(event, info); }
    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool /*discontinuity*/) override {
        if (this->Take(position, data, size, info, 1, this->pendingStart_)) {
            this->pendingStart_ = DElementaryStream<Stream>::kNone;
        }
        return true;
    }
    void Reset() override {
        Stream::Reset();
        this->pendingStart_ = 0;
    }
};

// Pin "AES", audio gate of MPEG audio.
class DStreamAESOnly : public DStreamAudioOnly<SPL_AES::AESStream> {
public:
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_AES::AESStreamDescriptor& detector);
};

// Pin "AC3", audio gate of AC-3.
class DStreamAC3Only : public DStreamAudioOnly<SPL_AC3::AC3Stream> {
public:
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_AC3::AC3StreamDescriptor& detector);
};

// Pin "AAC", audio gate of ADTS.
class DStreamAACOnly : public DStreamAudioOnly<SPL_AAC::AACStream> {
public:
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_AAC::AACStreamDescriptor& detector);
};

}  // namespace DMX
