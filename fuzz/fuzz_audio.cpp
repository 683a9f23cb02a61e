// Runs every audio detector and every audio parse loop over the fuzzer's
// bytes: the detectors as the detection set calls them, the frame loops as
// a bare file (in chunks, by the callers' rules) and as container payload
// (pieces into the in-place loop), the packet-header formats on packet
// starts. Checks that resume positions stay inside the data, that events
// point into the input and that the loops' counters stay in range; the
// sanitizers report any read outside the exact heap copy.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/aac/LOASParser.h"
#include "parser/elementary/aac/LOASParserConsumer.h"
#include "parser/elementary/aac/LOASStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMHdr.h"
#include "parser/elementary/dts/DTSHDParser.h"
#include "parser/elementary/dts/DTSHDParserConsumer.h"
#include "parser/elementary/dts/DTSHDStream.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSParser.h"
#include "parser/elementary/dts/DTSParserConsumer.h"
#include "parser/elementary/dts/DTSStream.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStream.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void RequireInside(const uint8_t* p, const uint8_t* data, size_t size) {
    Require(p == nullptr || (p >= data && p <= data + size));
}

// Counts the events of a stream and checks each one's span.
template <typename S>
class EventCheck : public SPL::BaseNotify {
public:
    EventCheck(const uint8_t* begin, const uint8_t* end) : begin_(begin), end_(end) {}
    void OnEvent(SPL::StreamStateHelper* source) override {
        auto* stream = dynamic_cast<S*>(source);
        Require(stream != nullptr && stream->GetEvent() != nullptr);
        const SPL::BaseEvent* event = stream->GetEvent();
        // Events of the plain loop point into the input; those of the
        // in-place loop into its own buffer (begin_ null).
        if (begin_ != nullptr) {
            Require(event->GetData() >= begin_ && event->GetData() + event->GetSize() <= end_);
        }
        volatile uint8_t touch = event->GetData()[0];
        (void)touch;
        ++events;
    }
    size_t events = 0;

private:
    const uint8_t* begin_;
    const uint8_t* end_;
};

// The bytes in inputs of chunk bytes by the callers' rules, the last
// through the end-of-input path.
template <typename P, typename C, typename S>
void RunLoop(const uint8_t* data, size_t size, size_t chunk) {
    auto loop = std::make_unique<SPL::ParserProcessor<P, C, S>>();
    EventCheck<S> check(data, data + size);
    loop->GetStream().AddListener(&check);
    size_t start = 0;  // first byte of the next input
    size_t end = 0;    // first byte not yet presented
    while (end < size) {
        end = std::min(size, end + chunk);
        const auto length = static_cast<int32_t>(end - start);
        if (end == size) {
            loop->ProcessEndOfInput(start, data + start, length, false, false);
        } else {
            loop->Process(start, data + start, length, false, false);
        }
        Require(loop->GetProcessedSize() >= 0 && loop->GetProcessedSize() <= length);
        Require(loop->GetSkipSize() >= 0);
        if (loop->GetSkipSize() > 0) {
            end = std::min<size_t>(size, end + static_cast<size_t>(loop->GetSkipSize()));
            start = end;
        } else {
            start += static_cast<size_t>(loop->GetProcessedSize());
        }
    }
    Require(check.events <= size);
}

// The bytes as container payload: pieces of piece bytes, every fourth one
// starting a packet.
template <typename P, typename C, typename S>
void RunInPlace(const uint8_t* data, size_t size, size_t piece) {
    auto loop = std::make_unique<SPL::ParserProcessorInPlace<P, C, S>>();
    EventCheck<S> check(nullptr, nullptr);
    loop->GetStream().AddListener(&check);
    size_t index = 0;
    for (size_t at = 0; at < size; at += piece, ++index) {
        const auto length = static_cast<int32_t>(std::min(piece, size - at));
        loop->Process(at, data + at, length, false, index % 4 == 0);
    }
    Require(check.events <= size);
}

template <typename P, typename C, typename S>
void RunBoth(const uint8_t* data, size_t size, size_t chunk) {
    RunLoop<P, C, S>(data, size, chunk);
    RunInPlace<P, C, S>(data, size, std::max<size_t>(1, chunk % 200));
}

