/*
 * Records the headers a VESStream is handed and turns them into the form of a trace, so that a
 * test can compare a whole stream with it. Each handler first stores its header or counts it, adds
 * an entry with kind, position and index, and then passes the event on to the base class. AsTrace
 * walks the entries in order of arrival and looks up each record by its index. WithoutStartCodes
 * strips from a trace header the elements that the records lack, so both sides hold the same
 * fields.
 */
#pragma once
// A VESStream that keeps a copy of every header it is handed, for the tests
// that run whole streams through the parse loop.

#include "parser/elementary/ves/VESStream.h"
#include "tests/parser/elementary/VideoTestSupport.h"

#include <cstdint>
#include <vector>

namespace VideoTest {

// The vectors are public for tests to read, but the entries refer to them by index: removing or
// reordering records would make AsTrace pick the wrong header or read out of range.
class RecordingVESStream : public SPL_VES::VESStream {
public:
    struct Entry {
        SPL_VES::E_VESStreamState kind;
        uint64_t position;
        // For user data, which has no vector, this is its running number from 0.
        size_t index;  // into the vector of that kind
    };

    // All kinds in one list, in order of arrival; the vectors below keep the order only within
    // their own kind.
    std::vector<Entry> entries;
    std::vector<SPL_VES::VESSeqHdr> seqHdrs;
    std::vector<SPL_VES::VESSeqExt> seqExts;
    std::vector<SPL_VES::VESGop> gops;
    std::vector<SPL_VES::VESPictureHdr> pictures;
    std::vector<SPL_VES::VESPictureCodingExt> codingExts;
    std::vector<SPL_VES::VESHdrSeqDisplayExt> displayExts;
    // Only the number of user data headers is kept, not their bytes.
    size_t userData = 0;

    bool OnSeqHdr(SPL_VES::VESSeqHdrEvent* e, SPL::ConsumeInfo* info) override {
        // Keep returns true, so the right side of the && runs each time and the base class decides
        // the result. The copy is made first, so a header is recorded even when the base handler
        // returns false. The other handlers that use Keep work the same way.
        return Keep(SPL_VES::VESStateSeqHdr, e, seqHdrs, *e->GetHeader()) && VESStream::OnSeqHdr(e, info);
    }
    bool OnSeqExt(SPL_VES::VESSeqExtEvent* e, SPL::ConsumeInfo* info) override {
        return Keep(SPL_VES::VESStateSeqExt, e, seqExts, *e->GetHeader()) && VESStream::OnSeqExt(e, info);
    }
    bool OnGop(SPL_VES::VESGopEvent* e, SPL::ConsumeInfo* info) override {
        return Keep(SPL_VES::VESStateGop, e, gops, *e->GetHeader()) && VESStream::OnGop(e, info);
    }
    bool OnPictureHdr(SPL_VES::VESPictureHdrEvent* e, SPL::ConsumeInfo* info) override {
        return Keep(SPL_VES::VESStatePictureHdr, e, pictures, *e->GetHeader()) && VESStream::OnPictureHdr(e, info);
    }
    bool OnPictureCodingExt(SPL_VES::VESPictureCodingExtEvent* e, SPL::ConsumeInfo* info) override {
        return Keep(SPL_VES::VESStatePictureCodingExt, e, codingExts, *e->GetHeader()) &&
               VESStream::OnPictureCodingExt(e, info);
    }
    bool OnSeqDisplayExt(SPL_VES::VESSeqDisplayExtEvent* e, SPL::ConsumeInfo* info) override {
        return Keep(SPL_VES::VESStateSeqDisplayExt, e, displayExts, *e->GetHeader()) &&
               VESStream::OnSeqDisplayExt(e, info);
    }
    bool OnUserData(SPL_VES::VESUserDataEvent* e, SPL::ConsumeInfo* info) override {
        // The old count becomes the index and the count then goes up: the first user data gets 0,
        // the second 1.
        entries.push_back({SPL_VES::VESStateUserData, e->GetPosition(), userData++});
        return VESStream::OnUserData(e, info);
    }

