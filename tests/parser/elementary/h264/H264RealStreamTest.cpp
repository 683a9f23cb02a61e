// The header records, the slice tracker and the parse loop on the H.264
// streams libx264 made (tests/data/make-video.sh), checked against the
// trace_headers log and the frame list ffprobe wrote for each.

#include "parser/elementary/h264/H264HdrAccessUD.h"
#include "parser/elementary/h264/H264HdrPictParSet.h"
#include "parser/elementary/h264/H264HdrSEI.h"
#include "parser/elementary/h264/H264HdrSeqParSet.h"
#include "parser/elementary/h264/H264HdrSlice.h"

#include "tests/parser/elementary/h264/H264Recorder.h"
#include "tests/parser/elementary/h264/H264Trace.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace SPL_H264;

namespace {

// Each name selects the stream as well as the trace and frame list read for it, so a new entry
// needs all three.
const char* const kStreams[] = {"h264.264",           "h264_default.264",   "h264_bf0.264",
                                "h264_opengop.264",   "h264_hrd_cbr.264",   "h264_picstruct.264",
                                "h264_interlaced.264", "h264_ntsc.264",      "h264_gray_aud.264"};

// Values are widened to int64_t so that signed fields, such as slice_qp_delta, and unsigned ones
// compare with the trace in a single type.
template <typename Record>
using Getter = std::function<int64_t(const Record&)>;

// Trace field name and the record's value; a field the trace does not show
// for this unit is not compared. Returns the number compared.
template <typename Record>
int ExpectFields(const Record& record, const H264Trace::Nal& nal,
                  const std::vector<std::pair<std::string, Getter<Record>>>& fields, const std::string& where) {
    // Fields missing from the trace are skipped silently, so the count is the caller's only sign
    // that names matched at all. A mismatch is reported with EXPECT_EQ, and the remaining fields
    // are still compared.
    int compared = 0;
    for (const auto& [name, get] : fields) {
        if (nal.Has(name)) {
            EXPECT_EQ(get(record), nal.Get(name)) << where << ": " << name;
            ++compared;
        }
    }
    return compared;
}

// One token supplies both the trace key and the record member, so the two cannot drift apart.
// Fields that the trace spells differently are written out by hand in the lists.
#define FIELD(T, name) {#name, [](const T& r) { return static_cast<int64_t>(r.name); }}
// The key is the field without its prefix but with any index: HRD(nalHrd, cbr_flag[0]) looks up
// "cbr_flag[0]" and reads r.nalHrd.cbr_flag[0]. A key therefore cannot tell a NAL HRD from a VCL
// one.
#define HRD(prefix, field) {#field, [](const H264HdrSeqParSet& r) { return static_cast<int64_t>(r.prefix.field); }}

// The list is built on the first call and then shared, so the reference stays valid for the rest
// of the run. Conditional fields can be listed freely, because ExpectFields compares only those
// the trace shows for the unit at hand.
const std::vector<std::pair<std::string, Getter<H264HdrSeqParSet>>>& SpsFieldList() {
    static const std::vector<std::pair<std::string, Getter<H264HdrSeqParSet>>> list = {
        FIELD(H264HdrSeqParSet, nal_ref_idc),
        FIELD(H264HdrSeqParSet, nal_unit_type),
        FIELD(H264HdrSeqParSet, profile_idc),
        FIELD(H264HdrSeqParSet, constraint_set0_flag),
        FIELD(H264HdrSeqParSet, constraint_set1_flag),
        FIELD(H264HdrSeqParSet, constraint_set2_flag),
        FIELD(H264HdrSeqParSet, constraint_set3_flag),
        FIELD(H264HdrSeqParSet, level_idc),
        FIELD(H264HdrSeqParSet, seq_parameter_set_id),
        FIELD(H264HdrSeqParSet, chroma_format_idc),
        FIELD(H264HdrSeqParSet, separate_colour_plane_flag),
        FIELD(H264HdrSeqParSet, bit_depth_luma_minus8),
        FIELD(H264HdrSeqParSet, bit_depth_chroma_minus8),
        FIELD(H264HdrSeqParSet, qpprime_y_zero_transform_bypass_flag),
        FIELD(H264HdrSeqParSet, seq_scaling_matrix_present_flag),
        FIELD(H264HdrSeqParSet, log2_max_frame_num_minus4),
        FIELD(H264HdrSeqParSet, pic_order_cnt_type),
        FIELD(H264HdrSeqParSet, log2_max_pic_order_cnt_lsb_minus4),
        FIELD(H264HdrSeqParSet, delta_pic_order_always_zero_flag),
        FIELD(H264HdrSeqParSet, max_num_ref_frames),
        {"gaps_in_frame_num_allowed_flag",
         [](const H264HdrSeqParSet& r) { return static_cast<int64_t>(r.gaps_in_frame_num_value_allowed_flag); }},
        FIELD(H264HdrSeqParSet, pic_width_in_mbs_minus1),
        FIELD(H264HdrSeqParSet, pic_height_in_map_units_minus1),
        FIELD(H264HdrSeqParSet, frame_mbs_only_flag),
        FIELD(H264HdrSeqParSet, mb_adaptive_frame_field_flag),
        FIELD(H264HdrSeqParSet, direct_8x8_inference_flag),
        FIELD(H264HdrSeqParSet, frame_cropping_flag),
        FIELD(H264HdrSeqParSet, frame_crop_left_offset),
        FIELD(H264HdrSeqParSet, frame_crop_right_offset),
        FIELD(H264HdrSeqParSet, frame_crop_top_offset),
        FIELD(H264HdrSeqParSet, frame_crop_bottom_offset),
        FIELD(H264HdrSeqParSet, vui_parameters_present_flag),
        FIELD(H264HdrSeqParSet, aspect_ratio_info_present_flag),
        FIELD(H264HdrSeqParSet, aspect_ratio_idc),
        FIELD(H264HdrSeqParSet, sar_width),
        FIELD(H264HdrSeqParSet, sar_height),
        FIELD(H264HdrSeqParSet, overscan_info_present_flag),
        FIELD(H264HdrSeqParSet, overscan_appropriate_flag),
        FIELD(H264HdrSeqParSet, video_signal_type_present_flag),
        FIELD(H264HdrSeqParSet, video_format),
        FIELD(H264HdrSeqParSet, video_full_range_flag),
        FIELD(H264HdrSeqParSet, colour_description_present_flag),
        FIELD(H264HdrSeqParSet, colour_primaries),
        FIELD(H264HdrSeqParSet, transfer_characteristics),
        FIELD(H264HdrSeqParSet, matrix_coefficients),
        FIELD(H264HdrSeqParSet, chroma_loc_info_present_flag),
        FIELD(H264HdrSeqParSet, timing_info_present_flag),
        FIELD(H264HdrSeqParSet, num_units_in_tick),
        FIELD(H264HdrSeqParSet, time_scale),
        FIELD(H264HdrSeqParSet, fixed_frame_rate_flag),
        FIELD(H264HdrSeqParSet, nal_hrd_parameters_present_flag),
        FIELD(H264HdrSeqParSet, vcl_hrd_parameters_present_flag),
        FIELD(H264HdrSeqParSet, low_delay_hrd_flag),
        FIELD(H264HdrSeqParSet, pic_struct_present_flag),
        FIELD(H264HdrSeqParSet, bitstream_restriction_flag),
        FIELD(H264HdrSeqParSet, motion_vectors_over_pic_boundaries_flag),
        FIELD(H264HdrSeqParSet, max_bytes_per_pic_denom),
        FIELD(H264HdrSeqParSet, max_bits_per_mb_denom),
        FIELD(H264HdrSeqParSet, log2_max_mv_length_horizontal),
        FIELD(H264HdrSeqParSet, log2_max_mv_length_vertical),
        FIELD(H264HdrSeqParSet, max_num_reorder_frames),
        FIELD(H264HdrSeqParSet, max_dec_frame_buffering),
        // The streams carry at most a NAL HRD.
        HRD(nalHrd, cpb_cnt_minus1),
        HRD(nalHrd, bit_rate_scale),
        HRD(nalHrd, cpb_size_scale),
        HRD(nalHrd, bit_rate_value_minus1[0]),
        HRD(nalHrd, cpb_size_value_minus1[0]),
        HRD(nalHrd, cbr_flag[0]),
        HRD(nalHrd, initial_cpb_removal_delay_length_minus1),
        HRD(nalHrd, cpb_removal_delay_length_minus1),
        HRD(nalHrd, dpb_output_delay_length_minus1),
        HRD(nalHrd, time_offset_length),
    };
    return list;
}

// Signed fields such as pic_init_qp_minus26 and chroma_qp_index_offset keep their sign through the
// cast to int64_t.
const std::vector<std::pair<std::string, Getter<H264HdrPictParSet>>>& PpsFieldList() {
    static const std::vector<std::pair<std::string, Getter<H264HdrPictParSet>>> list = {
        FIELD(H264HdrPictParSet, nal_ref_idc),
        FIELD(H264HdrPictParSet, pic_parameter_set_id),
        FIELD(H264HdrPictParSet, seq_parameter_set_id),
        FIELD(H264HdrPictParSet, entropy_coding_mode_flag),
        FIELD(H264HdrPictParSet, bottom_field_pic_order_in_frame_present_flag),
        FIELD(H264HdrPictParSet, num_slice_groups_minus1),
        FIELD(H264HdrPictParSet, num_ref_idx_l0_default_active_minus1),
        FIELD(H264HdrPictParSet, num_ref_idx_l1_default_active_minus1),
        FIELD(H264HdrPictParSet, weighted_pred_flag),
        FIELD(H264HdrPictParSet, weighted_bipred_idc),
        FIELD(H264HdrPictParSet, pic_init_qp_minus26),
        FIELD(H264HdrPictParSet, pic_init_qs_minus26),
        FIELD(H264HdrPictParSet, chroma_qp_index_offset),
        FIELD(H264HdrPictParSet, deblocking_filter_control_present_flag),
        FIELD(H264HdrPictParSet, constrained_intra_pred_flag),
        FIELD(H264HdrPictParSet, redundant_pic_cnt_present_flag),
    };
    return list;
}

// The two list modification flags are paired by hand because the record calls them reordering
// flags. The syntax elements that repeat inside those modification loops are left out here; the
// test compares them through LastOf.
const std::vector<std::pair<std::string, Getter<H264HdrSlice>>>& SliceFieldList() {
    static const std::vector<std::pair<std::string, Getter<H264HdrSlice>>> list = {
        FIELD(H264HdrSlice, nal_ref_idc),
        FIELD(H264HdrSlice, nal_unit_type),
        FIELD(H264HdrSlice, first_mb_in_slice),
        FIELD(H264HdrSlice, slice_type),
        FIELD(H264HdrSlice, pic_parameter_set_id),
        FIELD(H264HdrSlice, frame_num),
        FIELD(H264HdrSlice, field_pic_flag),
        FIELD(H264HdrSlice, bottom_field_flag),
        FIELD(H264HdrSlice, idr_pic_id),
        FIELD(H264HdrSlice, pic_order_cnt_lsb),
        FIELD(H264HdrSlice, delta_pic_order_cnt_bottom),
        FIELD(H264HdrSlice, redundant_pic_cnt),
        FIELD(H264HdrSlice, direct_spatial_mv_pred_flag),
        FIELD(H264HdrSlice, num_ref_idx_active_override_flag),
        FIELD(H264HdrSlice, num_ref_idx_l0_active_minus1),
        FIELD(H264HdrSlice, num_ref_idx_l1_active_minus1),
        {"ref_pic_list_modification_flag_l0",
         [](const H264HdrSlice& r) { return static_cast<int64_t>(r.ref_pic_list_reordering_flag_l0); }},
        {"ref_pic_list_modification_flag_l1",
         [](const H264HdrSlice& r) { return static_cast<int64_t>(r.ref_pic_list_reordering_flag_l1); }},
        FIELD(H264HdrSlice, luma_log2_weight_denom),
        FIELD(H264HdrSlice, chroma_log2_weight_denom),
        FIELD(H264HdrSlice, no_output_of_prior_pics_flag),
        FIELD(H264HdrSlice, long_term_reference_flag),
        FIELD(H264HdrSlice, adaptive_ref_pic_marking_mode_flag),
        FIELD(H264HdrSlice, cabac_init_idc),
        FIELD(H264HdrSlice, slice_qp_delta),
        FIELD(H264HdrSlice, disable_deblocking_filter_idc),
        FIELD(H264HdrSlice, slice_alpha_c0_offset_div2),
        FIELD(H264HdrSlice, slice_beta_offset_div2),
    };
    return list;
}

#undef FIELD
#undef HRD

// The last value of a field the trace shows several times.
int64_t LastOf(const H264Trace::Nal& nal, const std::string& name) {
    // An absent field also gives 0, so callers check Has first to tell that from a real zero.
    int64_t value = 0;
    for (const H264Trace::Field& f : nal.fields) {
        if (f.name == name) value = f.value;
    }
    return value;
}

// Flattens the packets into one list in stream order, so that entry i describes the same unit as
// entry i of the Annex B split.
std::vector<H264Trace::Nal> PacketNals(const H264Trace::Trace& trace) {
    std::vector<H264Trace::Nal> nals;
    for (const H264Trace::Packet& p : trace.packets) {
        nals.insert(nals.end(), p.nals.begin(), p.nals.end());
    }
    return nals;
}

// The parameter is a stream's file name; the fixture holds no state, and each test reads its files
// afresh.
class H264RealStreamTest : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Walks the units of the file and the units of the trace in step. Each unit is parsed with the
// record class for its nal_unit_type and then compared field by field, with the unit's index and
// byte offset in every failure message.
TEST_P(H264RealStreamTest, HeadersMatchTheTrace) {
    const std::string name = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    const H264Trace::Trace trace = H264Trace::Read(name);
    const std::vector<H264Trace::AnnexBUnit> units = H264Trace::SplitAnnexB(bytes);
    const std::vector<H264Trace::Nal> nals = PacketNals(trace);
    ASSERT_FALSE(units.empty());
    // The loop indexes nals with the index of units, so a difference in number has to end the test
    // here.
    ASSERT_EQ(units.size(), nals.size());

    // These hold the latest parameter sets and live outside the loop because SEI and slice units
    // are parsed against them. A set must therefore come before the units that use it, and a set
    // that fails to parse ends the test, since what follows could not be read properly.
    H264HdrSeqParSet sps;
    H264HdrPictParSet pps;
    std::map<std::string, int> counts;
    // Totalled over SPS, PPS and slice units and held at the end to ten per slice header, so 250
    // slices need at least 2500 comparisons. Without that floor, field names that never matched
    // the trace would let the test pass with nothing compared.
    int compared = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const H264Trace::AnnexBUnit& unit = units[i];
        const H264Trace::Nal& nal = nals[i];
        const std::string where = name + " unit " + std::to_string(i) + " at " + std::to_string(unit.offset);
        ++counts[nal.kind];
        switch (unit.nalUnitType) {
            case 7:
                // The kind is checked before parsing, so a trace that has slipped out of step with
                // the file shows up as that and not as a string of wrong values.
                ASSERT_EQ(nal.kind, "Sequence Parameter Set") << where;
                ASSERT_TRUE(sps.Parse(unit.data, unit.size)) << where;
                compared += ExpectFields(sps, nal, SpsFieldList(), where);
                break;
            case 8:
                ASSERT_EQ(nal.kind, "Picture Parameter Set") << where;
                ASSERT_TRUE(pps.Parse(unit.data, unit.size)) << where;
                compared += ExpectFields(pps, nal, PpsFieldList(), where);
                break;
            case 6: {
                ASSERT_EQ(nal.kind, "Supplemental Enhancement Information") << where;
                H264HdrSEI sei;
                // The SPS is needed because it sets the bit lengths of the delay fields and says
                // whether pic_struct is present.
                ASSERT_TRUE(sei.ParseWithSPS(unit.data, unit.size, sps)) << where;
                std::vector<uint32_t> types;
                // The trace shows this field once for each message. For payload types below 255
                // that single byte is the whole type, so the collected list gives the messages in
                // order.
                for (const H264Trace::Field& f : nal.fields) {
                    if (f.name == "last_payload_type_byte") types.push_back(static_cast<uint32_t>(f.value));
                }
                EXPECT_EQ(sei.payloadTypes, types) << where;
                if (sei.HasPayloadType(0)) {
                    EXPECT_EQ(sei.bufferingPeriod.seq_parameter_set_id, nal.Get("seq_parameter_set_id")) << where;
                    // Only the first entry, index 0, of the NAL delays is compared.
                    EXPECT_EQ(sei.bufferingPeriod.nal_initial_cpb_removal_delay[0],
                              nal.Get("initial_cpb_removal_delay[0]")) << where;
                    EXPECT_EQ(sei.bufferingPeriod.nal_initial_cpb_removal_delay_offset[0],
                              nal.Get("initial_cpb_removal_delay_offset[0]")) << where;
                }
                if (sei.HasPayloadType(1)) {
                    const H264PictureTiming& t = sei.pictureTiming;
                    // An SPS can leave the delays or pic_struct out of the message. The trace then
                    // has no such field, and the record is expected to hold 0.
                    EXPECT_EQ(t.cpb_removal_delay, nal.GetOr("cpb_removal_delay", 0)) << where;
                    EXPECT_EQ(t.dpb_output_delay, nal.GetOr("dpb_output_delay", 0)) << where;
                    EXPECT_EQ(t.pic_struct, nal.GetOr("pic_struct", 0)) << where;
                    // NumClockTS comes from the parsed record, and Get looks up one flag in the
                    // trace for each k below it.
                    for (uint32_t k = 0; k < t.NumClockTS; ++k) {
                        const std::string flag = "clock_timestamp_flag[" + std::to_string(k) + "]";
                        EXPECT_EQ(t.clockTimestamps[k].clock_timestamp_flag, nal.Get(flag)) << where;
                    }
                }
                break;
            }
            case 1:
            case 5: {
                ASSERT_EQ(nal.kind, "Slice Header") << where;
                H264HdrSlice slice;
                ASSERT_TRUE(slice.ParseWithParSets(unit.data, unit.size, sps, pps)) << where;
                compared += ExpectFields(slice, nal, SliceFieldList(), where);
                if (nal.Has("modification_of_pic_nums_idc")) {
                    // The record keeps one value where the trace shows one per pass of the
                    // modification loop. The syntax ends that loop with the value 3, so 3 is what
                    // both sides should give.
                    EXPECT_EQ(slice.reordering_of_pic_nums_idc, LastOf(nal, "modification_of_pic_nums_idc")) << where;
                }
                if (nal.Has("abs_diff_pic_num_minus1")) {
                    EXPECT_EQ(slice.abs_diff_pic_num_minus1, LastOf(nal, "abs_diff_pic_num_minus1")) << where;
                }
                break;
            }
            case 9: {
                ASSERT_EQ(nal.kind, "Access Unit Delimiter") << where;
                H264HdrAccessUD delimiter;
                // No fields are compared for a delimiter, and nothing later depends on it, so a
                // failed parse is noted and the walk goes on.
                EXPECT_TRUE(delimiter.Parse(unit.data, unit.size)) << where;
                break;
            }
            default:
                // The cast makes the type print as a number, since a uint8_t would be streamed as
                // a character.
                ADD_FAILURE() << where << ": unexpected nal_unit_type " << int(unit.nalUnitType);
        }
    }
    EXPECT_GE(counts["Sequence Parameter Set"], 1) << name;
    EXPECT_GE(counts["Slice Header"], 10) << name;
    // Most syntax elements of every unit were compared.
    EXPECT_GE(compared, 10 * counts["Slice Header"]) << name;
}

