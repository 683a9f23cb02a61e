/*
 * Implements the sample's life cycle and its properties, which live in plain members with
 * m_dwFlags telling which of them are valid. A sample starts with no references; its allocator
 * adds them when handing it out, and the release that brings the count back to zero resets the
 * per-use state and gives the sample back through ReleaseBuffer. GetProperties and SetProperties
 * move the same state in bulk through a structure that callers may pass cut short. The property
 * methods take no lock, so whoever holds the sample has to keep threads from changing it at once.
 */
#include "platform/dshow/CMediaSample.h"

#include <cstring>

#include "platform/dshow/CBaseAllocator.h"
#include "platform/dshow/CMediaType.h"

// Construction cannot fail, so the result pointer is ignored. The actual length starts as the
// whole buffer.
CMediaSample::CMediaSample(const char* name, CBaseAllocator* allocator, HRESULT* /*result*/, LPBYTE buffer,
                           LONG length)
    : name_(name), m_pBuffer(buffer), m_lActual(length), m_cbBuffer(length), m_pAllocator(allocator) {}

// Frees the media type copy, if there is one; the buffer is left to its owner.
CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

HRESULT STDMETHODCALLTYPE CMediaSample::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IMediaSample) || IsEqualGUID(riid, IID_IMediaSample2) ||
        IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The new count is kept in a local because LastReleased may let the allocator delete the sample or
// hand it to another thread. No member may be touched after that call.
ULONG STDMETHODCALLTYPE CMediaSample::Release() {
    const LONG count = m_cRef.fetch_sub(1) - 1;
    if (count == 0) {
        LastReleased();
    }
    return static_cast<ULONG>(count);
}

void CMediaSample::ReleaseRefs(LONG count) {
    // fetch_sub returns the count before the subtraction, so equality means these were the last
    // references. Giving back 3 of 5 sees 5 and stops; giving back 3 of 3 returns the sample. A
    // count of zero or less is ignored.
    if (count > 0 && m_cRef.fetch_sub(count) == count) {
        LastReleased();
    }
}

