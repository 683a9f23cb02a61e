/*
 * Recognises a transport stream by stepping from one parsable packet header to the next and
 * counting those that follow at one constant distance.
 */
#include "parser/containers/ts/TSStreamDescriptor.h"

#include <algorithm>

#include "parser/containers/ts/TSTransportStreamParser.h"

namespace SPL_TS {

namespace {

bool IsPacketSize(int64_t d) { return d == 188 || d == 192 || d == 204; }

}  // namespace

bool TSStreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
    TSTransportStreamParser parser;
    // The parser takes a signed 32-bit size, so a larger probe is cut to INT32_MAX.
    parser.SetBuffer(data, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
    uint32_t count = 0;
    const uint8_t* anchor = nullptr;

    while (const uint8_t* p = parser.FindNext()) {
        const int32_t available = parser.GetAvailable();
        if (!scratch.Parse(p, static_cast<uint32_t>(available))) {
            count = 0;
            continue;
        }
        // Resume the search exactly where the next packet should begin.
        if (available - 1 > static_cast<int32_t>(TSPacketHdr::kPacketSize)) {
            parser.Skip(static_cast<int32_t>(stride != 0 ? stride : TSPacketHdr::kPacketSize));
        }
        if (anchor == nullptr) {
            anchor = p;
            ++count;
        } else {
            // The anchor is the previous parsable packet. The first one counts as 1, so at stride
            // 188 the count reaches 16 at offset 15 x 188 = 2820. A wrong distance sets the count
            // to 0 but keeps this packet as anchor, so 16 further matching distances are then
            // needed.
            const int64_t d = p - anchor;
            anchor = p;
            if (IsPacketSize(d) && (stride == 0 || d == stride)) {
                stride = static_cast<uint32_t>(d);
                ++count;
            } else {
                stride = 0;
                count = 0;
            }
        }
        if (count > kRequiredCount) {
            SetDetected(true);
            return true;
        }
    }
    return false;
}

}  // namespace SPL_TS