// Checks that the slice tracker starts a frame exactly where the trace starts a packet, whatever
// the size of the pieces in which the loop receives the stream.
TEST_P(H264RealStreamTest, NewFramesAreTheAccessUnits) {
    const std::string name = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    const H264Trace::Trace trace = H264Trace::Read(name);
    const std::vector<H264Trace::Frame> frames = H264Trace::ReadFrames(name);
    // Where each access unit (one packet of the trace) begins.
    std::vector<uint64_t> starts;
    // Running sum of the packet sizes: packets of 700 and 300 bytes give starts 0 and 700 and a
    // final offset of 1000. The final sum must equal the file size, or the starts would not be
    // offsets into the file.
    uint64_t offset = 0;
    for (const H264Trace::Packet& p : trace.packets) {
        starts.push_back(offset);
        offset += p.bytes;
    }
    ASSERT_EQ(offset, bytes.size());

    // From 1 MiB down to 777 bytes, so that units and start codes also fall across the edges of
    // pieces. Every size gets a new loop, which keeps state from one run out of the next.
    for (size_t chunk : {size_t{1} << 20, size_t{4096}, size_t{777}}) {
        H264Test::Loop loop;
        H264Test::Drive(loop, bytes, chunk);
        const H264Test::RecordingStream& stream = loop.GetStream();
        EXPECT_EQ(stream.FrameCount(), frames.size()) << name << " in pieces of " << chunk;
        EXPECT_EQ(stream.FrameCount(), trace.packets.size()) << name << " in pieces of " << chunk;
        // Every unit gave its event: the loop misses none, also across pieces.
        std::vector<uint8_t> types;
        for (const H264Trace::AnnexBUnit& unit : H264Trace::SplitAnnexB(bytes)) types.push_back(unit.nalUnitType);
        // Comparing the whole sequence catches a lost, doubled or reordered event, which an equal
        // count could hide.
        EXPECT_EQ(stream.kinds, types) << name << " in pieces of " << chunk;
        // Every slice lies in the access unit its frame began in.
        size_t frame = 0;
        for (const H264Test::SliceRecord& r : stream.slices) {
            // The first slice belongs to frame 0 and must not advance the index, so it is
            // recognised by its position. Each later slice that opens a frame moves on by one.
            if (r.newFrame && r.position != stream.slices.front().position) ++frame;
            // Guards the indexing below when the tracker reports more frames than there are
            // packets.
            ASSERT_LT(frame, starts.size());
            // A lower bound, not equality, because a delimiter, parameter sets or SEI may stand
            // before the first slice of an access unit. With starts 0 and 700, a slice at 720 that
            // opens frame 1 is correct. The last frame has no following start to be checked
            // against.
            EXPECT_GE(r.position, starts[frame]) << name;
            if (frame + 1 < starts.size()) {
                EXPECT_LT(r.position, starts[frame + 1]) << name;
            }
        }
    }
}

