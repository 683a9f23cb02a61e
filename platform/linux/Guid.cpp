/*
 * Converts GUIDs to and from their braced text, checking the text's length here and leaving the
 * parsing to ParseGuidText.
 */
#include "platform/linux/Guid.h"

#include "platform/GuidConst.h"

int StringFromGUID2(REFGUID guid, LPOLESTR text, int maxChars) {
    constexpr int kChars = 39;
    if (text == nullptr || maxChars < kChars) {
        return 0;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    int pos = 0;
    // Writes the top digit first and keeps leading zeros: 0x0AD4 with 4 digits takes shifts 12, 8,
    // 4 and 0 and gives 0AD4.
    auto put = [&](uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
            text[pos++] = static_cast<OLECHAR>(kHex[(value >> shift) & 0xF]);
        }
    };
    text[pos++] = u'{';
    put(guid.Data1, 8);
    text[pos++] = u'-';
    put(guid.Data2, 4);
    text[pos++] = u'-';
    put(guid.Data3, 4);
    text[pos++] = u'-';
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    text[pos++] = u'-';
    for (int i = 2; i < 8; ++i) {
        put(guid.Data4[i], 2);
    }
    text[pos++] = u'}';
    text[pos++] = 0;
    return pos;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (clsid == nullptr) {
        return E_INVALIDARG;
    }
    if (text == nullptr) {
        return CO_E_CLASSSTRING;
    }
    char narrow[Platform::kGuidTextLength + 1] = {};
    for (size_t i = 0; i < Platform::kGuidTextLength; ++i) {
        // Stopping at the first zero keeps the loop inside a short string; anything above ASCII
        // could not survive the cast to char.
        if (text[i] == 0 || text[i] > 0x7F) {
            return CO_E_CLASSSTRING;
        }
        narrow[i] = static_cast<char>(text[i]);
    }
    if (text[Platform::kGuidTextLength] != 0) {
        return CO_E_CLASSSTRING;
    }
    // Parsed into a local so that a bad text leaves *clsid unchanged.
    GUID parsed{};
    if (!Platform::ParseGuidText(narrow, parsed)) {
        return CO_E_CLASSSTRING;
    }
    *clsid = parsed;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) { return CLSIDFromString(text, iid); }
