// Arbitrary bytes down the whole data road of the filter, without a graph:
// an in-memory reader behind a minimal output pin connects to the filter's
// input pin (the connection opens the dispatcher and makes the pins), every
// output pin connects to a minimal input pin that takes and drops its
// samples, and the bytes are pulled into the input allocator's buffers in
// pieces the input chooses and received as the pull thread does, then the
// end of the pass. The first byte chooses:
//  - bit 0: the stream-parser variant, else the demultiplexer;
//  - bit 1: "Subpicture support";
//  - bits 2-7: the seed of the piece sizes.
// The source is an exact heap copy, so any read past its end is reported.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinInput.h"
#include "filter/DemuxerPinOutput.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/filter/support/ReaderPin.h"
#include "tests/filter/support/SinkPin.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// A downstream input pin that drops every sample, each one not empty.
class DroppingPin : public FilterTest::SinkPin {
public:
    DroppingPin() : SinkPin("dropping pin") {}

protected:
    void OnSample(IMediaSample* sample) override { Check(sample != nullptr && sample->GetActualDataLength() > 0); }
};

DMX::DemuxerFilter* MakeFilter(bool streamParser) {
    HRESULT hr = S_OK;
    CUnknown* made = streamParser ? DMX::DemuxerFilter::CreateStreamParser(nullptr, &hr)
                                  : DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
    Check(made != nullptr);
    made->NonDelegatingAddRef();
    return static_cast<DMX::DemuxerFilter*>(made);
}

// The pull thread's pass, over the input allocator's buffers.
void Pull(DMX::DemuxerFilter* filter, const uint8_t* source, size_t size, uint32_t seed) {
    DMX::CSequentialAllocator* allocator = filter->InputPin()->SequentialAllocator();
    Check(allocator != nullptr);
    Check(SUCCEEDED(allocator->Commit()));
    size_t position = 0;
    bool first = true;
    while (position < size) {
        IMediaSample* sample = nullptr;
        if (FAILED(allocator->GetBuffer(&sample, nullptr, nullptr, 0))) break;
        seed = seed * 1103515245u + 12345u;
        const size_t pieces[] = {1, 188, 2048, 65536, 1 + (seed >> 16) % 70000};
        const size_t want = std::min({pieces[(seed >> 8) % 5], size - position,
                                      static_cast<size_t>(sample->GetSize())});
        BYTE* buffer = nullptr;
        if (FAILED(sample->GetPointer(&buffer)) || buffer == nullptr) {
            sample->Release();
            break;
        }
        std::memcpy(buffer, source + position, want);
        sample->SetActualDataLength(static_cast<LONG>(want));
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(position) * UNITS;
        REFERENCE_TIME stop = static_cast<REFERENCE_TIME>(position + want) * UNITS;
        sample->SetTime(&start, &stop);
        sample->SetDiscontinuity(first ? TRUE : FALSE);
        first = false;
        HRESULT hr = S_OK;
        {
            CAutoLock receive(filter->ReceiveLock());
            hr = filter->Receive(sample, start, 0);
        }
        sample->Release();
        position += want;
        if (hr != S_OK) break;
    }
    filter->OnEndOfStream();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = "/tmp/fuzz_data_road-registry-" + std::to_string(getpid());
    setenv("DMX_REGISTRY_DIR", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const size_t length = size - 1;
    const std::unique_ptr<uint8_t[]> source(new uint8_t[length > 0 ? length : 1]);
    if (length > 0) std::memcpy(source.get(), data + 1, length);

    DMX::DemuxerFilter* filter = MakeFilter((control & 1) != 0);
    filter->GetConfig()->subpictureSupport = (control & 2) != 0;
    auto* reader = new Host::MemoryAsyncReader(source.get(), length);
    auto* sourcePin = new FilterTest::ReaderPin(reader, FilterTest::ReaderPin::Allocator::Preferred);
    sourcePin->AddRef();
    CMediaType stream(&MEDIATYPE_Stream);
    DMX::DemuxerPinInput* input = filter->InputPin();
    if (SUCCEEDED(input->ReceiveConnection(static_cast<IPin*>(sourcePin), &stream))) {
        std::vector<std::unique_ptr<DroppingPin, void (*)(DroppingPin*)>> sinks;
        const uint32_t count = filter->OutputPins()->GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            DMX::DemuxerPinOutput* pin = filter->OutputPins()->GetPin(static_cast<int>(i));
            auto* sink = new DroppingPin;
            sink->AddRef();
            sinks.emplace_back(sink, [](DroppingPin* p) { p->Release(); });
            if (pin == nullptr || FAILED(pin->Connect(static_cast<IPin*>(sink), nullptr))) continue;
            pin->SetQueuedDelivery(false);
            pin->Active();
        }
        Pull(filter, source.get(), length, control >> 2);
        for (uint32_t i = 0; i < count; ++i) {
            DMX::DemuxerPinOutput* pin = filter->OutputPins()->GetPin(static_cast<int>(i));
            if (pin == nullptr) continue;
            pin->Inactive();
            if (pin->IsConnected()) {
                IPin* peer = nullptr;
                if (SUCCEEDED(pin->ConnectedTo(&peer))) {
                    peer->Disconnect();
                    peer->Release();
                }
                pin->Disconnect();
            }
        }
        filter->InputPin()->SequentialAllocator()->Decommit();
        input->Disconnect();
    }
    sourcePin->Release();
    reader->Release();
    filter->NonDelegatingRelease();
    return 0;
}
