#include "platform/dshow/CEnumPins.h"

#include <new>

#include "platform/dshow/CBaseFilter.h"
#include "platform/dshow/CBasePin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* other)
    : CUnknown("CEnumPins", nullptr),
      filter_(filter),
      position_(other != nullptr ? other->position_ : 0),
      version_(other != nullptr ? other->version_ : filter->GetPinVersion()) {
    filter_->AddRef();
}

CEnumPins::~CEnumPins() { filter_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IEnumPins)) {
        return GetInterface(static_cast<IEnumPins*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

bool CEnumPins::OutOfSync() const { return version_ != filter_->GetPinVersion(); }

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (fetched != nullptr) {
        *fetched = 0;
    }
    if (pins == nullptr) {
        return E_POINTER;
    }
    if (count > 1 && fetched == nullptr) {
        return E_INVALIDARG;
    }
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    ULONG got = 0;
    while (got < count && position_ < filter_->GetPinCount()) {
        CBasePin* pin = filter_->GetPin(position_++);
        if (pin == nullptr) {
            continue;
        }
        pins[got] = pin;
        pin->AddRef();
        ++got;
    }
    if (fetched != nullptr) {
        *fetched = got;
    }
    return got == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    const int left = filter_->GetPinCount() - position_;
    if (count > static_cast<ULONG>(left < 0 ? 0 : left)) {
        position_ = filter_->GetPinCount();
        return S_FALSE;
    }
    position_ += static_cast<int>(count);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
    version_ = filter_->GetPinVersion();
    position_ = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** copy) {
    if (copy == nullptr) {
        return E_POINTER;
    }
    *copy = nullptr;
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    auto* clone = new (std::nothrow) CEnumPins(filter_, this);
    if (clone == nullptr) {
        return E_OUTOFMEMORY;
    }
    return GetInterface(static_cast<IEnumPins*>(clone), reinterpret_cast<void**>(copy));
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other)
    : CUnknown("CEnumMediaTypes", nullptr),
      pin_(pin),
      position_(other != nullptr ? other->position_ : 0),
      version_(other != nullptr ? other->version_ : pin->GetMediaTypeVersion()) {
    pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IEnumMediaTypes)) {
        return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

bool CEnumMediaTypes::OutOfSync() const { return version_ != pin_->GetMediaTypeVersion(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (fetched != nullptr) {
        *fetched = 0;
    }
    if (types == nullptr) {
        return E_POINTER;
    }
    if (count > 1 && fetched == nullptr) {
        return E_INVALIDARG;
    }
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    ULONG got = 0;
    while (got < count) {
        CMediaType type;
        if (pin_->GetMediaType(position_, &type) != S_OK) {
            break;
        }
        ++position_;
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (copy == nullptr) {
            break;
        }
        types[got++] = copy;
    }
    if (fetched != nullptr) {
        *fetched = got;
    }
    return got == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
    if (count == 0) {
        return S_OK;
    }
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    position_ += static_cast<int>(count);
    CMediaType last;
    return pin_->GetMediaType(position_ - 1, &last) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
    version_ = pin_->GetMediaTypeVersion();
    position_ = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** copy) {
    if (copy == nullptr) {
        return E_POINTER;
    }
    *copy = nullptr;
    if (OutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    auto* clone = new (std::nothrow) CEnumMediaTypes(pin_, this);
    if (clone == nullptr) {
        return E_OUTOFMEMORY;
    }
    return GetInterface(static_cast<IEnumMediaTypes*>(clone), reinterpret_cast<void**>(copy));
}
