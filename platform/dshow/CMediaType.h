#pragma once
// CMediaType: an AM_MEDIA_TYPE that owns its format block (task memory)
// and its reference on pUnk, with value semantics; and the free functions
// that manage bare AM_MEDIA_TYPEs handed across interfaces.

#include "platform/dshow/Sdk.h"

class CMediaType : public AM_MEDIA_TYPE {
public:
    // Fixed-size samples of size 1, no temporal compression, no format.
    CMediaType();
    explicit CMediaType(const GUID* majorType);
    // A failed copy of the format block leaves the type without one and
    // stores E_OUTOFMEMORY in *result.
    CMediaType(const AM_MEDIA_TYPE& type, HRESULT* result = nullptr);
    CMediaType(const CMediaType& type, HRESULT* result = nullptr);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& type);
    CMediaType& operator=(const AM_MEDIA_TYPE& type);
    // Equal major type, subtype, format type and format bytes.
    bool operator==(const CMediaType& type) const;
    bool operator!=(const CMediaType& type) const { return !(*this == type); }

    HRESULT Set(const CMediaType& type);
    HRESULT Set(const AM_MEDIA_TYPE& type);

    BOOL IsValid() const { return !IsEqualGUID(majortype, GUID_NULL) ? TRUE : FALSE; }

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* type) { majortype = *type; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* type) { formattype = *type; }

    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    // The fixed sample size, or 0 for variable-size samples.
    ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }
    void SetSampleSize(ULONG size);  // 0 means variable-size samples
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

    ULONG FormatLength() const { return cbFormat; }
    BYTE* Format() const { return pbFormat; }
    // Replaces the format block by a copy of length bytes; FALSE when out of memory.
    BOOL SetFormat(const BYTE* format, ULONG length);
    // A format block of length bytes (the current one when it has that
    // length; otherwise new, uninitialised); null when out of memory, the
    // old block kept.
    BYTE* AllocFormatBuffer(ULONG length);
    // As AllocFormatBuffer, keeping the bytes both lengths share.
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();
    // Back to the state of the default constructor.
    void InitMediaType();

    // Whether this type satisfies a partial one: every GUID the partial
    // type sets (not GUID_NULL) is equal here, and when it sets a format
    // type, so is the format block.
    BOOL MatchesPartial(const CMediaType* partial) const;
    // A type without major type or without format type.
    BOOL IsPartiallySpecified() const;

private:
    // The default state, over members that hold nothing yet.
    void Clear();
    // AllocFormatBuffer, with the bytes both lengths share kept when keep.
    BYTE* ResizeFormatBuffer(ULONG length, bool keep);
};

// Frees the format block and the pUnk reference; the structure stays.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& type);
// Frees the type and the task memory it lives in (null is allowed).
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* type);
// A copy in task memory (for IEnumMediaTypes::Next); null when out of memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source);
// A deep copy into a structure the caller owns; E_OUTOFMEMORY leaves it
// without a format block.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
