/*
 * Reads the messages of an SEI unit whose field lengths are given by a sequence parameter set.
 * ParseWithSPS makes a bounded copy free of emulation prevention bytes, and WalkMessages steps
 * through it by each message's declared size. Buffering period and picture timing messages are
 * decoded into a local record that replaces the stored one only when it is accepted; types 2 to 35
 * are merely listed. payloadTypes therefore tells which messages the current unit delivered, while
 * cut_ tells whether more input could complete it.
 */
#include "parser/elementary/h264/H264HdrSEI.h"

#include "parser/elementary/h264/H264HdrNU.h"
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/ParserHelpers.h"

#include <algorithm>
#include <array>
#include <new>

namespace SPL_H264 {

namespace {

// The payload reader is given at least this many bytes; the copy is padded
// with as many zeros so that it never reads past the copy.
constexpr int32_t kMinReaderBytes = 4;
// Payload types of messages that are listed without being read.
constexpr uint32_t kFirstListedOnly = 2;
// Both bounds are inclusive; a type of 36 or above ends the walk.
constexpr uint32_t kLastListedOnly = 35;
// Without any HRD the standard infers a 24-bit time_offset.
constexpr uint32_t kDefaultTimeOffsetLength = 24;

// Bytes of the emulation-free copy that belong to the unit: what
// SPL::CopyWithoutEmulationPrevention wrote from consumed source bytes, less
// the prefix 00 00 01 of a following start code.
int32_t CountCopiedBytes(const uint8_t* source, int32_t consumed) {
    // The last three source bytes. Starting at 0xFF keeps the first bytes from completing a 00 00
    // pattern that is not in the source.
    uint8_t b0 = 0xFF, b1 = 0xFF, b2 = 0xFF;
    int32_t written = 0;
    for (int32_t i = 0; i < consumed; ++i) {
        if (b0 == 0x00 && b1 == 0x00 && b2 == 0x01) {
            break;
        }
        const uint8_t b = source[i];
        // A 03 after two zeros was not copied, so 00 00 03 01 counts as 3 bytes.
        if (!(b == 0x03 && b1 == 0x00 && b2 == 0x00)) {
            ++written;
        }
        b0 = b1;
        b1 = b2;
        b2 = b;
    }
    if (b0 == 0x00 && b1 == 0x00 && b2 == 0x01) {
        // The prefix bytes were counted while it was being recognised: AA 00 00 01 gives 4, less 3
        // leaves 1.
        written -= 3;
    }
    return std::max(written, 0);
}

const H264HrdParameters* TimingHrd(const H264HdrSeqParSet& sps) {
    // The HRD flags count only when VUI is present. A null result makes the caller read no delays
    // and use the default time offset length.
    if (sps.vui_parameters_present_flag == 0) {
        return nullptr;
    }
    if (sps.nal_hrd_parameters_present_flag != 0) {
        return &sps.nalHrd;
    }
    if (sps.vcl_hrd_parameters_present_flag != 0) {
        return &sps.vclHrd;
    }
    return nullptr;
}

void ReadClockTimestamp(SPL::BitstreamReader& reader, uint32_t timeOffsetLength, H264ClockTimestamp& ts) {
    ts.clock_timestamp_flag = static_cast<uint8_t>(reader.ReadBit());
    // An absent timestamp takes just this one bit, and the next one starts right behind it.
    if (ts.clock_timestamp_flag == 0) {
        return;
    }
    ts.ct_type = static_cast<uint8_t>(reader.ReadBits(2));
    ts.nuit_field_based_flag = static_cast<uint8_t>(reader.ReadBit());
    ts.counting_type = static_cast<uint8_t>(reader.ReadBits(5));
    ts.full_timestamp_flag = static_cast<uint8_t>(reader.ReadBit());
    ts.discontinuity_flag = static_cast<uint8_t>(reader.ReadBit());
    ts.cnt_dropped_flag = static_cast<uint8_t>(reader.ReadBit());
    ts.n_frames = static_cast<uint8_t>(reader.ReadBits(8));
    // A full timestamp has all three values without flags between them, so seconds_flag,
    // minutes_flag and hours_flag are not set on this path.
    if (ts.full_timestamp_flag != 0) {
        ts.seconds_value = static_cast<uint8_t>(reader.ReadBits(6));
        ts.minutes_value = static_cast<uint8_t>(reader.ReadBits(6));
        ts.hours_value = static_cast<uint8_t>(reader.ReadBits(5));
    } else {
        // Each finer unit opens the way to the next: minutes can follow only seconds, and hours
        // only minutes.
        ts.seconds_flag = static_cast<uint8_t>(reader.ReadBit());
        if (ts.seconds_flag != 0) {
            ts.seconds_value = static_cast<uint8_t>(reader.ReadBits(6));
            ts.minutes_flag = static_cast<uint8_t>(reader.ReadBit());
            if (ts.minutes_flag != 0) {
                ts.minutes_value = static_cast<uint8_t>(reader.ReadBits(6));
                ts.hours_flag = static_cast<uint8_t>(reader.ReadBit());
                if (ts.hours_flag != 0) {
                    ts.hours_value = static_cast<uint8_t>(reader.ReadBits(5));
                }
            }
        }
    }
    if (timeOffsetLength != 0) {
        ts.time_offset = reader.ReadBits(timeOffsetLength);
    }
}

}  // namespace

// bufferingPeriod and pictureTiming are not cleared here; use HasPayloadType to learn whether the
// current unit supplied them.
void H264HdrSEI::Reset() {
    payloadTypes.clear();
    BaseHeaderSimple::Reset();
}

// The messages cannot be decoded without a sequence parameter set, so this form always fails;
// ParseWithSPS does the work.
bool H264HdrSEI::Parse(const uint8_t* /*data*/, int32_t /*size*/) {
    Reset();
    return false;
}

bool H264HdrSEI::IsStartCode(const uint8_t* data, int32_t size) {
    return IsStartCodeOfType(data, size, kNalSEI, startCodeLength);
}

bool H264HdrSEI::HasPayloadType(uint32_t payloadType) const {
    return std::find(payloadTypes.begin(), payloadTypes.end(), payloadType) != payloadTypes.end();
}

uint32_t H264HdrSEI::NumClockTSOf(uint32_t pic_struct) {
    static constexpr std::array<uint8_t, 9> kNumClockTS = {1, 1, 1, 2, 2, 3, 3, 2, 3};
    // A pic_struct of 3 gives 2 timestamps and 8 gives 3. Values from 9 up give 0, which
    // ParsePictureTiming treats as reserved.
    return pic_struct < kNumClockTS.size() ? kNumClockTS[pic_struct] : 0;
}

// The factor is in frame periods: 5 and 6 show three fields, 7 shows a frame twice and 8 three
// times.
float H264HdrSEI::DurationFactorOf(uint32_t pic_struct) {
    switch (pic_struct) {
        case 5:
        case 6:
            return 1.5f;
        case 7:
            return 2.0f;
        case 8:
            return 3.0f;
        default:
            return 1.0f;
    }
}

bool H264HdrSEI::ParseWithSPS(const uint8_t* data, int32_t size, const H264HdrSeqParSet& sps) {
    // Growing payloadTypes can throw; running out of memory is turned into an ordinary failure.
    try {
        Reset();
        cut_ = false;
        if (!IsStartCode(data, size)) {
            return false;
        }
        const NalHeaderByte header = SplitNalHeader(data[startCodeLength]);
        nal_ref_idc = header.nal_ref_idc;
        nal_unit_type = header.nal_unit_type;
        if (header.forbidden_zero_bit != 0) {
            return false;
        }
        const uint8_t* source = data + startCodeLength + 1;
        // The start code and header byte are taken off first: 100 bytes behind a 4-byte start code
        // leave 95, subject to the kMaxExamined limit.
        const int32_t length = std::min(size - startCodeLength - 1, kMaxExamined);
        std::array<uint8_t, kMaxExamined + kMinReaderBytes> copy{};
        const int32_t consumed = SPL::CopyWithoutEmulationPrevention(source, length, copy.data());
        const int32_t count = CountCopiedBytes(source, consumed);
        // More input can help only if the examined window was not full and no following start code
        // has closed the unit.
        cut_ = length < kMaxExamined && !HasStartCodePrefix(source, consumed);
        if (!WalkMessages(copy.data(), count, size, sps)) {
            // Only the base part is reset, so types listed before the failure remain in
            // payloadTypes.
            BaseHeaderSimple::Reset();
            return false;
        }
        SetValid(true);
        return true;
    } catch (const std::bad_alloc&) {
        BaseHeaderSimple::Reset();
        return false;
    }
}

bool H264HdrSEI::WalkMessages(const uint8_t* rbsp, int32_t count, int32_t size, const H264HdrSeqParSet& sps) {
    const uint8_t* p = rbsp;
    int32_t n = count;  // bytes of the copy not walked yet
    while (n >= 1) {
        const uint32_t payloadType = p[0];
        if (payloadType == 0x80) {
            break;  // rbsp trailing bits
        }
        int32_t headerBytes = 1;
        uint32_t payloadSize = 0;
        // Each FF adds 255 and the first other byte ends the size: FF FF 0A means 255 + 255 + 10 =
        // 520.
        while (headerBytes < n && p[headerBytes] == 0xFF) {
            payloadSize += 255;
            ++headerBytes;
        }
        if (headerBytes >= n) {
            break;  // the size is cut off
        }
        payloadSize += p[headerBytes];
        ++headerBytes;
        if (payloadSize == 0) {
            break;
        }
        // The comparison is with the whole input, not the examined copy. A message that fits the
        // input but not the copy is handled below and does not fail the unit.
        if (static_cast<int64_t>(payloadSize) > size) {
            cut_ = true;  // more than all the bytes given: whole only with more of them
            return false;
        }
        const bool listedOnly = payloadType >= kFirstListedOnly && payloadType <= kLastListedOnly;
        if (static_cast<int64_t>(payloadSize) > n - headerBytes) {
            // Runs past the examined bytes: its type is still known, but
            // nothing after it can be found.
            if (listedOnly) {
                payloadTypes.push_back(payloadType);
            }
            break;
        }
        const uint8_t* payload = p + headerBytes;
        const int32_t payloadBytes = static_cast<int32_t>(payloadSize);
        // The two decoders may decline a message without reporting it; the walk goes on to the
        // next one either way.
        if (payloadType == 0) {
            ParseBufferingPeriod(payload, payloadBytes, sps);
        } else if (payloadType == 1) {
            ParsePictureTiming(payload, payloadBytes, sps);
        } else if (listedOnly) {
            payloadTypes.push_back(payloadType);
        } else {
            break;
        }
        // The step uses the declared size, not the bits a decoder consumed, so a partly read
        // payload cannot shift the messages after it. Two header bytes and a 6-byte payload
        // advance by 8.
        p += headerBytes + payloadBytes;
        n -= headerBytes + payloadBytes;
    }
    // Stopping early is still a success, even when no message was listed.
    return true;
}

void H264HdrSEI::ParseBufferingPeriod(const uint8_t* payload, int32_t size, const H264HdrSeqParSet& sps) {
    // Without a valid parameter set the widths of the delay fields are unknown.
    if (!sps.IsValid()) {
        return;
    }
    SPL::BitstreamReader reader(false);
    // For a payload under 4 bytes the reader also sees what follows it in the copy, at the very
    // end the zero padding.
    reader.Init(payload, std::max(size, kMinReaderBytes));
    H264BufferingPeriod period;
    period.seq_parameter_set_id = reader.ReadUE();
    auto readSchedules = [&reader](const H264HrdParameters& hrd, uint32_t& count, uint32_t* delay,
                                   uint32_t* offset) {
        // Adding in 64 bits keeps 0xFFFFFFFF from wrapping to 0 and slipping past the limit.
        const uint64_t schedules = static_cast<uint64_t>(hrd.cpb_cnt_minus1) + 1;
        if (schedules > kMaxCpbCount) {
            return false;
        }
        count = static_cast<uint32_t>(schedules);
        // The mask holds the width between 1 and 32 bits; a stored 23 means 24 bits.
        const uint32_t bits = (hrd.initial_cpb_removal_delay_length_minus1 & 0x1F) + 1;
        for (uint32_t i = 0; i < count; ++i) {
            delay[i] = reader.ReadBits(bits);
            offset[i] = reader.ReadBits(bits);
        }
        return true;
    };
    const bool vui = sps.vui_parameters_present_flag != 0;
    if (vui && sps.nal_hrd_parameters_present_flag != 0 &&
        !readSchedules(sps.nalHrd, period.nalCount, period.nal_initial_cpb_removal_delay,
                       period.nal_initial_cpb_removal_delay_offset)) {
        return;
    }
    // The VCL schedules lie behind the NAL ones in the payload, so this block must stay second.
    if (vui && sps.vcl_hrd_parameters_present_flag != 0 &&
        !readSchedules(sps.vclHrd, period.vclCount, period.vcl_initial_cpb_removal_delay,
                       period.vcl_initial_cpb_removal_delay_offset)) {
        return;
    }
    period.valid = 1;
    // Reached only when all schedules were read; an earlier return leaves the previous record in
    // place and the type unlisted.
    bufferingPeriod = period;
    payloadTypes.push_back(0);
}

void H264HdrSEI::ParsePictureTiming(const uint8_t* payload, int32_t size, const H264HdrSeqParSet& sps) {
    if (!sps.IsValid() || sps.vui_parameters_present_flag == 0 || sps.timing_info_present_flag == 0) {
        return;
    }
    SPL::BitstreamReader reader(false);
    reader.Init(payload, std::max(size, kMinReaderBytes));
    H264PictureTiming timing;
    // The delays' lengths come from the NAL HRD, or from the VCL HRD when it
    // is the only one.
    const H264HrdParameters* hrd = TimingHrd(sps);
    // Without an HRD the payload has no delay fields, and pic_struct is its first item.
    if (hrd != nullptr) {
        timing.cpb_removal_delay = reader.ReadBits((hrd->cpb_removal_delay_length_minus1 & 0x1F) + 1);
        timing.dpb_output_delay = reader.ReadBits((hrd->dpb_output_delay_length_minus1 & 0x1F) + 1);
    }
    if (sps.pic_struct_present_flag != 0) {
        timing.pic_struct = reader.ReadBits(4);
        timing.NumClockTS = NumClockTSOf(timing.pic_struct);
        timing.durationFactor = DurationFactorOf(timing.pic_struct);
        if (timing.NumClockTS == 0) {
            // The whole message is dropped, delays included, and pictureTiming keeps its former
            // content.
            return;  // reserved pic_struct
        }
        const uint32_t timeOffsetLength =
            hrd != nullptr ? (hrd->time_offset_length & 0x1F) : kDefaultTimeOffsetLength;
        // NumClockTS is between 1 and 3 here.
        for (uint32_t i = 0; i < timing.NumClockTS; ++i) {
            ReadClockTimestamp(reader, timeOffsetLength, timing.clockTimestamps[i]);
        }
    } else {
        // With no pic_struct sent, the picture counts as one plain frame without timestamps.
        timing.pic_struct = 0;
        timing.NumClockTS = 0;
        timing.durationFactor = 1.0f;
    }
    timing.valid = 1;
    pictureTiming = timing;
    payloadTypes.push_back(1);
}

}  // namespace SPL_H264
