// Loads arbitrary bytes as a stored settings image into the demultiplexer's
// configuration, then saves it again: neither may crash, hang or read
// outside the data.

#include <cstddef>
#include <cstdint>

#include "config/DemuxerConfig.h"
#include "config/ScopedVariant.h"

namespace {

// The least owner: the filter's apply hook reduced to reading each pending value.
class FuzzOwner : public DMX::DemuxerConfig {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT ApplyChanges(int count, const GUID* ids, VARIANT*) override {
        for (int i = 0; i < count; ++i) {
            IParamConfig* param = nullptr;
            if (FAILED(GetParamConfig(&ids[i], &param))) continue;
            ModuleConfig::ScopedVariant value;
            param->GetValue(value.get(), FALSE);
            param->Release();
        }
        return S_OK;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return 0;
    if (size > 0) stream->Write(data, static_cast<ULONG>(size), nullptr);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    {
        FuzzOwner config;
        config.Load(stream);
        IStream* out = nullptr;
        if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &out))) {
            config.Save(out, FALSE);
            out->Release();
        }
    }
    stream->Release();
    return 0;
}
