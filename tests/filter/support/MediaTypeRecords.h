#pragma once
// The detector records the media-type tests build types from: the real
// detectors over committed streams, and over the parser tests' hand-built
// VC-1 and AVS streams (ffmpeg writes neither).

#include <cstdint>
#include <string>
#include <vector>

#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"

namespace MediaTypeRecords {

// The hand-built 1920x1080 advanced-profile VC-1 stream without a display
// extension, and the detector's record of it.
std::vector<uint8_t> Vc1Stream();
SPL_VC1::VC1StreamDescriptor Vc1Record();
// The hand-built 1920x1080 4:2:0 AVS stream at 25 frames per second, 16:9.
std::vector<uint8_t> AvsStream();
SPL_AVS::AVSStreamDetector AvsRecord();

// The NAL units (header byte on) of an Annex B stream with nal_unit_type type.
std::vector<std::vector<uint8_t>> NalUnitsOfType(const std::vector<uint8_t>& stream, uint8_t type);
// An AVC decoder configuration record with one sequence and one picture
// parameter set and NAL lengths of lengthSize bytes.
std::vector<uint8_t> AvcConfig(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                               uint32_t lengthSize = 4);

}  // namespace MediaTypeRecords
