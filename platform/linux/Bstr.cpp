/*
 * Keeps each string in one malloc block laid out as length prefix, text and zero bytes, and hands
 * out a pointer to the text. The allocating functions all go through AllocateBytes, while the
 * reading and freeing ones step back over the prefix to reach the block. A non-null pointer passed
 * to those must therefore have come from here.
 */
#include "platform/linux/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

// Allocates a BSTR of byteLength bytes (plus the prefix and a zero
// character), copies from source when given, zero-fills otherwise.
BSTR AllocateBytes(const void* source, size_t byteLength) {
    // Keeps the length within the 32-bit prefix.
    if (byteLength > std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(OLECHAR)) {
        return nullptr;
    }
    // The extra byte lets an odd length still be followed by a whole zero character: 3 bytes of
    // text need zeros at 3, 4 and 5.
    auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + byteLength + sizeof(OLECHAR) + 1));
    if (block == nullptr) {
        return nullptr;
    }
    const auto length32 = static_cast<uint32_t>(byteLength);
    std::memcpy(block, &length32, kPrefix);
    if (source != nullptr) {
        std::memcpy(block + kPrefix, source, byteLength);
    } else {
        std::memset(block + kPrefix, 0, byteLength);
    }
    // Terminate as a whole character even for an odd byte length.
    std::memset(block + kPrefix + byteLength, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(block + kPrefix);
}

uint8_t* BlockOf(BSTR text) { return reinterpret_cast<uint8_t*>(text) - kPrefix; }

size_t TextLength(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return AllocateBytes(text, TextLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    return AllocateBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return AllocateBytes(bytes, length); }

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (target == nullptr) {
        return FALSE;
    }
    BSTR copy = SysAllocString(text);
    // Null text yields a null copy by design, so only non-null text signals a failed allocation.
    if (copy == nullptr && text != nullptr) {
        return FALSE;
    }
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (target == nullptr) {
        return FALSE;
    }
    // Copied before the old string is freed, since text may point into it.
    BSTR copy = SysAllocStringLen(text, length);
    if (copy == nullptr) {
        return FALSE;
    }
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        std::free(BlockOf(text));
    }
}

UINT SysStringByteLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    uint32_t length = 0;
    std::memcpy(&length, BlockOf(text), kPrefix);
    return length;
}

// An odd byte length rounds down: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }
