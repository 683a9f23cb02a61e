#pragma once
// H.264 supplemental enhancement information (nal_unit_type 6): walks the SEI
// messages, parses buffering period (payload type 0) and picture timing
// (payload type 1) with the current sequence parameter set, and lists the
// payload type of every message it passes.

#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/framework/BaseHeader.h"

#include <cstdint>
#include <vector>

namespace SPL_H264 {

struct H264ClockTimestamp {
    uint8_t clock_timestamp_flag = 0;
    uint8_t ct_type = 0;
    uint8_t nuit_field_based_flag = 0;
    uint8_t counting_type = 0;
    uint8_t full_timestamp_flag = 0;
    uint8_t discontinuity_flag = 0;
    uint8_t cnt_dropped_flag = 0;
    uint8_t n_frames = 0;
    uint8_t seconds_flag = 0;
    uint8_t seconds_value = 0;
    uint8_t minutes_flag = 0;
    uint8_t minutes_value = 0;
    uint8_t hours_flag = 0;
    uint8_t hours_value = 0;
    uint32_t time_offset = 0;
};

struct H264PictureTiming {
    static constexpr uint32_t kMaxClockTS = 3;

    uint8_t valid = 0;
    uint32_t cpb_removal_delay = 0;
    uint32_t dpb_output_delay = 0;
    uint32_t pic_struct = 0xFFFFFFFFu;
    uint32_t NumClockTS = 0;
    // The picture's display duration in frame periods.
    float durationFactor = 0.0f;
    H264ClockTimestamp clockTimestamps[kMaxClockTS];
};

struct H264BufferingPeriod {
    uint8_t valid = 0;
    uint32_t seq_parameter_set_id = 0;
    uint32_t nalCount = 0;
    uint32_t nal_initial_cpb_removal_delay[kMaxCpbCount] = {};
    uint32_t nal_initial_cpb_removal_delay_offset[kMaxCpbCount] = {};
    uint32_t vclCount = 0;
    uint32_t vcl_initial_cpb_removal_delay[kMaxCpbCount] = {};
    uint32_t vcl_initial_cpb_removal_delay_offset[kMaxCpbCount] = {};
};

class H264HdrSEI : public SPL::BaseHeaderSimple {
public:
    // Bytes after the NAL header that the message walk looks at.
    static constexpr int32_t kMaxExamined = 512;

    H264HdrSEI() = default;

    // Empties the payload-type list, then clears the valid flag. The picture
    // timing and buffering period records keep the last ones parsed.
    void Reset() override;
    // Always false: an SEI needs the sequence parameter set.
    virtual bool Parse(const uint8_t* data, int32_t size);

    // The SEI unit at a start code; sps is needed only for buffering period
    // and picture timing messages.
    bool ParseWithSPS(const uint8_t* data, int32_t size, const H264HdrSeqParSet& sps);
    bool IsStartCode(const uint8_t* data, int32_t size);
    bool HasPayloadType(uint32_t payloadType) const;
    // The last parse ran out of bytes: it examined every byte it was given,
    // fewer than kMaxExamined, without meeting the next start code, or a
    // message claimed more bytes than it was given. More bytes may hold more
    // messages, or make the unit parse.
    bool IsCut() const { return cut_; }

    // NumClockTS and the duration factor for a pic_struct value (9 to 15: 0 and 1.0).
    static uint32_t NumClockTSOf(uint32_t pic_struct);
    static float DurationFactorOf(uint32_t pic_struct);

    uint8_t startCodeLength = 0;
    uint8_t nal_ref_idc = 0;
    uint8_t nal_unit_type = 0;
    H264PictureTiming pictureTiming;
    H264BufferingPeriod bufferingPeriod;
    std::vector<uint32_t> payloadTypes;

private:
    bool WalkMessages(const uint8_t* rbsp, int32_t count, int32_t size, const H264HdrSeqParSet& sps);
    void ParseBufferingPeriod(const uint8_t* payload, int32_t size, const H264HdrSeqParSet& sps);
    void ParsePictureTiming(const uint8_t* payload, int32_t size, const H264HdrSeqParSet& sps);

    bool cut_ = false;
};

}  // namespace SPL_H264
