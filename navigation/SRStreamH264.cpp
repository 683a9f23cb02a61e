/*
 * Builds the H.264 record and estimates the source's bit rate. The estimate first settles a
 * declared rate from the bitRate field, the HRD flags and the measured rate, then compares it with
 * the rate over the timestamp span. The init mode decides how far the two may differ before the
 * declared rate is kept.
 */
#include "navigation/SRStreamH264.h"

#include "analysis/NavAnalyzeH264.h"
#include "analysis/NavScanerH264.h"
#include "analysis/seek/NavScanerCalculatorVideoH264.h"

#include "config/SettingEnums.h"
#include "navigation/SRBitrate.h"
#include "navigation/SRRootSettings.h"
#include "navigation/index/IDXStreamH264.h"

namespace DMX {

SRStreamH264::SRStreamH264(const SPL::StreamIdentifier& streamId, uint32_t bitRate,
                           const SPL_H264::H264StreamDescriptor& detector)
    : SRStreamMachinery(streamId, SRStreamKind_H264), detector(detector) {
    // The last argument is the lookup calculator that GetCalculator may choose. The index builder
    // is given the member, not the constructor's argument of the same name, which may not outlive
    // the call.
    Own(std::make_unique<NavAnalyzeH264>(streamId, &units, this), std::make_unique<NavScanerH264>(streamId, &units),
        std::make_unique<IDXStreamH264>(streamId, this->detector),
        std::make_unique<NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBase<NavGopH264>>>(this, &units),
        std::make_unique<NavScanerCalculatorVideoH264<NavScanerCalculatorVideoBaseSpecial<NavGopH264>>>(this, &units));
    this->bitRate = bitRate;
}

uint32_t SRStreamH264::GetFrameDuration() const {
    return detector.GetSeqParSet().GetAvgTimePerFrame();
}

void SRStreamH264::EstimateBitrate(int64_t length, uint32_t initMode) {
    CheckTimeDiscontinuity();
    // Taken before bitRate can be replaced below, so the wider window applies exactly when the
    // stream came in without a declared rate.
    const double window = bitRate != 0 ? 1.75 : 3.5;
    const SPL_H264::H264HdrSeqParSet& sps = detector.GetSeqParSet();
    uint32_t declared = bitRate;
    // A variable-rate HRD declares its peak.
    if (sps.vui_parameters_present_flag != 0 && sps.nal_hrd_parameters_present_flag != 0 &&
        sps.nalHrd.cbr_flag[0] == 0) {
        // Half the peak stands in for the average: 8,000,000 becomes 4,000,000. Only the local
        // value is halved; bitRate keeps the full figure.
        declared /= 2;
    }
    if (declared == 0) {
        declared = measuredBitRate;
    }
    // Tests the value after halving. A replacement is also stored in bitRate, so later calls start
    // from it.
    if (declared >= SRBitrate::kImplausibleRate) {
        declared = measuredBitRate != 0 ? measuredBitRate : SRBitrate::kFallbackRate;
        bitRate = declared;
    }
    const double measured = SRBitrate::MeasuredRate(length, firstTime, lastTime);
    const double d = SRBitrate::Deviation(declared, measured);
    SRRootSettings* settings = GetSettings();
    uint32_t rate = declared;
    // Simple mode accepts a wide deviation and ignores time jumps. The other modes keep the
    // declared rate for a bare H.264 stream or after a time discontinuity.
    if (initMode == INIT_MODE_SIMPLE) {
        if (d > 0.0 && d < 20.0) {
            rate = SRBitrate::Use(measured);
        }
    } else {
        const bool bare = settings != nullptr && settings->streamType == ZM_COMMON::ST_H264_VIDEO;
        if (!bare && timeDiscontinuity == 0 && d > 0.0 && d < window) {
            rate = SRBitrate::Use(measured);
        }
    }
    if (settings != nullptr && settings->bitRate == 0) {
        settings->bitRate = rate;
    }
}

}  // namespace DMX
