#pragma once
// The stream image's building blocks: little-endian integers, GUIDs and
// VARIANT values written to and read from an IStream.
//
// A value is its 2-byte type followed by the type's bytes: 1, 2, 4 or 8 for
// the scalar types, none for interfaces, and for text (and every other type,
// converted to text first) a 4-byte byte length and that many bytes of
// UTF-16LE including the terminating zero (0 for a null text).

#include <cstdint>

#include "platform/Platform.h"

namespace ModuleConfig {

// What a read gave.
enum class ReadResult {
    Ok,        // the value is in the output
    Truncated, // the stream ended (or would have to hold more than it has)
    Unusable,  // the bytes were consumed but make no value this side can use
};

// Writes to a stream; a short write counts as a failure (STG_E_MEDIUMFULL).
class StreamWriter {
public:
    explicit StreamWriter(IStream* stream) : stream_(stream) {}

    HRESULT Bytes(const void* data, ULONG size);
    HRESULT U16(uint16_t value);
    HRESULT U32(uint32_t value);
    HRESULT Guid(const GUID& value);
    // The value in the image's encoding (its own type first).
    HRESULT Variant(const VARIANT& value);

private:
    IStream* stream_;
};

// Reads from a stream, never past what the stream holds: every length read
// from the stream is checked against the bytes left.
class StreamReader {
public:
    explicit StreamReader(IStream* stream);

    ReadResult Bytes(void* data, ULONG size);
    ReadResult U16(uint16_t& value);
    ReadResult U32(uint32_t& value);
    ReadResult Guid(GUID& value);
    // A value, rebuilt only when it carries no pointer: interfaces,
    // references and arrays are consumed and reported Unusable.
    ReadResult Variant(VARIANT& value);

    uint64_t BytesLeft() const { return left_; }

    // Longest text accepted when the stream cannot tell its size.
    static constexpr uint32_t kMaxTextBytes = 1u << 20;

private:
    ReadResult Text(BSTR& text);

    IStream* stream_;
    uint64_t left_;
};

// Whether a VARIANT of this type is left out of the image (and its count).
bool IsNeverSaved(VARTYPE type);

}  // namespace ModuleConfig
