#pragma once
// The audio codec adapters of PES streams (AAC, AC-3, MPEG audio, DTS,
// DTS-HD): the payloads also run through the codec's parse loop, and every
// frame header found adds its frame duration to the running time, which is
// the duration clock handed with each payload that has a PTS. A PTS does
// not re-anchor the clock; a reset puts it back to 0. Each frame is
// consumed whole, so a header-like pattern inside a frame is not counted.

#include <cstdint>
#include <memory>

#include "filter/adapters/DPSPESStream.h"
#include "filter/adapters/PayloadParseLoop.h"
#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/dts/DTSHDParser.h"
#include "parser/elementary/dts/DTSHDParserConsumer.h"
#include "parser/elementary/dts/DTSHDStream.h"
#include "parser/elementary/dts/DTSParser.h"
#include "parser/elementary/dts/DTSParserConsumer.h"
#include "parser/elementary/dts/DTSStream.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"

namespace DMX {

template <class Parser, class Consumer, class Stream>
class DStreamAudio : public DPSPESStream {
public:
    DStreamAudio(const SPL::StreamIdentifier& identifier, std::unique_ptr<SPL::BaseStreamDetector> descriptor,
                 PayloadTarget* dispatcher, DemuxerPinOutput* pin, int32_t headerBytesToSkip)
        : DPSPESStream(identifier, std::move(descriptor), dispatcher, pin, headerBytesToSkip) {
        loop_.Get().GetStream().SetNotify(this);
        ResetTiming();
    }

    void ParsePayload(int64_t position, const uint8_t* data, int32_t size, bool /*packetStart*/) override {
        loop_.Feed(position, data, size);
    }
    virtual void ResetTiming() { runningTime_ = 0; }
    void Reset() override {
        ResetTiming();
        DPSPESStream::Reset();
        loop_.Reset();
    }

private:
    // The codec's stream, reporting each frame header to the adapter.
    class Helper : public Stream {
    public:
        void SetNotify(DStreamAudio* notify) { notify_ = notify; }
        bool OnFrameHeader(typename Stream::Event* event, SPL::ConsumeInfo* info) override {
            const bool handled = Stream::OnFrameHeader(event, info);
            if (notify_ != nullptr && event->GetHeader() != nullptr) {
                notify_->OnFrame(static_cast<int64_t>(event->GetHeader()->GetFrameDuration()));
            }
            return handled;
        }

    private:
        DStreamAudio* notify_ = nullptr;
    };

    void OnFrame(int64_t duration) {
        runningTime_ += duration;
        SetDurationClock(runningTime_);
    }

    PayloadParseLoop<Parser, Consumer, Helper> loop_;
    int64_t runningTime_ = 0;
};

using DStreamAAC = DStreamAudio<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
using DStreamAC3 = DStreamAudio<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>;
using DStreamAES = DStreamAudio<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>;
using DStreamDTS = DStreamAudio<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer, SPL_DTS::DTSStream>;
using DStreamDTSHD = DStreamAudio<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer, SPL_DTS::DTSHDStream>;

}  // namespace DMX
