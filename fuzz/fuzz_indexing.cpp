// The indexing pass over arbitrary bytes: the first byte picks the format's
// navigation loop (and a transport stream's stride). Every stream found gets
// a record of every codec, so every index builder hears its headers; then
// the pass ends, aligns the streams and sets the duration. Each entry is
// checked to lie in the source, and a failed pass leaves no entries.

#include "fuzz/NavFuzzRecords.h"
#include "navigation/InputStreamReader.h"
#include "navigation/SRRoot.h"
#include "navigation/index/IDXIndexator.h"
#include "navigation/index/IDXStreamBase.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/NavTestLoops.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace {

constexpr int kKinds = 13;
constexpr uint8_t kStrides[] = {188, 192, 204};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto kind = static_cast<NavTest::Kind>(data[0] % kKinds);
    const uint8_t stride = kStrides[(data[0] / kKinds) % 3];
    const std::vector<uint8_t> bytes(data + 1, data + size);

    auto* reader = new Host::MemoryAsyncReader(bytes.data(), bytes.size());
    {
        DMX::SRRoot root(nullptr);
        DMX::IDXIndexator indexator;
        std::vector<SPL::StreamIdentifier> ids;
        auto loop = NavTest::MakeLoop(kind, bytes, indexator.Listener(), stride, &ids);
        for (const SPL::StreamIdentifier& id : ids) NavFuzz::AddRecords(root, id);
        const HRESULT hr = indexator.Indexate(DMX::InputStreamReader(reader), loop.release(), 0, root);

        std::list<DMX::SRStream*> streams;
        root.GetStreams(streams);
        for (DMX::SRStream* s : streams) {
            const DMX::IDXStreamBase* index = s->GetIndexStream();
            Check(index != nullptr);
            if (FAILED(hr)) Check(index->GetEntryCount() == 0);
            for (int32_t i = 0; i < index->GetEntryCount(); ++i) {
                const DMX::UnitEntry& e = index->Entries()[static_cast<size_t>(i)];
                Check(e.position >= 0 && e.position < static_cast<int64_t>(bytes.size()));
                Check(e.distance <= static_cast<uint32_t>(i));
                Check(e.owner == nullptr);
            }
        }
    }
    reader->Release();
    return 0;
}
