/*
 * Holds the helpers of a stream record, hands out the right calculator and makes the bit-rate
 * estimate that several video records share. A derived constructor fills the members through Own
 * or one of the OwnBaseMembers forms, which all end in Own. The helpers get pointers to the record
 * or its units, so they must not outlive it.
 */
#include "navigation/SRStreamMachinery.h"

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavScanerBase.h"
#include "analysis/seek/NavScanerCalculator.h"
#include "navigation/SRBitrate.h"
#include "navigation/NavOutsideSeeking.h"
#include "navigation/SRRoot.h"
#include "navigation/index/IDXStreamBase.h"

namespace DMX {

SRStreamMachinery::SRStreamMachinery(const SPL::StreamIdentifier& streamId, uint32_t kind) : SRStream(streamId, kind) {}

// Members of the derived record, such as a detector, are already destroyed when this runs, so the
// helpers' destructors must not reach for them through the record.
SRStreamMachinery::~SRStreamMachinery() {
    // The reverse of construction: calculators, index builder, scanner, analyser.
    lookupCalculator_.reset();
    calculator_.reset();
    index_.reset();
    scanner_.reset();
    analyzer_.reset();
}

// Decided anew on each call, so the answer can change once the callbacks are set or removed;
// callers should not hold on to it. With no lookup calculator the root is not consulted.
NavScanerCalculator* SRStreamMachinery::GetCalculator() {
    if (lookupCalculator_ != nullptr) {
        const SRRoot* root = GetRoot();
        const NavOutsideSeeking* outside = root != nullptr ? root->OutsideSeeking() : nullptr;
        if (outside != nullptr && outside->HasPositionCallbacks()) {
            return lookupCalculator_.get();
        }
    }
    return calculator_.get();
}

// Overwrites all five members, so leaving out lookupCalculator also clears one set earlier.
void SRStreamMachinery::Own(std::unique_ptr<NavAnalyzeBase> analyzer, std::unique_ptr<NavScanerBase> scanner,
                            std::unique_ptr<IDXStreamBase> index, std::unique_ptr<NavScanerCalculator> calculator,
                            std::unique_ptr<NavScanerCalculator> lookupCalculator) {
    analyzer_ = std::move(analyzer);
    scanner_ = std::move(scanner);
    index_ = std::move(index);
    calculator_ = std::move(calculator);
    lookupCalculator_ = std::move(lookupCalculator);
}

void SRStreamMachinery::OwnBaseMembers(bool withLookupCalculator) {
    OwnBaseMembers(withLookupCalculator, nullptr, nullptr);
}

// A null analyser or scanner is replaced by the base one, so those getters do not return null
// afterwards.
void SRStreamMachinery::OwnBaseMembers(bool withLookupCalculator, std::unique_ptr<NavAnalyzeBase> analyzer,
                                       std::unique_ptr<NavScanerBase> scanner) {
    if (analyzer == nullptr) {
        analyzer = std::make_unique<NavAnalyzeBase>(streamId, this);
    }
    if (scanner == nullptr) {
        scanner = std::make_unique<NavScanerBase>(streamId, &units);
    }
    Own(std::move(analyzer), std::move(scanner),
        std::make_unique<IDXStreamBase>(streamId), std::make_unique<NavScanerCalculator>(),
        withLookupCalculator ? std::make_unique<NavScanerCalculator>() : nullptr);
}

void SRStreamMachinery::OwnBaseMembers(std::unique_ptr<NavScanerCalculator> calculator) {
    Own(std::make_unique<NavAnalyzeBase>(streamId, this), std::make_unique<NavScanerBase>(streamId, &units),
        std::make_unique<IDXStreamBase>(streamId), std::move(calculator));
}

// Call it after Own or OwnBaseMembers, which would overwrite the index builder. The previous one
// is freed, so pointers from an earlier GetIndexStream become invalid.
void SRStreamMachinery::OwnIndex(std::unique_ptr<IDXStreamBase> index) { index_ = std::move(index); }

// Overwrites the settings' rate even when it is already set. With 4,000,000 declared, a span rate
// of 6,000,000 deviates by 0.5 and is used; 50,000,000 deviates by 11.5 and the declared rate
// stays.
void SRStreamMachinery::EstimateByTimestampSpan(int64_t length) {
    if (bitRate >= SRBitrate::kImplausibleRate) {
        bitRate = measuredBitRate != 0 ? measuredBitRate : SRBitrate::kFallbackRate;
    }
    const double measured = SRBitrate::MeasuredRate(length, firstTime, lastTime);
    const double d = SRBitrate::Deviation(bitRate, measured);
    if (SRRootSettings* settings = GetSettings()) {
        settings->bitRate = (d > 0.0 && d < 10.0) ? SRBitrate::Use(measured) : bitRate;
    }
}

}  // namespace DMX
