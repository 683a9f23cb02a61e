// The parse loops of the containers over the filter's adapters: the
// container is the filter's subclass, given the dispatcher as handler, so
// the streams it detects get output pins; navigation's second loop is the
// same parser over the library's plain container, populated with copies of
// the streams bound here.

#include <new>

#include "config/SettingEnums.h"
#include "filter/ParseLoop.h"
#include "filter/adapters/DPSProgramStream.h"
#include "filter/adapters/DSSSystemStream.h"
#include "filter/adapters/DStreamPVA.h"
#include "parser/containers/ps/PSProgramStreamParser.h"
#include "parser/containers/ps/PSProgramStreamParserConsumer.h"
#include "parser/containers/pva/PVAParser.h"
#include "parser/containers/pva/PVAParserConsumer.h"
#include "parser/containers/ss/SSParserConsumer.h"
#include "parser/framework/ParserProcessor.h"

namespace DMX {

namespace {

// Parser and Consumer are the container's; Stream is the filter's
// container, Plain the library's one it derives from.
template <typename Parser, typename Consumer, typename Stream, typename Plain>
class AdapterContainerLoop : public ParseLoop {
public:
    explicit AdapterContainerLoop(DataDispatcher* dispatcher) { loop_.GetStream().SetHandler(dispatcher); }

    SPL::ParserProcessorBase& Processor() override { return loop_; }
    bool DetectAll(bool final) override { return loop_.GetStream().DetectAll(final); }
    void CreateDetectedStreams() override { loop_.GetStream().CreateDetectedStreams(); }

    SPL::ParserProcessorBase* CreateNavigationLoop(SPL::BaseNotify* listener) override {
        auto* navigation = new (std::nothrow) SPL::ParserProcessor<Parser, Consumer, Plain>();
        if (navigation == nullptr) return nullptr;
        try {
            if (listener != nullptr) navigation->GetStream().AddListener(listener);
            loop_.GetStream().CreateStreams(navigation->GetStream());
        } catch (const std::bad_alloc&) {
            delete navigation;
            return nullptr;
        }
        return navigation;
    }

    Stream& Container() { return loop_.GetStream(); }

private:
    SPL::ParserProcessor<Parser, Consumer, Stream> loop_;
};

class AdapterProgramLoop
    : public AdapterContainerLoop<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer,
                                  DPSProgramStream, SPL_PS::PSProgramStream> {
public:
    using AdapterContainerLoop::AdapterContainerLoop;

    bool GetClockSamples(SPL::PairTimePosition* first, SPL::PairTimePosition* last) const override {
        auto& stream = const_cast<AdapterProgramLoop*>(this)->Container();
        *first = stream.GetFirstClockSample();
        *last = stream.GetLastClockSample();
        return true;
    }
};

using AdapterSystemLoop = AdapterContainerLoop<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer,
                                               DSSSystemStream, SPL_SS::SSSystemStream>;
using AdapterPVALoop =
    AdapterContainerLoop<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, DStreamPVA, SPL_PVA::PVAStream>;

template <typename Loop>
class AdapterFactory : public ParseLoopFactory {
public:
    ParseLoop* Create(const DetectedSource& /*source*/, DataDispatcher* dispatcher) override {
        try {
            return new Loop(dispatcher);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

}  // namespace

ParseLoopFactory* AdapterParseLoopFactory(uint32_t kind) {
    using namespace ZM_COMMON;
    static AdapterFactory<AdapterProgramLoop> program;
    static AdapterFactory<AdapterSystemLoop> system;
    static AdapterFactory<AdapterPVALoop> pva;
    switch (kind) {
    case ST_PROGRAM: return &program;
    case ST_SYSTEM: return &system;
    case ST_PVA: return &pva;
    default: return nullptr;
    }
}

}  // namespace DMX
