/*
 * Turns integers, GUIDs and VARIANTs into stream bytes and back, with one size table deciding the
 * layout in both directions. The writer emits the type, then raw scalar bytes or a length-prefixed
 * text; the reader takes the same branches, so a change to the table or to the text form has to be
 * made for both. The reader keeps a count of bytes left, set up at construction and lowered as it
 * reads, and tests a text's length against it before allocating. A value refused as unusable has
 * been consumed by then, so reading can go on with the next item.
 */
#include "config/StreamCodec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "config/ScopedVariant.h"

namespace ModuleConfig {

// Integers are copied straight from memory, so the host's byte order becomes the stream's.
static_assert(std::endian::native == std::endian::little, "the image is little-endian, as the host");

namespace {

// Bytes after the type, for the fixed-size types; -1 for text-encoded, 0 for none.
int FixedSize(VARTYPE type) {
    // The whole type is compared, flags included: VT_BYREF alone takes 8 bytes, but VT_BYREF |
    // VT_I4 matches no case and goes the text way.
    switch (type) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_BOOL: case VT_UI2: return 2;
        case VT_I4: case VT_R4: case VT_ERROR: case VT_UI4: case VT_INT: case VT_UINT: return 4;
        case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8: case VT_BYREF: return 8;
        case VT_DISPATCH: case VT_UNKNOWN: return 0;
        default: return -1;
    }
}

// Types whose value is (or holds) a pointer: never rebuilt from stored bytes.
bool CarriesPointer(VARTYPE type) {
    // The flags are tested first because the mask below strips them.
    if ((type & (VT_BYREF | VT_ARRAY | VT_VECTOR)) != 0) return true;
    switch (type & VT_TYPEMASK) {
        case VT_DISPATCH: case VT_UNKNOWN: case VT_RECORD: case VT_PTR: case VT_SAFEARRAY: case VT_CARRAY:
        case VT_USERDEFINED: case VT_LPSTR: case VT_LPWSTR: case VT_BLOB: case VT_STREAM: case VT_STORAGE:
        case VT_CLSID: case VT_VARIANT: case VT_DECIMAL: case VT_VOID: case VT_INT_PTR: case VT_UINT_PTR:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsNeverSaved(VARTYPE type) { return type == VT_VOID || type == VT_PTR || type == VT_UINT_PTR; }

HRESULT StreamWriter::Bytes(const void* data, ULONG size) {
    ULONG written = 0;
    const HRESULT hr = stream_->Write(data, size, &written);
    if (FAILED(hr)) return hr;
    return written == size ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT StreamWriter::U16(uint16_t value) { return Bytes(&value, sizeof value); }

HRESULT StreamWriter::U32(uint32_t value) { return Bytes(&value, sizeof value); }

HRESULT StreamWriter::Guid(const GUID& value) {
    uint8_t bytes[16];
    std::memcpy(bytes, &value, sizeof bytes);
    return Bytes(bytes, sizeof bytes);
}

HRESULT StreamWriter::Variant(const VARIANT& value) {
    HRESULT hr = U16(value.vt);
    if (FAILED(hr)) return hr;
    const int size = FixedSize(value.vt);
    if (size >= 0) {
        // The members of the VARIANT's union share one address, so the first bytes at llVal are
        // the value of a narrower type too: VT_I2 writes the first two.
        return size == 0 ? S_OK : Bytes(&value.llVal, static_cast<ULONG>(size));
    }
    BSTR text = nullptr;
    ScopedVariant converted;
    if (value.vt == VT_BSTR) {
        text = value.bstrVal;
    } else {
        // VariantChangeType only reads its source; the copy keeps it so on both platforms.
        VARIANT source = value;
        // A failed conversion leaves the text null, so the value is still written, as its type and
        // a zero length. The converted text belongs to the scoped VARIANT, which outlives the
        // write below.
        if (SUCCEEDED(VariantChangeType(converted.get(), &source, VARIANT_NOVALUEPROP, VT_BSTR))) {
            text = (*converted).bstrVal;
        }
    }
    if (text == nullptr) return U32(0);
    // Counted in 64 bits so that the doubling can't wrap. "abc" gives (3 + 1) * 2 = 8 bytes, the
    // terminator included.
    const uint64_t length = (uint64_t{SysStringLen(text)} + 1) * 2;
    if (length > std::numeric_limits<ULONG>::max()) return E_INVALIDARG;
    hr = U32(static_cast<uint32_t>(length));
    if (FAILED(hr)) return hr;
    return Bytes(text, static_cast<ULONG>(length));
}

// The count starts at the largest 64-bit value, so a stream that can't report its size or position
// isn't cut short by it.
StreamReader::StreamReader(IStream* stream) : stream_(stream), left_(std::numeric_limits<uint64_t>::max()) {
    STATSTG stat{};
    ULARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    if (SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME)) &&
        SUCCEEDED(stream_->Seek(zero, STREAM_SEEK_CUR, &position))) {
        // A position beyond the end counts as nothing left, which avoids an unsigned wrap.
        left_ = position.QuadPart <= stat.cbSize.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
    }
}

ReadResult StreamReader::Bytes(void* data, ULONG size) {
    if (size > left_) return ReadResult::Truncated;
    ULONG read = 0;
    const HRESULT hr = stream_->Read(data, size, &read);
    // Bytes taken by a short or failed read are deducted as well, to keep the count in step with
    // the stream.
    if (read <= left_) left_ -= read;
    return SUCCEEDED(hr) && read == size ? ReadResult::Ok : ReadResult::Truncated;
}

ReadResult StreamReader::U16(uint16_t& value) { return Bytes(&value, sizeof value); }

ReadResult StreamReader::U32(uint32_t& value) { return Bytes(&value, sizeof value); }

ReadResult StreamReader::Guid(GUID& value) {
    uint8_t bytes[16];
    const ReadResult result = Bytes(bytes, sizeof bytes);
    if (result == ReadResult::Ok) std::memcpy(&value, bytes, sizeof bytes);
    return result;
}

ReadResult StreamReader::Text(BSTR& text) {
    text = nullptr;
    uint32_t length = 0;
    ReadResult result = U32(length);
    if (result != ReadResult::Ok) return result;
    if (length == 0) return ReadResult::Ok;  // a null text
    if (length > left_ || (left_ == std::numeric_limits<uint64_t>::max() && length > kMaxTextBytes)) {
        return ReadResult::Truncated;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        return ReadResult::Truncated;
    }
    result = Bytes(bytes.data(), length);
    if (result != ReadResult::Ok) return result;
    // Whole UTF-16 characters, the last one the terminator.
    if (length % 2 != 0 || bytes[length - 1] != 0 || bytes[length - 2] != 0) return ReadResult::Unusable;
    // The terminator is left out of the count because SysAllocStringLen adds its own: 8 bytes give
    // 3 characters.
    text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(bytes.data()), length / 2 - 1);
    return text != nullptr ? ReadResult::Ok : ReadResult::Unusable;
}

ReadResult StreamReader::Variant(VARIANT& value) {
    VariantInit(&value);
    uint16_t type = 0;
    ReadResult result = U16(type);
    if (result != ReadResult::Ok) return result;
    const int size = FixedSize(type);
    if (size >= 0) {
        // Starts at zero so that the bytes above a narrow value are defined: a VT_UI1 of 7 fills
        // one byte and leaves the rest 0.
        uint64_t bits = 0;
        result = Bytes(&bits, static_cast<ULONG>(size));
        if (result != ReadResult::Ok) return result;
        // Tested after the read, so that the stream has moved past the refused value.
        if (CarriesPointer(type)) return ReadResult::Unusable;
        value.vt = type;
        value.llVal = static_cast<LONGLONG>(bits);
        return ReadResult::Ok;
    }
    BSTR text = nullptr;
    result = Text(text);
    if (result != ReadResult::Ok) return result;
    if (type == VT_BSTR) {
        value.vt = VT_BSTR;
        // The caller's VARIANT takes over the text; a null one stays a VT_BSTR with a null
        // pointer.
        value.bstrVal = text;
        return ReadResult::Ok;
    }
    // Owns the text from here on, so each return below frees it.
    ScopedVariant stored;
    (*stored).vt = VT_BSTR;
    (*stored).bstrVal = text;
    if (text == nullptr || CarriesPointer(type) || IsNeverSaved(type)) return ReadResult::Unusable;
    // Converted apart from the output, which therefore stays VT_EMPTY on failure. The plain copy
    // afterwards hands over ownership, so this one must not be cleared.
    VARIANT rebuilt;
    VariantInit(&rebuilt);
    if (FAILED(VariantChangeType(&rebuilt, stored.get(), 0, type))) return ReadResult::Unusable;
    value = rebuilt;
    return ReadResult::Ok;
}

}  // namespace ModuleConfig
