#pragma once
// Shared by the registry tests: a stand-in for the filter's outside seeking
// callbacks, identifiers, and stream records of every kind built over
// hand-made detector records.

#include "navigation/NavOutsideSeeking.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamAVS.h"
#include "navigation/SRStreamH263.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVC1.h"
#include "navigation/SRStreamVES.h"
#include "navigation/SRStreamVoid.h"
#include "tests/parser/elementary/BitBuilder.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace RegistryTest {

// The owner's outside seeking: position callbacks present or not.
class TestOwner : public DMX::NavOutsideSeeking {
public:
    bool positionCallbacks = false;
    int lookups = 0;

    bool HasPositionCallbacks() const override { return positionCallbacks; }
    HRESULT LookupPosition(int64_t, uint8_t*) override {
        ++lookups;
        return positionCallbacks ? S_FALSE : E_FAIL;
    }
    int64_t GetExternalDuration() override { return std::numeric_limits<int64_t>::max(); }
};

inline SPL::StreamIdentifier PesId(uint32_t program, uint8_t streamId, uint8_t substreamId = 0) {
    SPL::StreamIdentifier id;
    id.Set(program, streamId, substreamId, 0, 0);
    return id;
}

inline SPL::StreamIdentifier PidId(uint32_t program, uint32_t pid) {
    SPL::StreamIdentifier id;
    id.Set(program, 0, 0, pid, 1);
    return id;
}

// An MPEG-2 video detector whose first picture has the given vbv_delay.
inline SPL_VES::VESStreamDetector VesDetector(uint16_t vbvDelay) {
    using VideoTest::StartCodeWith;
    const std::vector<uint8_t> bytes = VideoTest::Concat({
        StartCodeWith(0xB3, {{720, 12}, {576, 12}, {2, 4}, {3, 4}, {20000, 18}, {1, 1}, {112, 10}, {0, 3}}),
        StartCodeWith(0x00, {{0, 10}, {1, 3}, {vbvDelay, 16}, {0, 1}, {1, 3}, {0, 1}, {1, 3}}),
        std::vector<uint8_t>(16, 0x77),
    });
    SPL_VES::VESStreamDetector detector;
    detector.Detect(bytes.data(), VideoTest::Size(bytes), true);
    return detector;
}

// A valid video object layer with the given VOP timing.
struct TestVidObjLayer : SPL_MPEG4::MPEG4HdrVidObjLayer {
    TestVidObjLayer(bool valid, uint8_t fixedRate, uint32_t increment, uint16_t resolution) {
        SetValid(valid);
        fixed_vop_rate = fixedRate;
        fixed_vop_time_increment = increment;
        vop_time_increment_resolution = resolution;
    }
};

// An H.264 detector whose sequence parameter set may carry a variable-rate
// NAL HRD.
struct TestH264Descriptor : SPL_H264::H264StreamDescriptor {
    explicit TestH264Descriptor(bool variableRateHrd) {
        if (variableRateHrd) {
            GetSeqParSet().vui_parameters_present_flag = 1;
            GetSeqParSet().nal_hrd_parameters_present_flag = 1;
            GetSeqParSet().nalHrd.cbr_flag[0] = 0;
        }
    }
};

}  // namespace RegistryTest
