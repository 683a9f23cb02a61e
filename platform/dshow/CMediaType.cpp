/*
 * Manages who owns the two resources in an AM_MEDIA_TYPE: the format block in task memory and the
 * reference on pUnk. CopyMediaType and FreeMediaType do the actual work; the heap versions and
 * CMediaType's constructors, destructor and Set are built on them. Each copy gets its own block
 * and its own reference, so copies can be freed in any order. Format changes on a CMediaType pass
 * through ResizeFormatBuffer or ResetFormatBuffer, which keep pbFormat and cbFormat in step.
 */
#include "platform/dshow/CMediaType.h"

#include <cstring>

// Both resources are zeroed once released, so a second call finds nothing to free. The GUIDs and
// sample fields stay as they were.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& type) {
    if (type.cbFormat != 0 || type.pbFormat != nullptr) {
        CoTaskMemFree(type.pbFormat);
        type.cbFormat = 0;
        type.pbFormat = nullptr;
    }
    if (type.pUnk != nullptr) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (type == nullptr) {
        return;
    }
    // The contents go first, while the structure holding their pointers still exists. The
    // structure itself must come from task memory, as CreateMediaType's does; a CMediaType on the
    // stack must not be passed.
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

// The target is overwritten without being freed, so anything it owned must be released beforehand,
// as Set does.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    if (target == nullptr || source == nullptr) {
        return E_POINTER;
    }
    *target = *source;
    if (source->cbFormat != 0 && source->pbFormat != nullptr) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (target->pbFormat == nullptr) {
            // At this point the target's pUnk is a bare copy with no reference taken. Nulling it
            // keeps a later FreeMediaType from releasing the source's reference.
            target->cbFormat = 0;
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        // A length without a block, or a block without a length, is copied as no format at all.
        target->cbFormat = 0;
        target->pbFormat = nullptr;
    }
    if (target->pUnk != nullptr) {
        target->pUnk->AddRef();
    }
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source) {
    if (source == nullptr) {
        return nullptr;
    }
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy == nullptr) {
        return nullptr;
    }
    // A failed copy leaves nothing owned inside, so freeing the structure alone is enough.
    if (FAILED(CopyMediaType(copy, source))) {
        CoTaskMemFree(copy);
        return nullptr;
    }
    return copy;
}

CMediaType::CMediaType() { Clear(); }

CMediaType::CMediaType(const GUID* majorType) {
    Clear();
    majortype = *majorType;
}

// *result is written only on failure, so the caller has to set it to a success code first.
CMediaType::CMediaType(const AM_MEDIA_TYPE& type, HRESULT* result) {
    Clear();
    const HRESULT hr = CopyMediaType(this, &type);
    if (FAILED(hr) && result != nullptr) {
        *result = hr;
    }
}

// Declared so that copying goes through CopyMediaType; an implicit copy constructor would share
// the format pointer and both destructors would free it.
CMediaType::CMediaType(const CMediaType& type, HRESULT* result)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(type), result) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

// Assignment cannot report a failed copy; callers that need to know use Set and its HRESULT.
CMediaType& CMediaType::operator=(const CMediaType& type) {
    Set(type);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
    Set(type);
    return *this;
}

HRESULT CMediaType::Set(const CMediaType& type) { return Set(static_cast<const AM_MEDIA_TYPE&>(type)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
    // Without this check, self-assignment would free the very block it is about to copy. For other
    // sources the old contents are gone even if the copy then fails.
    if (&type == this) {
        return S_OK;
    }
    FreeMediaType(*this);
    return CopyMediaType(this, &type);
}

// Sample size, the compression and fixed-size flags and pUnk are not compared.
bool CMediaType::operator==(const CMediaType& type) const {
    if (!IsEqualGUID(majortype, type.majortype) || !IsEqualGUID(subtype, type.subtype) ||
        !IsEqualGUID(formattype, type.formattype) || cbFormat != type.cbFormat) {
        return false;
    }
    return cbFormat == 0 ||
           (pbFormat != nullptr && type.pbFormat != nullptr && std::memcmp(pbFormat, type.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(ULONG size) {
    if (size == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    BYTE* block = AllocFormatBuffer(length);
    if (block == nullptr) {
        return FALSE;
    }
    // AllocFormatBuffer returns the current block when the length is unchanged, and format may
    // point into that block, hence memmove.
    std::memmove(block, format, length);
    return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) { return ResizeFormatBuffer(length, false); }

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) { return ResizeFormatBuffer(length, true); }

BYTE* CMediaType::ResizeFormatBuffer(ULONG length, bool keep) {
    // Null is the normal answer for length 0, not a sign of failure.
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    if (cbFormat == length && pbFormat != nullptr) {
        return pbFormat;
    }
    // The new block is obtained before the old one is freed, so a failure leaves the format
    // untouched. With keep, growing from 88 to 100 bytes copies 88 and leaves the last 12
    // uninitialised; shrinking from 100 to 88 copies 88.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (block == nullptr) {
        return nullptr;
    }
    if (keep && pbFormat != nullptr) {
        std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    }
    CoTaskMemFree(pbFormat);
    pbFormat = block;
    cbFormat = length;
    return block;
}

void CMediaType::ResetFormatBuffer() {
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::Clear() {
    // The assignment goes through a base reference on purpose: assigning to *this would pick
    // CMediaType's operator=, which frees the old members, and in a constructor those are still
    // uninitialised.
    AM_MEDIA_TYPE& plain = *this;
    plain = AM_MEDIA_TYPE{};
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}

void CMediaType::InitMediaType() {
    // Clear overwrites pointers without freeing them, so the release has to come first.
    FreeMediaType(*this);
    Clear();
}

BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
    if (!IsEqualGUID(partial->majortype, GUID_NULL) && !IsEqualGUID(majortype, partial->majortype)) {
        return FALSE;
    }
    if (!IsEqualGUID(partial->subtype, GUID_NULL) && !IsEqualGUID(subtype, partial->subtype)) {
        return FALSE;
    }
    // Without a format type in the partial type, its format block is ignored too. A partial type
    // that sets just a major type therefore accepts any subtype and format.
    if (!IsEqualGUID(partial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, partial->formattype) || cbFormat != partial->cbFormat) {
            return FALSE;
        }
        if (cbFormat != 0 && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    // A missing subtype does not make a type partial here.
    return (IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL)) ? TRUE : FALSE;
}
