/*
 * Steps through a run of descriptors and dispatches each by its tag. Walk keeps the position and
 * ParseOne builds a local object of the matching class, lets it parse itself and passes it to a
 * callback. Container classes derive from this one and call Walk again on their content with a
 * higher depth, so the recursion ends at the depth check. The two methods communicate through
 * consumed, where 0 means that no size is known yet.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/containers/mpeg4/MPEG4DescriptorIOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"

namespace SPL_MPEG4 {

namespace {

// The SL configuration reads a one-byte size and does not bound its reads by
// it, so it is handed its content, within the bytes there are, behind a tag
// and a one-byte size. Its fields take well under 255 bytes.
bool ParseSLConfig(const uint8_t* data, uint32_t size, uint32_t& consumed, MPEG4DescriptorSLConfig& config) {
    MPEG4DescriptorHeader header;
    if (!header.Read(data, size)) {
        return false;
    }
    // Taken from the original header, since the copy may be shorter. A content byte behind a
    // four-byte size field claims 1 + 4 + 1 = 6 bytes, while the copy has 3.
    consumed = header.GetClaimedSize();
    std::array<uint8_t, 2 + 0xFF> framed{};
    const uint32_t length = std::min<uint32_t>(header.GetContentWithin(size), 0xFF);
    framed[0] = MPEG4DescriptorSLConfig::kTag;
    framed[1] = static_cast<uint8_t>(length);
    std::memcpy(framed.data() + 2, data + header.headerSize, length);
    uint32_t ignored = 0;
    // Empty content gives two bytes, which the configuration refuses; consumed is set all the
    // same.
    return config.Parse(framed.data(), length + 2, ignored);
}

}  // namespace

void MPEG4DescriptorParser::Parse(const uint8_t* data, uint32_t size) { Walk(data, size, 0); }

void MPEG4DescriptorParser::Walk(const uint8_t* data, uint32_t size, uint32_t depth) {
    // Depth 8 is still read, depth 9 is not.
    if (data == nullptr || depth > kMaxNesting) {
        return;
    }
    uint32_t at = 0;
    // at never passes size, so the subtraction cannot wrap, and ParseOne gets at least two bytes.
    while (size - at > 1) {
        const uint8_t* p = data + at;
        const uint32_t left = size - at;
        uint32_t consumed = 0;
        // A failed parse that did set consumed is skipped by that size. A successful one must set
        // it above 0, or the loop would not advance.
        if (!ParseOne(p, left, depth, consumed) && consumed == 0) {
            MPEG4DescriptorHeader header;
            if (!header.Read(p, left)) {
                return;
            }
            // At least 2, the tag and one size byte, so the walk moves on.
            consumed = header.GetClaimedSize();
        }
        // A size claimed past the end is cut to what is left, which ends the loop.
        at += std::min(consumed, left);
    }
}

// Expects consumed to be 0 on entry, as the unknown-tag case leaves it untouched for Walk to test.
bool MPEG4DescriptorParser::ParseOne(const uint8_t* data, uint32_t size, uint32_t depth, uint32_t& consumed) {
    switch (data[0]) {
        case MPEG4DescriptorIOD::kTag: {
            MPEG4DescriptorIOD iod;
            if (iod.Parse(data, size, consumed, depth)) {
                OnIOD(iod);
                return true;
            }
            return false;
        }
        case MPEG4DescriptorOD::kTag: {
            MPEG4DescriptorOD od;
            if (od.Parse(data, size, consumed, depth)) {
                OnObjectDescriptor(od);
                return true;
            }
            return false;
        }
        case MPEG4DescriptorES::kTag: {
            MPEG4DescriptorES es;
            if (es.Parse(data, size, consumed, depth)) {
                OnESDescriptor(es);
                return true;
            }
            return false;
        }
        case MPEG4DescriptorSLConfig::kTag: {
            MPEG4DescriptorSLConfig config;
            if (ParseSLConfig(data, size, consumed, config)) {
                OnSLConfig(config);
                return true;
            }
            return false;
        }
        case MPEG4DescriptorDecoderConfig::kTag: {
            MPEG4DescriptorDecoderConfig config;
            if (config.Parse(data, size, consumed)) {
                OnDecoderConfig(config);
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

}  // namespace SPL_MPEG4
