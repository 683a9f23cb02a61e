// Arbitrary seeking calls on an opened filter: the filter's input is
// connected once to a real transport stream (the connection opens
// navigation), and each input is a list of calls through the first output
// pin's IMediaSeeking and IMediaPosition with fuzzed formats, flags, 64-bit
// values and rates. Each call is one byte choosing it, then its arguments.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinInput.h"
#include "filter/DemuxerPinOutput.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/filter/support/ReaderPin.h"

namespace {

// The trap ends the process whether or not NDEBUG is defined, so a failed condition counts as a
// crash where an assert might be compiled out.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Built on the first input and reused by all later ones. The source bytes stay here beside the
// interfaces because the reader was given their address and must find them unchanged.
struct Opened {
    std::vector<uint8_t> source;
    DMX::DemuxerFilter* filter = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaPosition* position = nullptr;
};

// Each step that can fail is checked, so a setup that did not work traps on the first input
// instead of letting the run go on with null interfaces.
Opened* Open() {
    auto* opened = new Opened;
    std::ifstream in(DMX_FUZZ_STREAM, std::ios::binary);
    opened->source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream file that cannot be opened leaves the vector empty, just like an empty file, so
    // this one test catches both.
    Check(!opened->source.empty());
    HRESULT hr = S_OK;
    CUnknown* made = DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
    Check(made != nullptr);
    made->NonDelegatingAddRef();
    opened->filter = static_cast<DMX::DemuxerFilter*>(made);
    auto* reader = new Host::MemoryAsyncReader(opened->source.data(), opened->source.size());
    auto* pin = new FilterTest::ReaderPin(reader, FilterTest::ReaderPin::Allocator::Preferred);
    pin->AddRef();  // both live as long as the process
    CMediaType stream(&MEDIATYPE_Stream);
    // This has to precede the lookup of output pin 0, since the pins are made while the input
    // connects.
    Check(SUCCEEDED(opened->filter->InputPin()->ReceiveConnection(static_cast<IPin*>(pin), &stream)));
    DMX::DemuxerPinOutput* output = opened->filter->OutputPins()->GetPin(0);
    Check(output != nullptr);
    Check(SUCCEEDED(output->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&opened->seeking))));
    Check(SUCCEEDED(output->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&opened->position))));
    return opened;
}

// Cuts the input into arguments. Past the end it supplies zero bytes, so a call whose arguments
// are cut short still runs.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return position_ < size_; }
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // Takes eight bytes, highest first: if only 01 02 remain, the result is 0x0102000000000000.
    // The shifting is done unsigned, so high bits cannot overflow a signed value.
    int64_t Value() {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = value << 8 | Byte();
        return static_cast<int64_t>(value);
    }
    // Copies the bits rather than converting the number, so NaN, infinities and denormals can all
    // turn up. The bytes 3F F0 followed by six zeros give 1.0.
    double Real() {
        const int64_t bits = Value();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A remainder of 4 yields a null format; an exhausted input yields media time.
    const GUID* Format() {
        static const GUID* const formats[] = {&TIME_FORMAT_MEDIA_TIME, &TIME_FORMAT_FRAME, &TIME_FORMAT_BYTE,
                                              &TIME_FORMAT_SAMPLE, nullptr};
        return formats[Byte() % 5];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace

// libFuzzer calls this before the first input, so the variable is set before Open makes the
// filter. The process id keeps parallel runs out of each other's folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = "/tmp/fuzz_data_seeking-registry-" + std::to_string(getpid());
    setenv("DMX_REGISTRY_DIR", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Opened* opened = Open();
    IMediaSeeking* seeking = opened->seeking;
    IMediaPosition* position = opened->position;
    // The filter is shared, and case 0 of an earlier input may have left another format selected.
    seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    Input in(data, size);
    // Each call may run a seek computation: a few per input.
    for (int calls = 0; calls < 12 && in.More(); ++calls) {
        LONGLONG a = 0;
        LONGLONG b = 0;
        double seconds = 0;
        switch (in.Byte() % 12) {
        case 0:
            seeking->SetTimeFormat(in.Format());
            break;
        // Target and value are read in statements of their own because C++ leaves the order of
        // evaluating arguments open; only one read remains inside the call.
        case 1: {
            const GUID* target = in.Format();
            const LONGLONG value = in.Value();
            seeking->ConvertTimeFormat(&a, target, value, in.Format());
            break;
        }
        // Bit 7 of a flag byte passes a null pointer and the low seven bits are the flags: 0x81
        // means no value with flags 1, while 0x01 passes the value with the same flags.
        case 2: {
            a = in.Value();
            const DWORD startFlags = in.Byte();
            b = in.Value();
            const DWORD stopFlags = in.Byte();
            seeking->SetPositions((startFlags & 0x80) != 0 ? nullptr : &a, startFlags & 0x7F,
                                  (stopFlags & 0x80) != 0 ? nullptr : &b, stopFlags & 0x7F);
            break;
        }
        case 3:
            seeking->SetRate(in.Real());
            break;
        case 4:
            seeking->GetDuration(&a);
            seeking->GetStopPosition(&a);
            seeking->GetCurrentPosition(&a);
            break;
        case 5:
            seeking->GetPositions(&a, &b);
            seeking->GetAvailable(&a, &b);
            seeking->GetRate(&seconds);
            break;
        case 6:
            position->put_CurrentPosition(in.Real());
            break;
        case 7:
            position->put_StopTime(in.Real());
            break;
        case 8:
            position->put_Rate(in.Real());
            break;
        case 9:
            position->get_Duration(&seconds);
            position->get_CurrentPosition(&seconds);
            position->get_StopTime(&seconds);
            position->get_Rate(&seconds);
            break;
        // The byte is taken as signed, giving rates from -16.0 to 15.875 in steps of 0.125: 0x08
        // is 1.0, 0xF8 is -1.0 and 0 is a rate of zero.
        case 10:
            // Small rates and positions, where the seeks really run.
            seeking->SetRate(static_cast<double>(static_cast<int8_t>(in.Byte())) / 8.0);
            break;
        // Reached by remainder 11. In media time, with its 100 ns units, each step is 0.1 s, so
        // the byte 255 asks for 25.5 s. The null stop with flags 0 requests no change of the stop
        // position.
        default:
            a = static_cast<LONGLONG>(in.Byte()) * 1'000'000;
            seeking->SetPositions(&a, AM_SEEKING_AbsolutePositioning, nullptr, 0);
            break;
        }
    }
    return 0;
}
