#pragma once
// A media sample over a buffer that an allocator owns. Its reference count
// is its own: when the last reference goes, the sample clears its per-use
// properties and returns itself to its allocator (ReleaseBuffer), which
// keeps or deletes it.

#include <atomic>

#include "platform/dshow/Sdk.h"

class CBaseAllocator;

class CMediaSample : public IMediaSample2 {
public:
    // buffer and length describe the memory the sample hands out; the
    // sample does not own it. *result is left as it is.
    CMediaSample(const char* name, CBaseAllocator* allocator, HRESULT* result, LPBYTE buffer = nullptr,
                 LONG length = 0);
    virtual ~CMediaSample();
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    // The hot accessors are final and inline: an allocator's own code
    // holding a CMediaSample* calls them directly, once per sample.
    ULONG STDMETHODCALLTYPE AddRef() final { return static_cast<ULONG>(m_cRef.fetch_add(1) + 1); }
    ULONG STDMETHODCALLTYPE Release() final;
    // Several references taken or given back in one count update, for an
    // allocator that hands them out one by one; the last one returns the
    // sample as Release does.
    void AddRefs(LONG count) { m_cRef.fetch_add(count); }
    void ReleaseRefs(LONG count);

    // IMediaSample
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) final {
        if (buffer == nullptr) {
            return E_POINTER;
        }
        *buffer = m_pBuffer;
        return S_OK;
    }
    LONG STDMETHODCALLTYPE GetSize() final { return m_cbBuffer; }
    // VFW_E_SAMPLE_TIME_NOT_SET without a time; VFW_S_NO_STOP_TIME (stop =
    // start + 1) when only the start was set.
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    // A null start clears the time; a null end sets the start only.
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) final {
        if (start == nullptr) {
            m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
            return S_OK;
        }
        m_Start = *start;
        m_dwFlags |= Sample_TimeValid;
        if (end == nullptr) {
            m_dwFlags &= ~Sample_StopValid;
        } else {
            m_End = *end;
            m_dwFlags |= Sample_StopValid;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsSyncPoint() final { return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL isSyncPoint) final {
        m_dwFlags = isSyncPoint ? (m_dwFlags | Sample_SyncPoint) : (m_dwFlags & ~Sample_SyncPoint);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPreroll() override;
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL isPreroll) override;
    LONG STDMETHODCALLTYPE GetActualDataLength() final { return m_lActual; }
    // VFW_E_BUFFER_OVERFLOW beyond the buffer size, E_INVALIDARG below 0.
    HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override;
    // A task-memory copy of a changed type, or S_FALSE and null when the
    // type did not change.
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
    // A copy of type marks the sample as changing type; null clears it.
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() final {
        return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) final {
        m_dwFlags = discontinuity ? (m_dwFlags | Sample_Discontinuity) : (m_dwFlags & ~Sample_Discontinuity);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override;
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) final {
        if (start == nullptr) {
            m_dwFlags &= ~Sample_MediaTimeValid;
            return S_OK;
        }
        if (end == nullptr) {
            return E_POINTER;
        }
        m_MediaStart = *start;
        m_MediaEnd = *end;
        m_dwFlags |= Sample_MediaTimeValid;
        return S_OK;
    }

    // IMediaSample2: the leading size bytes of AM_SAMPLE2_PROPERTIES.
    HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) override;
    HRESULT STDMETHODCALLTYPE SetProperties(DWORD size, const BYTE* properties) override;

    // Points the sample at other memory: buffer, size and actual length
    // all become (buffer, length). For allocators whose samples view
    // memory they do not own.
    HRESULT SetPointer(BYTE* buffer, LONG length) {
        if (length < 0) {
            return VFW_E_BUFFER_OVERFLOW;
        }
        m_pBuffer = buffer;
        m_cbBuffer = length;
        m_lActual = length;
        return S_OK;
    }

    const char* Name() const { return name_; }

protected:
    // The last reference went: per-use state cleared, back to the allocator.
    void LastReleased();

    // Flags of the sample's state (a superset of AM_SAMPLE_*).
    enum : DWORD {
        Sample_SyncPoint = 0x01,
        Sample_Preroll = 0x02,
        Sample_Discontinuity = 0x04,
        Sample_TypeChanged = 0x08,
        Sample_TimeValid = 0x10,
        Sample_MediaTimeValid = 0x20,
        Sample_TimeDiscontinuity = 0x40,
        Sample_StopValid = 0x100,
        Sample_ValidFlags = 0x1FF
    };

    const char* const name_;
    DWORD m_dwFlags = 0;
    DWORD m_dwTypeSpecificFlags = 0;
    LPBYTE m_pBuffer;
    LONG m_lActual;
    LONG m_cbBuffer;
    CBaseAllocator* const m_pAllocator;
    CMediaSample* m_pNext = nullptr;  // the allocator's free list
    REFERENCE_TIME m_Start = 0;
    REFERENCE_TIME m_End = 0;
    LONGLONG m_MediaStart = 0;
    LONGLONG m_MediaEnd = 0;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;
    DWORD m_dwStreamId = AM_STREAM_MEDIA;
    std::atomic<LONG> m_cRef{0};

    friend class CBaseAllocator;
};