void CMediaSample::LastReleased() {
    // The per-use state goes before the allocator may hand the sample out
    // again (or delete it).
    if (m_dwFlags & Sample_TypeChanged) {
        SetMediaType(nullptr);
    }
    // Clearing the flags is enough to retire the old times: GetTime and GetMediaTime refuse to
    // answer until they are set again.
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    // Has to stay the last statement, since the sample may already be reused or gone when it
    // returns.
    m_pAllocator->ReleaseBuffer(this);
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    // A missing time is reported before the pointers are checked. With only a start of 500 the
    // caller gets 500 and 501, so the interval is never empty.
    if (!(m_dwFlags & Sample_StopValid)) {
        if (!(m_dwFlags & Sample_TimeValid)) {
            return VFW_E_SAMPLE_TIME_NOT_SET;
        }
        if (start == nullptr || end == nullptr) {
            return E_POINTER;
        }
        *start = m_Start;
        *end = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    if (start == nullptr || end == nullptr) {
        return E_POINTER;
    }
    *start = m_Start;
    *end = m_End;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsPreroll() { return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CMediaSample::SetPreroll(BOOL isPreroll) {
    m_dwFlags = isPreroll ? (m_dwFlags | Sample_Preroll) : (m_dwFlags & ~Sample_Preroll);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetActualDataLength(LONG length) {
    if (length < 0) {
        return E_INVALIDARG;
    }
    // A length equal to the buffer size is accepted, and so is 0.
    if (length > m_cbBuffer) {
        return VFW_E_BUFFER_OVERFLOW;
    }
    m_lActual = length;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
    if (type == nullptr) {
        return E_POINTER;
    }
    if (!(m_dwFlags & Sample_TypeChanged) || m_pMediaType == nullptr) {
        *type = nullptr;
        return S_FALSE;
    }
    *type = CreateMediaType(m_pMediaType);
    return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The old type goes first, so running out of memory leaves the sample with no type at all. The
// flag is cleared in that case too, which keeps flag and pointer in agreement.
HRESULT STDMETHODCALLTYPE CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    if (type == nullptr) {
        m_dwFlags &= ~Sample_TypeChanged;
        return S_OK;
    }
    m_pMediaType = CreateMediaType(type);
    if (m_pMediaType == nullptr) {
        m_dwFlags &= ~Sample_TypeChanged;
        return E_OUTOFMEMORY;
    }
    m_dwFlags |= Sample_TypeChanged;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
    if (!(m_dwFlags & Sample_MediaTimeValid)) {
        return VFW_E_MEDIA_TIME_NOT_SET;
    }
    if (start == nullptr || end == nullptr) {
        return E_POINTER;
    }
    *start = m_MediaStart;
    *end = m_MediaEnd;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetProperties(DWORD size, BYTE* properties) {
    if (size == 0) {
        return S_OK;
    }
    if (properties == nullptr) {
        return E_POINTER;
    }
    AM_SAMPLE2_PROPERTIES all{};
    // Writes no more than the caller has room for, and cbData says how much that was. A size of 8
    // yields cbData = 8 and dwTypeSpecificFlags; a size above the structure's yields the whole
    // structure.
    all.cbData = size < sizeof all ? size : static_cast<DWORD>(sizeof all);
    all.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    // Sample_MediaTimeValid is internal bookkeeping and is not shown to callers.
    all.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
    all.lActual = m_lActual;
    all.tStart = m_Start;
    all.tStop = m_End;
    all.dwStreamId = m_dwStreamId;
    // This is the sample's own type, not a copy: the caller must not free it, and it lasts only
    // until the type changes or the sample goes back.
    all.pMediaType = (m_dwFlags & Sample_TypeChanged) ? m_pMediaType : nullptr;
    all.pbBuffer = m_pBuffer;
    all.cbBuffer = m_cbBuffer;
    std::memcpy(properties, &all, all.cbData);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
    if (properties == nullptr) {
        return E_POINTER;
    }
    AM_SAMPLE2_PROPERTIES all{};
    if (size > sizeof all) {
        return E_INVALIDARG;
    }
    // Fields beyond size stay zero in the local copy; they count as absent, not as zero, through
    // the has checks below.
    std::memcpy(&all, properties, size);
    // When the caller's bytes include cbData, it has to repeat size exactly.
    if (size >= offsetof(AM_SAMPLE2_PROPERTIES, cbData) + sizeof all.cbData && all.cbData != size) {
        return E_INVALIDARG;
    }
    // A field counts as given only if it lies wholly within size. With size 12 the first three
    // DWORDs are given, but lActual, which ends at byte 16, is not and keeps its value.
    auto has = [size](size_t offset, size_t width) { return size >= offset + width; };
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType), sizeof all.pMediaType) &&
        (all.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) {
        const HRESULT hr = SetMediaType(all.pMediaType);
        if (FAILED(hr)) {
            return hr;
        }
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer), sizeof all.pbBuffer) && all.pbBuffer != m_pBuffer) {
        return E_INVALIDARG;  // the buffer belongs to the allocator
    }
    // Like the buffer pointer, the size can be echoed back but not changed.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, cbBuffer), sizeof all.cbBuffer) && all.cbBuffer != m_cbBuffer) {
        return E_INVALIDARG;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual), sizeof all.lActual)) {
        if (all.lActual < 0 || all.lActual > m_cbBuffer) {
            return E_INVALIDARG;
        }
        m_lActual = all.lActual;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags), sizeof all.dwTypeSpecificFlags)) {
        m_dwTypeSpecificFlags = all.dwTypeSpecificFlags;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags), sizeof all.dwSampleFlags)) {
        // These two bits follow SetMediaType and SetMediaTime, so the caller's values for them are
        // dropped. With flags 0x28 and an incoming 0x11 the result is 0x39; bits outside
        // Sample_ValidFlags are discarded.
        const DWORD kept = m_dwFlags & (Sample_TypeChanged | Sample_MediaTimeValid);
        m_dwFlags = kept | (all.dwSampleFlags & ~(Sample_TypeChanged | Sample_MediaTimeValid) & Sample_ValidFlags);
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStart), sizeof all.tStart)) {
        m_Start = all.tStart;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStop), sizeof all.tStop)) {
        m_End = all.tStop;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId), sizeof all.dwStreamId)) {
        m_dwStreamId = all.dwStreamId;
    }
    return S_OK;
}
