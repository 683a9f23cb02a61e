#pragma once
// The pin base: connection (media-type agreement with the peer, CheckConnect
// / CompleteConnect / BreakConnect hooks), pin information, the media-type
// enumerator, and the current segment.
//
// A pin lives as long as its filter: its AddRef and Release go to the
// filter, and the filter deletes its pins. Holding a pin keeps the filter.

#include <atomic>

#include "platform/com/CUnknown.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/CMediaType.h"
#include "platform/dshow/Sdk.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // lock is the filter's state lock (shared with the filter); name is
    // copied.
    CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
             PIN_DIRECTION direction);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // IPin
    // Agrees a type with receivePin (mt may be partial or null: then this
    // pin's types and the peer's are tried, in the order m_bTryMyTypesFirst
    // says) and connects. Only while stopped, unless the pin allows
    // reconnection while active.
    HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    // S_OK when CheckMediaType accepts the type, else S_FALSE.
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    // Stores the segment.
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IQualityControl: pins that handle quality override Notify.
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* self, Quality q) override;
    HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

    // Connection hooks.
    virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
    virtual HRESULT SetMediaType(const CMediaType* mt);
    // VFW_E_INVALID_DIRECTION for a peer of the same direction.
    virtual HRESULT CheckConnect(IPin* pin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receivePin);
    // The types this pin offers, in preference order; VFW_S_NO_MORE_ITEMS
    // past the end. The default offers none (E_UNEXPECTED).
    virtual HRESULT GetMediaType(int position, CMediaType* mt);
    // Bumped when the offered types change, so enumerators resynchronise.
    virtual LONG GetMediaTypeVersion();
    void IncrementTypeVersion();

    // State changes, called by the filter for connected pins.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    BOOL IsConnected() const { return m_Connected != nullptr ? TRUE : FALSE; }
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped() const;
    const CMediaType& CurrentMediaType() const { return m_mt; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    double CurrentRate() const { return m_dRate; }
    LPWSTR Name() const { return m_pName; }
    BOOL CanReconnectWhenActive() const { return m_bCanReconnectWhenActive; }
    void SetReconnectWhenActive(bool reconnect) { m_bCanReconnectWhenActive = reconnect ? TRUE : FALSE; }

protected:
    // Drops the connection (BreakConnect, release of the peer); S_FALSE
    // when there was none.
    HRESULT DisconnectInternal();
    HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* mt);
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* mt);
    HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);

    WCHAR* m_pName;
    IPin* m_Connected = nullptr;
    const PIN_DIRECTION m_dir;
    CCritSec* const m_pLock;
    std::atomic<BOOL> m_bRunTimeError{FALSE};
    BOOL m_bCanReconnectWhenActive = FALSE;
    BOOL m_bTryMyTypesFirst = FALSE;
    CBaseFilter* const m_pFilter;
    IQualityControl* m_pQSink = nullptr;
    std::atomic<LONG> m_TypeVersion{1};
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0x7FFFFFFFFFFFFFFFLL;
    double m_dRate = 1.0;
};
