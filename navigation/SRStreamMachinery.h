#pragma once
// The part of every stream record kind that owns the per-stream navigation
// machinery: analyser, scanner, index builder and one seek calculator, or
// two for the kinds whose calculator can also use the host's outside
// position lookup. Construction order analyser, scanner, index builder,
// calculators; destruction the reverse.

#include "analysis/NavAnalyzeBase.h"
#include "analysis/NavScanerBase.h"
#include "navigation/SRStream.h"

#include <memory>

namespace DMX {

class SRStreamMachinery : public SRStream {
public:
    ~SRStreamMachinery() override;

    NavAnalyzeBase* GetAnalyzer() override { return analyzer_.get(); }
    NavScanerBase* GetScanner() override { return scanner_.get(); }
    IDXStreamBase* GetIndexStream() override { return index_.get(); }
    // The calculator that uses the outside position lookup while the owner's
    // outside seeking has both position callbacks, else the plain one.
    NavScanerCalculator* GetCalculator() override;

protected:
    SRStreamMachinery(const SPL::StreamIdentifier& streamId, uint32_t kind);

    // Takes the members; lookupCalculator may be null (one calculator).
    void Own(std::unique_ptr<NavAnalyzeBase> analyzer, std::unique_ptr<NavScanerBase> scanner,
             std::unique_ptr<IDXStreamBase> index, std::unique_ptr<NavScanerCalculator> calculator,
             std::unique_ptr<NavScanerCalculator> lookupCalculator = nullptr);
    // The do-nothing members, until the codec's own are built; this form
    // takes the codec's analyser and scanner where given (not null).
    void OwnBaseMembers(bool withLookupCalculator);
    void OwnBaseMembers(bool withLookupCalculator, std::unique_ptr<NavAnalyzeBase> analyzer,
                        std::unique_ptr<NavScanerBase> scanner);
    // The do-nothing analyser, scanner and index builder with the codec's
    // own calculator.
    void OwnBaseMembers(std::unique_ptr<NavScanerCalculator> calculator);
    // The codec's own index builder in place of the one owned so far.
    void OwnIndex(std::unique_ptr<IDXStreamBase> index);

    // The estimate MPEG-4, H.263, AVS and VC-1 share: an implausible declared
    // rate gives way to the measured one; the timestamp span's rate is used
    // when it deviates from the declared one by less than a factor of 11.
    void EstimateByTimestampSpan(int64_t length);

private:
    std::unique_ptr<NavAnalyzeBase> analyzer_;
    std::unique_ptr<NavScanerBase> scanner_;
    std::unique_ptr<IDXStreamBase> index_;
    std::unique_ptr<NavScanerCalculator> calculator_;
    std::unique_ptr<NavScanerCalculator> lookupCalculator_;
};

}  // namespace DMX
