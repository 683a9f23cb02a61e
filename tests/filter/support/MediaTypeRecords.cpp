/*
 * Supplies canned inputs to tests that build media types. The VC-1 and AVS helpers run a detector
 * over a stream generated afresh on each call, and a failed detection marks the test failed but
 * still returns the record. The other two helpers are pure byte work: one splits an Annex B stream
 * into NAL units, the other packs parameter sets into a decoder configuration.
 */
#include "tests/filter/support/MediaTypeRecords.h"

#include <gtest/gtest.h>

#include "tests/parser/elementary/avs/AVSBuilder.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"

namespace MediaTypeRecords {

std::vector<uint8_t> Vc1Stream() { return VC1Fixture::Stream(VC1Fixture::Sequence{}); }

SPL_VC1::VC1StreamDescriptor Vc1Record() {
    const std::vector<uint8_t> bytes = Vc1Stream();
    SPL_VC1::VC1StreamDescriptor record;
    EXPECT_TRUE(record.Detect(bytes.data(), static_cast<int32_t>(bytes.size())));
    return record;
}

std::vector<uint8_t> AvsStream() { return AVSFixture::Stream(AVSFixture::Sequence{}, 4); }

SPL_AVS::AVSStreamDetector AvsRecord() {
    const std::vector<uint8_t> bytes = AvsStream();
    SPL_AVS::AVSStreamDetector record;
    EXPECT_TRUE(record.Detect(bytes.data(), static_cast<int32_t>(bytes.size()), 1));
    return record;
}

std::vector<std::vector<uint8_t>> NalUnitsOfType(const std::vector<uint8_t>& s, uint8_t type) {
    std::vector<size_t> starts;  // NAL header offsets
    // The bound keeps a header byte after each prefix, so a prefix that ends the stream opens no
    // unit.
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) starts.push_back(i + 3);
    }
    std::vector<std::vector<uint8_t>> units;
    for (size_t n = 0; n < starts.size(); ++n) {
        // For 00 00 01 67 AA 00 00 00 01 68 the starts are 3 and 9; end is 6, trimmed to 5,
        // leaving 67 AA.
        size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : s.size();
        while (end > starts[n] && s[end - 1] == 0) --end;  // trailing zero bytes belong to the next prefix
        if ((s[starts[n]] & 0x1F) == type) units.emplace_back(s.begin() + starts[n], s.begin() + end);
    }
    return units;
}

std::vector<uint8_t> AvcConfig(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps, uint32_t lengthSize) {
    // Profile, compatibility and level come from the bytes after the SPS header, or 0 if it is too
    // short. Four-byte lengths give 0xFF here.
    std::vector<uint8_t> c = {1, sps.size() > 1 ? sps[1] : uint8_t{0}, sps.size() > 2 ? sps[2] : uint8_t{0},
                              sps.size() > 3 ? sps[3] : uint8_t{0}, static_cast<uint8_t>(0xFC | (lengthSize - 1)),
                              0xE1};
    c.push_back(static_cast<uint8_t>(sps.size() >> 8));
    c.push_back(static_cast<uint8_t>(sps.size()));
    c.insert(c.end(), sps.begin(), sps.end());
    c.push_back(1);
    c.push_back(static_cast<uint8_t>(pps.size() >> 8));
    c.push_back(static_cast<uint8_t>(pps.size()));
    c.insert(c.end(), pps.begin(), pps.end());
    return c;
}

}  // namespace MediaTypeRecords