void RunDetectors(const uint8_t* data, size_t size) {
    const auto length = static_cast<uint32_t>(size);
    const auto signedLength = static_cast<int32_t>(size);
    for (uint32_t mode : {0u, 1u, 2u}) {
        SPL_AES::AESStreamDescriptor aes;
        aes.Detect(data, length, mode);
        RequireInside(aes.GetResumePosition(), data, size);
        SPL_AAC::AACStreamDescriptor adts;
        adts.Detect(data, length, mode);
        RequireInside(adts.GetResumePosition(), data, size);
        Require(adts.GetDataSize() <= size);
    }
    for (uint8_t strict : {uint8_t{0}, uint8_t{1}}) {
        SPL_AC3::AC3StreamDescriptor ac3;
        ac3.Detect(data, length, strict);
        RequireInside(ac3.GetResumePosition(), data, size);
        SPL_DTS::DTSStreamDescriptor dts;
        dts.Detect(data, signedLength, strict != 0);
        RequireInside(dts.GetResumePosition(), data, size);
        SPL_DTS::DTSHDStreamDescriptor dtshd;
        dtshd.Detect(data, signedLength, strict != 0);
        RequireInside(dtshd.GetResumePosition(), data, size);
    }
    SPL_AAC::AACStreamDescriptor loas;
    if (loas.DetectLOAS(data, length)) {
        Require(loas.IsLOAS() && loas.GetDataSize() <= size);
        const uint8_t* copy = loas.GetData();
        volatile uint8_t touch = copy[loas.GetDataSize() - 1];
        (void)touch;
    }
    RequireInside(loas.GetResumePosition(), data, size);
}

// Packets of 1 to 256 bytes, their lengths taken from the data itself.
void RunPacketFormats(const uint8_t* data, size_t size) {
    SPL_AES3::AES3StreamDescriptor aes3;
    SPL_LPCM::LPCMStream lpcm;
    EventCheck<SPL_LPCM::LPCMStream> check(data, data + size);
    lpcm.AddListener(&check);
    size_t at = 0;
    while (at < size) {
        const size_t packet = std::min<size_t>(size - at, 1 + data[at]);
        const auto length = static_cast<int32_t>(packet);
        aes3.Detect(data + at, length);
        SPL_AVCHDLPCM::AVCHDLPCMHdr bluray;
        bluray.Parse(data + at, length);
        lpcm.Process(at, data + at, length, false, true);
        lpcm.Process(at, data + at, length, false, false);
        SPL_LPCM::LPCMHdr header;
        if (header.Parse(data + at, length)) {
            header.IsPlausible();
        }
        at += packet;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Byte 0 chooses the chunk size of the loops; the rest is the data, in
    // an exact heap copy so that any read past its end is reported.
    const size_t chunk = 1 + (size_t{input[0]} * 37) % 4096;
    const size_t dataSize = size - 1;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[dataSize == 0 ? 1 : dataSize]);
    std::memcpy(copy.get(), input + 1, dataSize);
    const uint8_t* data = dataSize == 0 ? nullptr : copy.get();

    // The detection set buffers 32767 bytes of an audio stream before it
    // runs these detectors.
    RunDetectors(data, std::min<size_t>(dataSize, 32767));
    if (data == nullptr) {
        return 0;
    }
    // The loops see at most the first 16 KiB: many frames already, and a
    // fuzzing speed that lets the mutations reach them.
    const size_t loopSize = std::min<size_t>(dataSize, 16384);
    RunBoth<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>(data, loopSize, chunk);
    RunBoth<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>(data, loopSize, chunk);
    RunBoth<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>(data, loopSize, chunk);
    RunBoth<SPL_AAC::LOASParser, SPL_AAC::LOASParserConsumer, SPL_AAC::LOASStream>(data, loopSize, chunk);
    RunBoth<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer, SPL_DTS::DTSStream>(data, loopSize, chunk);
    RunBoth<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer, SPL_DTS::DTSHDStream>(data, loopSize, chunk);
    RunPacketFormats(data, loopSize);
    return 0;
}