// Sorts the frames by the tracker's order counts and expects ffprobe's presentation order. This is
// done one IDR period at a time, because order counts start again at an IDR and cannot be compared
// across it.
TEST_P(H264RealStreamTest, OrderCountsGivePresentationOrder) {
    const std::string name = GetParam();
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    const std::vector<H264Trace::Frame> frames = H264Trace::ReadFrames(name);
    H264Test::Loop loop;
    H264Test::Drive(loop, bytes, 1 << 20);
    // Per frame in decoding order: its order count and whether it is an IDR.
    std::vector<std::pair<int64_t, bool>> decoded;
    for (const H264Test::SliceRecord& r : loop.GetStream().slices) {
        if (r.newFrame) decoded.emplace_back(r.picOrderCnt, r.slice.IsIdr());
    }
    // Decoding indices from ffprobe are matched with positions in decoded, so both lists must
    // cover the same frames.
    ASSERT_EQ(decoded.size(), frames.size());
    // ffprobe lists frames in presentation order with their decoding index.
    std::vector<int64_t> presented;
    for (const H264Trace::Frame& f : frames) presented.push_back(f.codedPictureNumber);

    // Within each IDR period, decoding indices sorted by order count are the
    // presentation order.
    size_t begin = 0;
    int periods = 0;
    while (begin < decoded.size()) {
        // Starting one past begin keeps the IDR that opens the period from ending it, and
        // guarantees that the outer loop advances.
        size_t end = begin + 1;
        while (end < decoded.size() && !decoded[end].second) ++end;
        std::vector<int64_t> byOrderCount;
        // The indices count from the start of the stream, not of the period, so the comparison can
        // use them directly on decoded and they match ffprobe's numbering.
        for (size_t k = begin; k < end; ++k) byOrderCount.push_back(static_cast<int64_t>(k));
        // Order counts 0, 8, 4, 2, 6 in decoding order give the indices 0, 3, 2, 4, 1. Frames with
        // equal counts would stay in decoding order.
        std::stable_sort(byOrderCount.begin(), byOrderCount.end(),
                         [&](int64_t a, int64_t b) { return decoded[a].first < decoded[b].first; });
        std::vector<int64_t> expected;
        for (int64_t n : presented) {
            // Keeps the frames of this period, in the order in which they are presented.
            if (n >= static_cast<int64_t>(begin) && n < static_cast<int64_t>(end)) expected.push_back(n);
        }
        EXPECT_EQ(byOrderCount, expected) << name << " period from frame " << begin;
        begin = end;
        ++periods;
    }
    // With no frames at all the loop above would not run and nothing would have been compared.
    EXPECT_GE(periods, 1);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "h264_bf0.264"
// becomes "h264_bf0_264". Two streams whose names differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Streams, H264RealStreamTest, ::testing::ValuesIn(kStreams), [](const auto& info) {
    std::string n = info.param;
    // The cast avoids passing a negative char to isalnum, which is undefined.
    std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return n;
});

