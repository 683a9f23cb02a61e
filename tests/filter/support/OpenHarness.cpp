/*
 * Builds a demultiplexer filter and a file source around a temporary file, then lets a test open
 * the two through the filter's dispatcher. The constructor prepares file, source, reader and
 * filter in that order. Failures there are recorded as test expectations, not thrown, so Ready()
 * tells whether opening is possible. Settings are read and written through the filter's
 * configuration interface.
 */
#include "tests/filter/support/OpenHarness.h"

#include <gtest/gtest.h>

#include <atomic>

#include "config/DemuxerSettingIds.h"
#include "config/IModuleConfig.h"
#include "config/ScopedVariant.h"
#include "filter/DemuxerModule.h"

namespace OpenHarness {

namespace {

std::atomic<int> g_files{0};

// The running number keeps harnesses alive at once in a process from sharing a file: two of
// "source.bin" become "0-source.bin" and "1-source.bin".
std::string UniqueName(const std::string& name) {
    return std::to_string(g_files.fetch_add(1)) + "-" + name;
}

// The caller owns the returned reference and must release it.
IModuleConfig* ConfigOf(IBaseFilter* filter) {
    IModuleConfig* config = nullptr;
    EXPECT_EQ(filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)), S_OK);
    return config;
}

}  // namespace

IBaseFilter* CreateFilter(REFCLSID clsid) {
    IClassFactory* factory = nullptr;
    if (DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) return nullptr;
    IBaseFilter* filter = nullptr;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    factory->Release();
    return SUCCEEDED(hr) ? filter : nullptr;
}

Opened::Opened(REFCLSID clsid, const std::vector<uint8_t>& bytes, const std::string& fileName, Source kind) {
    file_ = std::make_unique<TestFiles::TempFile>(UniqueName(fileName), bytes);
#ifdef _WIN32
    if (kind == Source::Platform) {
        // S_FALSE, for a thread already initialised, counts as success too and needs its own
        // CoUninitialize.
        comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        EXPECT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&platformSource_)),
                  S_OK);
        IFileSourceFilter* load = nullptr;
        if (platformSource_ != nullptr &&
            SUCCEEDED(platformSource_->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load)))) {
            EXPECT_EQ(load->Load(file_->WidePath(), nullptr), S_OK);
            load->Release();
            IEnumPins* pins = nullptr;
            IPin* pin = nullptr;
            if (SUCCEEDED(platformSource_->EnumPins(&pins))) {
                if (pins->Next(1, &pin, nullptr) == S_OK) {
                    EXPECT_EQ(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_)), S_OK);
                    pin->Release();
                }
                pins->Release();
            }
        }
    }
#endif
    // Reached for the host kind, in builds other than Windows, or when the platform source could
    // not be created. A platform source that exists but gave no reader is not replaced, and
    // Ready() stays false.
    if (reader_ == nullptr && platformSource_ == nullptr) {
        source_ = new Host::FileSourceFilter;
        source_->AddRef();
        EXPECT_EQ(source_->Load(file_->WidePath(), nullptr), S_OK);
        if (source_->GetPin(0) != nullptr) {
            EXPECT_EQ(source_->GetPin(0)->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader_)), S_OK);
        }
    }
    (void)kind;
    filter_ = CreateFilter(clsid);
    EXPECT_NE(filter_, nullptr);
    // The downcast goes through CBaseFilter and adds no reference, so impl_ is valid only while
    // filter_ is held.
    if (filter_ != nullptr) impl_ = static_cast<DMX::DemuxerFilter*>(static_cast<CBaseFilter*>(filter_));
}

Opened::~Opened() {
    // The parser is closed while the filter and the reader still exist. The file object is a
    // member, so it is destroyed only after this body has released the sources.
    if (impl_ != nullptr) impl_->Dispatcher()->GetDataParser()->Close();
    if (filter_ != nullptr) filter_->Release();
    if (reader_ != nullptr) reader_->Release();
    if (source_ != nullptr) source_->Release();
    if (platformSource_ != nullptr) platformSource_->Release();
#ifdef _WIN32
    // Comes last, since the interfaces released above must go while COM is still initialised.
    if (comInitialised_) CoUninitialize();
#endif
}

HRESULT Opened::Open(uint32_t initDataLength) {
    if (!Ready()) return E_UNEXPECTED;
    return impl_->Dispatcher()->Open(reader_, initDataLength);
}

uint32_t Opened::StreamType() {
    IModuleConfig* config = ConfigOf(filter_);
    // All bits set marks a missing configuration interface.
    if (config == nullptr) return ~0u;
    ModuleConfig::ScopedVariant value;
    EXPECT_EQ(config->GetValue(&DMX::ParamId::StreamType, value.get()), S_OK);
    config->Release();
    return (*value).ulVal;
}

void Opened::SetWithoutPSI(bool on) {
    IModuleConfig* config = ConfigOf(filter_);
    if (config == nullptr) return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    EXPECT_EQ(config->SetValue(&DMX::ParamId::SupportTSWithoutPSI, &v), S_OK);
    EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
    config->Release();
    // Checks that the committed value reached the filter's own configuration, not just that the
    // calls succeeded.
    EXPECT_EQ(impl_->GetConfig()->supportTSWithoutPSI, on);
}

}  // namespace OpenHarness
