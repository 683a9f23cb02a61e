/*
 * Creates the filter, answers for its interfaces, changes its state and keeps its pin list. Both
 * create functions take one route, NewFilter then Complete then Init, and variant_ is set only
 * once that has succeeded; GetClassID, QueryVendorInfo and GetPages read it to answer for the
 * right variant. Stop and Pause mirror each other: outputs are activated before the input starts
 * and the input is halted before they are closed, with pending bytes dropped under the receive
 * lock both times. OnStreamAdded and RemoveAllOutputPins keep the pins in step with the registry
 * records they point to.
 */
#include "filter/DemuxerFilter.h"

#include <new>

#include "config/DemuxerSettingIds.h"
#include "config/FilterNames.h"
#include "config/pages/PageClassIds.h"
#include "filter/DemuxerModule.h"
#include "navigation/IIndexConfig.h"

namespace DMX {

// The bases are built before filterLock_ and dispatcher_, so the base filter is handed the address
// of a lock that does not exist yet. That works because it only stores the pointer. GetOwner() is
// usable here because CBaseFilter, listed first, is already built.
DemuxerFilter::DemuxerFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("Demultiplexer", outer, &filterLock_, CLSID_MpegDemultiplexer, result),
      DemuxerConfig(),
      DemuxerIMPEGSplitterSeeking(GetOwner()),
      dispatcher_(this),
      srRoot_(static_cast<NavOutsideSeeking*>(this)) {}

DemuxerFilter::~DemuxerFilter() {
    CAutoLock lock(&filterLock_);
    RemoveAllOutputPins();
    input_.reset();
    navManager_.reset();
    SaveSettings();
}

CUnknown* DemuxerFilter::Complete(DemuxerFilter* filter, HRESULT* result, bool streamParser) {
    HRESULT ignored = S_OK;
    HRESULT& hr = result != nullptr ? *result : ignored;
    if (filter == nullptr) {
        hr = E_OUTOFMEMORY;
        return nullptr;
    }
    // *result is read before it is written: a failure already in it skips Init and deletes the
    // filter, so the caller has to pass it in as a success code.
    if (SUCCEEDED(hr)) hr = filter->Init();
    if (FAILED(hr)) {
        delete filter;
        return nullptr;
    }
    // Nothing reads the flag before this point.
    if (streamParser) filter->variant_ = 1;
    return filter;
}

namespace {

// Turns a failed allocation into null, which Complete reports as E_OUTOFMEMORY, so that this
// exception does not reach the COM caller.
DemuxerFilter* NewFilter(LPUNKNOWN outer, HRESULT* result) {
    try {
        return new DemuxerFilter(outer, result);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

CUnknown* WINAPI DemuxerFilter::CreateDemuxer(LPUNKNOWN outer, HRESULT* result) {
    return Complete(NewFilter(outer, result), result, false);
}

CUnknown* WINAPI DemuxerFilter::CreateStreamParser(LPUNKNOWN outer, HRESULT* result) {
    return Complete(NewFilter(outer, result), result, true);
}

HRESULT DemuxerFilter::Init() {
    HRESULT pinResult = S_OK;
    HRESULT navResult = S_OK;
    try {
        input_.reset(new DemuxerPinInput(this, &pinResult));
        navManager_.reset(NewNavManager(&navResult));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // NewNavManager is virtual, so an override may return null instead of throwing.
    if (input_ == nullptr || navManager_ == nullptr) return E_OUTOFMEMORY;
    if (FAILED(pinResult)) return pinResult;
    if (FAILED(navResult)) return navResult;
    navManager_->SetInput(input_.get());
    LoadSettings();
    return S_OK;
}

NavManager* DemuxerFilter::NewNavManager(HRESULT* result) {
    return new NavManager(this, GetOwner(), &filterLock_, result);
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_ISpecifyPropertyPages)) {
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IMPEGSplitterSeeking)) {
        return GetInterface(static_cast<IMPEGSplitterSeeking*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IIndexConfig)) {
        if (navManager_ == nullptr) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return navManager_->NonDelegatingQueryInterface(riid, object);
    }
    // IPersist is reachable through both CBaseFilter and DemuxerConfig. The double cast picks the
    // DemuxerConfig route, so a host gets the same object for IPersist and IPersistStream.
    if (IsEqualGUID(riid, IID_IPersist) || IsEqualGUID(riid, IID_IPersistStream)) {
        return GetInterface(static_cast<IPersistStream*>(static_cast<DemuxerConfig*>(this)), object);
    }
    if (IsEqualGUID(riid, IID_IModuleConfig)) {
        return GetInterface(static_cast<IModuleConfig*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IBaseFilter) || IsEqualGUID(riid, IID_IMediaFilter) ||
        IsEqualGUID(riid, IID_IAMovieSetup)) {
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = IsStreamParser() ? CLSID_StreamParser : CLSID_MpegDemultiplexer;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::Stop() {
    CAutoLock lock(&filterLock_);
    if (m_State == State_Stopped) return S_OK;
    // The receive lock is not held yet: a buffer still being received needs it, and could not
    // finish if this call waited for it with the lock taken.
    if (input_ != nullptr) input_->Inactive();
    CAutoLock receive(&receiveLock_);
    outPins_.InactivateAll();
    FlushDataRoad();
    m_State = State_Stopped;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::Pause() {
    CAutoLock lock(&filterLock_);
    try {
        if (m_State == State_Stopped) {
            // Outputs come first because data may arrive as soon as the input pin is active. If
            // the input fails, they are closed again and the state stays stopped.
            outPins_.ActivateAll();
            {
                CAutoLock receive(&receiveLock_);
                FlushDataRoad();
            }
            // Without the receive lock: a restart takes the reader's lock
            // before the receive lock, and Active takes the reader's lock.
            if (input_ != nullptr && input_->IsConnected()) {
                const HRESULT active = input_->Active();
                if (FAILED(active)) {
                    outPins_.InactivateAll();
                    return active;
                }
            }
        }
        // Set before the base call: CBaseFilter::Pause activates every connected pin when it still
        // sees State_Stopped, which would activate them a second time.
        m_State = State_Paused;
        return CBaseFilter::Pause();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(&filterLock_);
    // From the stopped state the base class calls Pause first, which lands in the override above.
    // The filter lock is then taken again by the same thread, which a critical section allows.
    return CBaseFilter::Run(start);
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::QueryVendorInfo(LPWSTR* vendorInfo) {
    if (vendorInfo == nullptr) return E_POINTER;
    const WCHAR* name = IsStreamParser() ? kStreamParserFriendlyName : kDemuxerFriendlyName;
    // The extra unit is the terminator, which the loop below copies too: a name of 5 characters
    // takes (5 + 1) * 2 = 12 bytes, and i runs from 0 to 5. The caller frees the copy with
    // CoTaskMemFree.
    const size_t bytes = (Platform::WStrLen(name) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) {
        *vendorInfo = nullptr;
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i * sizeof(WCHAR) < bytes; ++i) copy[i] = name[i];
    *vendorInfo = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DemuxerFilter::GetPages(CAUUID* pages) {
    if (pages == nullptr) return E_POINTER;
    // Has to match the number of ids written below, since it sizes the array and is also reported
    // as cElems.
    const ULONG count = IsStreamParser() ? 1 : 2;
    auto* ids = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
    if (ids == nullptr) {
        pages->cElems = 0;
        pages->pElems = nullptr;
        return E_OUTOFMEMORY;
    }
    if (IsStreamParser()) {
        ids[0] = CLSID_AboutPageParser;
    } else {
        ids[0] = CLSID_AboutPageDemuxer;
        ids[1] = CLSID_SettingsPage;
    }
    pages->cElems = count;
    pages->pElems = ids;
    return S_OK;
}

int DemuxerFilter::GetPinCount() { return 1 + static_cast<int>(outPins_.GetCount()); }

// Output numbers are shifted by one against the list: with 3 outputs GetPinCount gives 4, and
// GetPin(3) is list entry 2.
CBasePin* DemuxerFilter::GetPin(int n) {
    if (n == 0) return input_.get();
    return n > 0 ? outPins_.GetPin(n - 1) : nullptr;
}

const AMOVIESETUP_FILTER* DemuxerFilter::GetSetupData() { return DemuxerSetup(); }

HRESULT DemuxerFilter::OnStreamAdded(DemuxerPinOutput* pin, SRStream* stream) {
    outPins_.Add(pin);
    if (stream != nullptr) {
        // Copied before AddStream, which takes ownership of the stream and may not keep it;
        // reading the identifier afterwards could touch a freed record.
        const SPL::StreamIdentifier identifier = stream->streamId;
        srRoot_.AddStream(stream);
        // The record the stream's delivery reads its seek result from (none
        // when the registry could not keep it).
        if (pin != nullptr) {
            pin->SetStreamRecord(srRoot_.FindStream(identifier));
        }
    }
    // The version changes before the event goes out, so a host that reacts by listing the pins
    // finds its old enumerators out of date.
    IncrementPinVersion();
    return NotifyEvent(EC_GRAPH_CHANGED, 0, 0);
}

// Has to run before the registry is cleared, as OnDisconnect does. It takes only the filter lock,
// so call it before taking the receive lock to keep the lock order.
void DemuxerFilter::RemoveAllOutputPins() {
    CAutoLock lock(&filterLock_);
    // Unlisted pins stay alive with the filter; the registry's records may not.
    for (uint32_t i = 0; i < outPins_.GetCount(); ++i) {
        DemuxerPinOutput* pin = outPins_.GetPin(static_cast<int>(i));
        if (pin != nullptr) {
            pin->SetStreamRecord(nullptr);
        }
    }
    outPins_.RemoveAll();
    IncrementPinVersion();
    NotifyEvent(EC_GRAPH_CHANGED, 0, 0);
}

// Both parts are reset together, so that bytes held from before a stop or seek are not joined to
// those that follow.
void DemuxerFilter::FlushDataRoad() {
    dispatcher_.Flush();
    receivePath_.Flush();
}

}  // namespace DMX
