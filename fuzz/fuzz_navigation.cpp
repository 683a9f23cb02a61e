// The navigation parser over arbitrary bytes: the first byte picks the
// format's navigation loop (and a transport stream's stride), the second the
// init mode. Every stream found gets a record of every codec, so all
// analysers run the analysis driver's passes and all scanners record, and
// then passes begin at positions taken from the input. ASan and UBSan watch
// every buffer and count.

#include "analysis/NavAnalyzeStream.h"
#include "analysis/NavScanerBase.h"
#include "config/EConfig.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "fuzz/NavFuzzRecords.h"
#include "navigation/SRRoot.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/NavTestLoops.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kKinds = 13;
constexpr uint8_t kStrides[] = {188, 192, 204};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto kind = static_cast<NavTest::Kind>(data[0] % kKinds);
    const uint8_t stride = kStrides[(data[0] / kKinds) % 3];
    const uint8_t flags = data[1];
    const std::vector<uint8_t> bytes(data + 2, data + size);

    auto* reader = new Host::MemoryAsyncReader(bytes.data(), bytes.size());
    {
        DMX::NavParser parser;
        std::vector<SPL::StreamIdentifier> ids;
        auto loop = NavTest::MakeLoop(kind, bytes, &parser, stride, &ids);
        parser.Open(DMX::InputStreamReader(reader), loop.release());
        parser.SetBuffered(true);

        DMX::SRRoot root(nullptr);
        for (const SPL::StreamIdentifier& id : ids) NavFuzz::AddRecords(root, id);
        root.Settings().timestampsUsable = flags & 1;
        root.Settings().streamType = (flags & 2) ? 8 : 0;
        DMX::EConfig config(false);
        config.initMode = static_cast<EInitMode>((flags >> 2) % 3);
        DMX::NavAnalyzeStream driver(&parser);
        driver.Analyze(root, static_cast<int64_t>(bytes.size()), config);
        driver.AnalyzeTail(root, static_cast<int64_t>(bytes.size()), config);

        // Scans from positions the input gives, with every scanner subscribed.
        std::list<DMX::SRStream*> streams;
        root.GetStreams(streams);
        for (DMX::SRStream* s : streams) {
            if (s->GetScanner() != nullptr) parser.Subscribe(s->GetScanner());
        }
        for (size_t i = 0; i + 3 < size && i < 24; i += 3) {
            const int64_t position = (static_cast<int64_t>(data[i]) << 16 | data[i + 1] << 8 | data[i + 2]) %
                                     (static_cast<int64_t>(bytes.size()) + 1);
            parser.SetPosition(position);
            for (int steps = 0; steps < 4 && parser.ParseNext() == S_OK; ++steps) {
            }
        }
        for (DMX::SRStream* s : streams) {
            if (s->GetScanner() != nullptr) parser.Unsubscribe(s->GetScanner());
        }
        parser.Close();
    }
    reader->Release();
    return 0;
}
