#pragma once
// The input pin base for pushed samples (IMemInputPin): the allocator the
// upstream pin agreed, the flushing and runtime-error state that Receive
// checks, and each received sample's properties. Pull-mode pins derive
// from it too and use its allocator member and flags.

#include <atomic>

#include "platform/dshow/CBasePin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IMemInputPin
    // The agreed allocator, or a new memory allocator when none was agreed.
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    // Checks the streaming state, reads the sample's properties into
    // m_SampleProps, and checks a changed media type: a refused type is a
    // runtime error (end of stream, EC_ERRORABORT, VFW_E_INVALIDMEDIATYPE).
    // Derived pins call it first and process the sample when it is S_OK.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    // S_OK when some connected output pin of the filter feeds a pin that
    // can block (or the filter has no output pin), else S_FALSE.
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

    // IPin: the flushing state; derived pins pass the flush downstream.
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

    // Releases the allocator (decommitted).
    HRESULT BreakConnect() override;
    // Decommits the allocator; VFW_E_NO_ALLOCATOR without one.
    HRESULT Inactive() override;

    // VFW_E_WRONG_STATE when stopped, S_FALSE while flushing,
    // VFW_E_RUNTIME_ERROR after a runtime error, else S_OK.
    virtual HRESULT CheckStreaming();

    BOOL IsFlushing() const { return m_bFlushing; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    const AM_SAMPLE2_PROPERTIES* SampleProps() const { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator = nullptr;
    std::atomic<BOOL> m_bReadOnly{FALSE};
    std::atomic<BOOL> m_bFlushing{FALSE};
    AM_SAMPLE2_PROPERTIES m_SampleProps{};

private:
    CMediaType foreignType_;  // the changed type of a sample without IMediaSample2
};
