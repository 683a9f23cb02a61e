#pragma once
// Enumerators over a filter's pins and a pin's media types. Each holds a
// reference on what it enumerates and reports VFW_E_ENUM_OUT_OF_SYNC once
// the pins or types changed, until Reset.

#include "platform/com/CUnknown.h"
#include "platform/dshow/Sdk.h"

class CBaseFilter;
class CBasePin;

class CEnumPins : public CUnknown, public IEnumPins {
public:
    // other: the enumerator being cloned (its position is copied), or null.
    CEnumPins(CBaseFilter* filter, const CEnumPins* other);
    ~CEnumPins() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) override;

private:
    bool OutOfSync() const;

    CBaseFilter* const filter_;
    int position_ = 0;
    LONG version_;
};

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other);
    ~CEnumMediaTypes() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // Each type is a task-memory copy the caller frees with DeleteMediaType.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** copy) override;

private:
    bool OutOfSync() const;

    CBasePin* const pin_;
    int position_ = 0;
    LONG version_;
};
