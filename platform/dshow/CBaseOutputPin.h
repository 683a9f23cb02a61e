#pragma once
// The output pin base for pushing samples into a peer's IMemInputPin:
// allocator agreement at connection (the peer's first, else our own), and
// delivery of samples, end of stream, flushes and segments.

#include "platform/dshow/CBasePin.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name);
    ~CBaseOutputPin() override;

    // Agrees the allocator (DecideAllocator).
    HRESULT CompleteConnect(IPin* receivePin) override;
    // Also needs the peer's IMemInputPin (VFW_E_NO_TRANSPORT without it).
    HRESULT CheckConnect(IPin* pin) override;
    // Releases the allocator (decommitted) and the peer's IMemInputPin.
    HRESULT BreakConnect() override;
    // Commit and decommit of the allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Tries the peer's allocator with the peer's requirements, then one of
    // InitAllocator, each sized by DecideBufferSize and announced with
    // NotifyAllocator.
    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // A new memory allocator.
    virtual HRESULT InitAllocator(IMemAllocator** allocator);

    virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                      DWORD flags);
    virtual HRESULT Deliver(IMediaSample* sample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // IPin: an output pin receives none of these.
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    IMemAllocator* Allocator() const { return m_pAllocator; }
    IMemInputPin* InputPin() const { return m_pInputPin; }

protected:
    IMemAllocator* m_pAllocator = nullptr;
    IMemInputPin* m_pInputPin = nullptr;
};