    // The headers as trace_headers names them, for comparing with ReadTrace.
    std::vector<TraceHeader> AsTrace() const;

private:
    // Appends a copy of the record and an entry pointing to it. It returns true only so that the
    // handlers can chain it with && before the base call.
    template <typename Record>
    bool Keep(SPL_VES::E_VESStreamState kind, SPL::BaseEvent* e, std::vector<Record>& into, const Record& record) {
        // The index is the size before the record is added, so the entry has to be pushed first.
        // With two records already there it is 2, the place the next line fills.
        entries.push_back({kind, e->GetPosition(), into.size()});
        into.push_back(record);
        return true;
    }
};

inline std::vector<TraceHeader> RecordingVESStream::AsTrace() const {
    std::vector<TraceHeader> headers;
    for (const Entry& entry : entries) {
        // A new header for each entry, so optional fields of one picture cannot carry over into
        // the next.
        TraceHeader h;
        auto& f = h.fields;
        // Has a case for each of the seven kinds the handlers push. A kind recorded without a case
        // here would come out with no name and no fields.
        switch (entry.kind) {
            case SPL_VES::VESStateSeqHdr: {
                const auto& s = seqHdrs[entry.index];
                h.name = "Sequence Header";
                // The field names are the keys of the comparison and must match the trace's
                // spelling exactly. Of the quantiser matrices only the load flags are listed, not
                // the coefficients.
                f = {{"horizontal_size_value", s.horizontal_size_value},
                     {"vertical_size_value", s.vertical_size_value},
                     {"aspect_ratio_information", s.aspect_ratio_information},
                     {"frame_rate_code", s.frame_rate_code},
                     {"bit_rate_value", s.bit_rate_value},
                     {"marker_bit", s.marker_bit},
                     {"vbv_buffer_size_value", s.vbv_buffer_size_value},
                     {"constrained_parameters_flag", s.constrained_parameters_flag},
                     {"load_intra_quantiser_matrix", s.load_intra_quantiser_matrix},
                     {"load_non_intra_quantiser_matrix", s.load_non_intra_quantiser_matrix}};
                break;
            }
            case SPL_VES::VESStateSeqExt: {
                const auto& s = seqExts[entry.index];
                h.name = "Sequence Extension";
                // The size, bit rate and buffer extensions are listed as their own fields, not
                // joined with the values of the sequence header.
                f = {{"profile_and_level_indication", s.profile_and_level_indication},
                     {"progressive_sequence", s.progressive_sequence},
                     {"chroma_format", s.chroma_format},
                     {"horizontal_size_extension", s.horizontal_size_extension},
                     {"vertical_size_extension", s.vertical_size_extension},
                     {"bit_rate_extension", s.bit_rate_extension},
                     {"marker_bit", s.marker_bit},
                     {"vbv_buffer_size_extension", s.vbv_buffer_size_extension},
                     {"low_delay", s.low_delay},
                     {"frame_rate_extension_n", s.frame_rate_extension_n},
                     {"frame_rate_extension_d", s.frame_rate_extension_d}};
                break;
            }
            case SPL_VES::VESStateGop: {
                // The time code packs, from the top, the drop flag in bit 24, hours from bit 19,
                // minutes from 13, a marker in 12, seconds from 6 and pictures from 0. The marker
                // is put in as a constant 1, not taken from the record. For 01:02:03 and picture 4
                // without drop: 524288 + 16384 + 4096 + 192 + 4 = 544964.
                const auto& g = gops[entry.index];
                h.name = "Group of Pictures Header";
                // trace_headers reads the time code as one 25-bit element.
                const int64_t timeCode = (int64_t{g.drop_frame_flag} << 24) | (int64_t{g.time_code_hours} << 19) |
                                         (int64_t{g.time_code_minutes} << 13) | (1 << 12) |
                                         (int64_t{g.time_code_seconds} << 6) | g.time_code_pictures;
                f = {{"time_code", timeCode}, {"closed_gop", g.closed_gop}, {"broken_link", g.broken_link}};
                break;
            }
            case SPL_VES::VESStatePictureHdr: {
                const auto& p = pictures[entry.index];
                h.name = "Picture Header";
                f = {{"temporal_reference", p.temporal_reference},
                     {"picture_coding_type", p.picture_coding_type},
                     {"vbv_delay", p.vbv_delay}};
                if (p.picture_coding_type == 2 || p.picture_coding_type == 3) {
                    f["full_pel_forward_vector"] = p.full_pel_forward_vector;
                    f["forward_f_code"] = p.forward_f_code;
                }
                // Only B pictures also have the backward fields, so type 2 ends with five fields
                // and type 3 with seven.
                if (p.picture_coding_type == 3) {
                    f["full_pel_backward_vector"] = p.full_pel_backward_vector;
                    f["backward_f_code"] = p.backward_f_code;
                }
                break;
            }
            case SPL_VES::VESStatePictureCodingExt: {
                const auto& c = codingExts[entry.index];
                h.name = "Picture Coding Extension";
                // The first index of f_code is the direction, 0 forward and 1 backward, the second
                // the component, 0 horizontal and 1 vertical. The brackets are part of the key.
                f = {{"f_code[0][0]", c.f_code[0][0]},
                     {"f_code[0][1]", c.f_code[0][1]},
                     {"f_code[1][0]", c.f_code[1][0]},
                     {"f_code[1][1]", c.f_code[1][1]},
                     {"intra_dc_precision", c.intra_dc_precision},
                     {"picture_structure", c.picture_structure},
                     {"top_field_first", c.top_field_first},
                     {"frame_pred_frame_dct", c.frame_pred_frame_dct},
                     {"concealment_motion_vectors", c.concealment_motion_vectors},
                     {"q_scale_type", c.q_scale_type},
                     {"intra_vlc_format", c.intra_vlc_format},
                     {"alternate_scan", c.alternate_scan},
                     {"repeat_first_field", c.repeat_first_field},
                     {"chroma_420_type", c.chroma_420_type},
                     {"progressive_frame", c.progressive_frame},
                     {"composite_display_flag", c.composite_display_flag}};
                // These five elements are in the stream only when the flag is set, so the header
                // has 16 fields without them and 21 with them.
                if (c.composite_display_flag != 0) {
                    f["v_axis"] = c.v_axis;
                    f["field_sequence"] = c.field_sequence;
                    f["sub_carrier"] = c.sub_carrier;
                    f["burst_amplitude"] = c.burst_amplitude;
                    f["sub_carrier_phase"] = c.sub_carrier_phase;
                }
                break;
            }
            case SPL_VES::VESStateSeqDisplayExt: {
                const auto& d = displayExts[entry.index];
                h.name = "Sequence Display Extension";
                f = {{"video_format", d.video_format},
                     {"colour_description", d.colour_description},
                     {"display_horizontal_size", d.display_horizontal_size},
                     {"marker_bit", d.marker_bit},
                     {"display_vertical_size", d.display_vertical_size}};
                // The three colour elements follow only when the flag is set; without it the
                // header has just the five fields above.
                if (d.colour_description != 0) {
                    f["colour_primaries"] = d.colour_primaries;
                    f["transfer_characteristics"] = d.transfer_characteristics;
                    f["matrix_coefficients"] = d.matrix_coefficients;
                }
                break;
            }
            case SPL_VES::VESStateUserData:
                // Named but left without fields, as only the count was kept. It still takes its
                // place in the list, so the headers after it stay lined up with the trace.
                h.name = "User Data";
                break;
        }
        headers.push_back(h);
    }
    return headers;
}

// The start-code elements of the trace, which the records do not keep.
inline TraceHeader WithoutStartCodes(TraceHeader h) {
    // One list serves all header kinds, because erasing a name the header does not have changes
    // nothing. extra_bit_picture is no start code, but AsTrace does not write it either. The
    // header comes in by value, so the caller's copy keeps its fields.
    for (const char* name : {"sequence_header_code", "extension_start_code", "extension_start_code_identifier",
                             "group_start_code", "picture_start_code", "extra_bit_picture", "user_data_start_code"}) {
        h.fields.erase(name);
    }
    return h;
}

}  // namespace VideoTest