// Checks values derived from the SPS and the first picture timing message against constants,
// independently of the trace.
TEST(H264RealStreamValuesTest, FrameDurationBitRateAndPictureStructure) {
    struct Case {
        const char* name;
        uint32_t duration;
        uint32_t bitRate;
        uint32_t picStruct;  // of the first picture timing message, or 0xFFFFFFFF without one
        // Type 2 makes output order follow decoding order; it is expected for h264_bf0.264 alone.
        uint8_t pocType;
    };
    for (const Case& c : {Case{"h264_default.264", 400000, 0, 0xFFFFFFFFu, 0},
                          Case{"h264_ntsc.264", 333666, 0, 0xFFFFFFFFu, 0},
                          Case{"h264_bf0.264", 400000, 0, 0xFFFFFFFFu, 2},
                          Case{"h264_hrd_cbr.264", 400000, 200000, 0, 0},
                          Case{"h264_picstruct.264", 400000, 0, 0, 0},
                          Case{"h264_interlaced.264", 400000, 0, 3, 0}}) {
        const std::vector<uint8_t> bytes = TestData::ReadFile(c.name);
        H264Test::Loop loop;
        H264Test::Drive(loop, bytes, 1 << 20);
        const H264Test::RecordingStream& stream = loop.GetStream();
        // The recorder overwrites its sps with every SPS event, so these checks see the last one
        // in the stream.
        EXPECT_EQ(stream.sps.GetAvgTimePerFrame(), c.duration) << c.name;
        EXPECT_EQ(stream.sps.GetBitRate(), c.bitRate) << c.name;
        EXPECT_EQ(stream.sps.pic_order_cnt_type, c.pocType) << c.name;
        // Stays at this marker when no picture timing message is found, which is what the first
        // three cases expect; 0 could not serve, as it is a real pic_struct.
        uint32_t picStruct = 0xFFFFFFFFu;
        for (const H264HdrSEI& sei : stream.seis) {
            if (sei.HasPayloadType(1)) {
                picStruct = sei.pictureTiming.pic_struct;
                if (c.picStruct == 3) {
                    // A pic_struct of 3 is a top field followed by a bottom field, and each field
                    // has its own clock timestamp.
                    EXPECT_EQ(sei.pictureTiming.NumClockTS, 2u) << c.name;
                }
                break;
            }
        }
        EXPECT_EQ(picStruct, c.picStruct) << c.name;
    }
}
