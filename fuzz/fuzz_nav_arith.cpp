// Feeds arbitrary values to the navigation arithmetic: seek-target unit
// conversion, every record kind's bit-rate estimate (rates, times, time-code
// times, unit timestamps, init mode, stream type, flags) and the source
// rate from the streams and the clock samples. Run under UBSan: no signed
// overflow, no float-to-integer overflow, no division by zero.
#include "config/EConfig.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamAVS.h"
#include "navigation/SRStreamH263.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVC1.h"
#include "navigation/SRStreamVES.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    template <typename T>
    T Take() {
        T value{};
        const size_t n = std::min(sizeof(T), size - std::min(at, size));
        std::memcpy(&value, data + std::min(at, size), n);
        at += sizeof(T);
        return value;
    }
    bool Empty() const { return at >= size; }
};

// Returns a newly allocated record of one of eight kinds; the last kind comes from the default
// branch. The frame duration is used by the VES and VC1 kinds only.
DMX::SRStream* MakeStream(uint8_t which, const SPL::StreamIdentifier& id, uint32_t bitRate, uint32_t frameDuration) {
    switch (which % 8) {
    case 0:
        return new DMX::SRStreamVES(id, bitRate, frameDuration, SPL_VES::VESStreamDetector());
    case 1:
        return new DMX::SRStreamH264(id, bitRate, SPL_H264::H264StreamDescriptor());
    case 2:
        return new DMX::SRStreamMPEG4(id, bitRate, SPL_MPEG4::MPEG4StreamDescriptor());
    case 3:
        return new DMX::SRStreamH263(id, bitRate, SPL_H263::H263StreamDescriptor());
    case 4:
        return new DMX::SRStreamVC1(id, bitRate, frameDuration);
    case 5:
        return new DMX::SRStreamAVS(id, bitRate, SPL_AVS::AVSStreamDetector());
    case 6:
        return new DMX::SRStreamAudio(id, bitRate);
    default:
        return new DMX::SRStreamPES(id, bitRate);
    }
}

void ConvertUnits(Input& in) {
    DMX::NavSeekPosition p;
    // Keeps the unit within 0 to 3; the other fields take any 64-bit value, negative ones
    // included.
    p.unit = in.Take<uint8_t>() % 4;
    p.bytePosition = in.Take<int64_t>();
    p.time = in.Take<int64_t>();
    p.frameNumber = in.Take<int64_t>();
    p.ConvertUnits(in.Take<uint32_t>(), in.Take<uint32_t>());
}

void Estimates(Input& in) {
    DMX::SRRoot root(nullptr);
    root.settings.streamType = in.Take<uint8_t>() % 24;
    root.settings.timestampsUsable = in.Take<uint8_t>() & 1;
    root.settings.alwaysPTSNavigation = in.Take<uint8_t>() & 1;
    const uint8_t count = 1 + in.Take<uint8_t>() % 4;
    // Asks for one to four streams but stops when the input runs out, so the root may end up with
    // none and the calls below must cope with that.
    for (uint8_t i = 0; i < count && !in.Empty(); ++i) {
        SPL::StreamIdentifier id;
        // The second argument grows with i, so the identifiers differ even when the first argument
        // repeats.
        id.Set(in.Take<uint8_t>() % 3, static_cast<uint8_t>(0xC0 + i), 0, 0, 0);
        DMX::SRStream* s = MakeStream(in.Take<uint8_t>(), id, in.Take<uint32_t>(), in.Take<uint32_t>());
        s->measuredBitRate = in.Take<uint32_t>();
        s->firstTime = in.Take<int64_t>();
        s->lastTime = in.Take<int64_t>();
        // The GOP times exist only in the VES record, so other kinds use no input here and the
        // fields that follow shift accordingly.
        if (auto* ves = dynamic_cast<DMX::SRStreamVES*>(s)) {
            ves->firstGopTime = in.Take<int64_t>();
            ves->lastGopTime = in.Take<int64_t>();
        }
        const uint8_t units = in.Take<uint8_t>() % 6;
        for (uint8_t u = 0; u < units; ++u) {
            s->units.Insert(u, new DMX::NavCollectionUnit(u, 3, in.Take<int64_t>()), 1);
        }
        root.AddStream(s);
    }
    // The clock samples are set after the streams have been added and before UpdateBitrate runs,
    // so that the rate calculation sees them.
    for (DMX::SRProgram* program : root) {
        program->firstClockSample.position = in.Take<int64_t>();
        program->firstClockSample.time = in.Take<int64_t>();
        program->lastClockSample.position = in.Take<int64_t>();
        program->lastClockSample.time = in.Take<int64_t>();
    }
    DMX::EConfig config(false);
    config.initMode = static_cast<EInitMode>(in.Take<uint8_t>() % 4);
    config.disableNavigationInitScan = (in.Take<uint8_t>() & 1) != 0;
    // The results from here on are not compared with anything; the sanitizer judges the
    // arithmetic.
    root.UpdateBitrate(in.Take<int64_t>(), config);
    root.UpdateProgramStartTimes();
    int64_t position = 0;
    root.GetSeekStartPosition(&position);
    root.GetFrameDuration();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    if (size == 0) {
        return 0;
    }
    // The lowest bit of the first byte selects the target, and setting at to 1 keeps that byte out
    // of the values.
    if ((data[0] & 1) == 0) {
        in.at = 1;
        // One conversion uses 33 bytes, so a 34-byte input gives exactly one call. A partial last
        // one is filled up with zeros.
        while (!in.Empty()) {
            ConvertUnits(in);
        }
    } else {
        in.at = 1;
        Estimates(in);
    }
    return 0;
}
