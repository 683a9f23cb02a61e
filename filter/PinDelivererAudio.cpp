/*
 * Trims the first audio payload after a start or flush so that it begins on a frame header.
 * Deliver lets a record through untouched unless the pin is waiting, and otherwise asks
 * FirstFrameHeader for the number of bytes to skip.
 */
#include "filter/PinDelivererAudio.h"

#include "filter/DemuxerPinOutput.h"
#include "parser/elementary/aac/AACHdr.h"
#include "parser/elementary/ac3/AC3Hdr.h"
#include "parser/elementary/mpegaudio/AESHdr.h"

namespace DMX {

namespace {

template <class Header, class SyncTest>
int32_t FirstParsing(const uint8_t* data, int32_t size, SyncTest isSync) {
    Header header;
    for (int32_t i = 0; i + 1 < size; ++i) {
        // The sync test alone can match payload bytes by chance, so the header must parse as well.
        // With fewer than two bytes the loop never runs and the result is -1.
        if (isSync(data + i) && header.Parse(data + i, size - i)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

int32_t PinDelivererAudio::FirstFrameHeader(uint32_t kind, const uint8_t* data, int32_t size) {
    switch (kind) {
        case kMPEGAudio:
            return FirstParsing<SPL_AES::AESHdr>(data, size, SPL_AES::AESHdr::IsSync);
        case kAACADTS:
            return FirstParsing<SPL_AAC::AACHdr>(data, size, SPL_AAC::AACHdr::IsSync);
        case kAC3:
            return FirstParsing<SPL_AC3::AC3Hdr>(data, size, SPL_AC3::AC3Hdr::IsSyncWord);
        default:
            return 0;
    }
}

HRESULT PinDelivererAudio::Deliver(const DeliveryRecord& record, bool waitingForSync) {
    if (!waitingForSync || record.flag != 0 || GetPin()->DeliversPES()) {
        return GetPin()->DeliverSubSample(record);
    }
    // Has to be caught here: FirstFrameHeader returns 0 for this kind, which would let the payload
    // through.
    if (kind_ == kAACSL) {
        return S_FALSE;
    }
    const int32_t skip = FirstFrameHeader(kind_, record.data, record.size);
    if (skip < 0) {
        return S_FALSE;
    }
    // Only data and size change, the other fields stay as they came. A skip of 20 in 500 bytes
    // leaves 480.
    DeliveryRecord trimmed = record;
    trimmed.data += skip;
    trimmed.size -= skip;
    return GetPin()->DeliverSubSample(trimmed);
}

}  // namespace DMX
