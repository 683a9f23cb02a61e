/*
 * Builds the MPEG-1/2 video record and estimates the source's bit rate. EstimateBitrate repairs
 * the declared rate, and ChooseRate then picks between it, the timestamp rate and the time-code
 * rate. The repaired rate stays in bitRate, while the choice goes to the settings. Limits on the
 * deviations depend on init mode, source type and how far the declared rate can be relied on.
 */
#include "navigation/SRStreamVES.h"

#include "analysis/NavAnalyzeVES.h"
#include "analysis/NavScanerVES.h"
#include "analysis/seek/NavScanerCalculatorVideoMpeg.h"

#include "config/SettingEnums.h"
#include "navigation/SRBitrate.h"
#include "navigation/SRRootSettings.h"
#include "navigation/index/IDXStreamVES.h"

namespace DMX {

namespace {
// A declared rate when the stream declares none.
constexpr uint32_t kDefaultVideoRate = 3000000;
// vbv_delay of a variable-rate stream.
constexpr uint16_t kVariableVbvDelay = 0xFFFF;

// Both bounds are exclusive, so a deviation of exactly 0 fails a test that starts at 0.0 and does
// not select the measured rate.
bool Between(double low, double value, double high) {
    return value > low && value < high;
}
}  // namespace

SRStreamVES::SRStreamVES(const SPL::StreamIdentifier& streamId, uint32_t bitRate, uint32_t frameDuration,
                         const SPL_VES::VESStreamDetector& detector)
    : SRStreamMachinery(streamId, SRStreamKind_MPEGVideo), frameDuration(frameDuration), detector(detector) {
    Own(std::make_unique<NavAnalyzeVES>(streamId, &units, this), std::make_unique<NavScanerVES>(streamId, &units),
        std::make_unique<IDXStreamVES>(streamId, this->detector),
        std::make_unique<NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBase<NavGopMpeg>>>(this, &units),
        std::make_unique<NavScanerCalculatorVideoMpeg<NavScanerCalculatorVideoBaseSpecial<NavGopMpeg>>>(this, &units));
    this->bitRate = bitRate;
}

void SRStreamVES::EstimateBitrate(int64_t length, uint32_t initMode) {
    CheckTimeDiscontinuity();
    const bool halve = detector.GetPictureHdr().vbv_delay == kVariableVbvDelay;
    // Kept before the repairs, because the tests below and in ChooseRate need the rate the stream
    // came with, not the default.
    const uint32_t entryRate = bitRate;
    if (bitRate == 0) {
        bitRate = kDefaultVideoRate;
    }
    // Compares the incoming rate, not the default: with none declared and 8,000,000 measured, 0 is
    // below 800,000 and the measured rate wins, whereas 3,000,000 would not have been.
    if (measuredBitRate != 0 && entryRate < measuredBitRate / 10) {
        bitRate = measuredBitRate;
    }
    uint32_t declared = bitRate;
    if (declared >= SRBitrate::kImplausibleRate) {
        declared = measuredBitRate != 0 ? measuredBitRate : SRBitrate::kFallbackRate;
        bitRate = declared;
    } else if (halve) {
        // Only a plausible rate is halved; the replacement above is used whole. bitRate is not
        // halved.
        declared /= 2;
    }
    const uint32_t rate = ChooseRate(declared, entryRate, halve, length, initMode);
    if (SRRootSettings* settings = GetSettings()) {
        settings->bitRate = rate;
    }
}

uint32_t SRStreamVES::ChooseRate(uint32_t declared, uint32_t entryRate, bool halve, int64_t length,
                                 uint32_t initMode) {
    SRRootSettings* settings = GetSettings();
    const double r1 = SRBitrate::MeasuredRate(length, firstTime, lastTime);
    const double r2 = SRBitrate::MeasuredRate(length, firstGopTime, lastGopTime);
    const double d1 = SRBitrate::Deviation(declared, r1);
    const double d2 = SRBitrate::Deviation(declared, r2);
    // Adding 1 turns the deviation into a ratio, so 1.0 means that both spans give the same rate.
    const double q = SRBitrate::Deviation(r1, r2) + 1.0;
    if (initMode == INIT_MODE_SIMPLE) {
        const bool ptsNavigation =
            settings != nullptr && settings->timestampsUsable != 0 && settings->alwaysPTSNavigation != 0;
        // Timestamps are tried before time codes, and navigation by timestamps widens their limit
        // from 20 to 100.
        if ((ptsNavigation && Between(0.0, d1, 100.0)) || Between(0.0, d1, 20.0)) {
            return SRBitrate::Use(r1);
        }
        return Between(0.0, d2, 20.0) ? SRBitrate::Use(r2) : declared;
    }
    const uint32_t streamType = settings != nullptr ? settings->streamType : 0;
    // A bare stream is judged by its time codes alone. Null settings give type 0, and the branch
    // writes through settings, so neither type constant may be 0.
    if (streamType == ZM_COMMON::ST_MPEG2_VIDEO || streamType == ZM_COMMON::ST_MPEG1_VIDEO) {
        if (Between(0.0, d2, 5.0)) {
            settings->seekMethod = NavSeekMethod_TimeCodes;
            return SRBitrate::Use(r2);
        }
        return declared;
    }
    const bool jumps = timeDiscontinuity != 0;
    // Both spans agree within 15 percent and lie near the declared rate. There is no lower bound
    // on d1 here, so 0 passes too.
    if (!jumps && d1 < 0.75 && q < 1.15) {
        return SRBitrate::Use(r2);
    }
    // The stream's own rate was plausible and not variable, so the limits are tight. An incoming
    // rate of 0 also counts as plausible here.
    if (entryRate < SRBitrate::kImplausibleRate && !halve) {
        if (!jumps && Between(0.0, d2, 0.7) && q < 1.5) {
            return SRBitrate::Use(r2);
        }
        return (!jumps && Between(0.0, d1, 1.75)) ? SRBitrate::Use(r1) : declared;
    }
    if (!jumps && Between(0.0, d1, 10.0)) {
        return SRBitrate::Use(r1);
    }
    // Reached with a doubtful declared rate. Time codes win only when the timestamps are far off,
    // as with d1 at 150 and d2 at 1; a time jump does not prevent this.
    return (Between(0.25, d2, 5.0) && d1 > 100.0) ? SRBitrate::Use(r2) : declared;
}

}  // namespace DMX
