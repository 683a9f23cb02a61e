/*
 * Holds a heap copy of a wide string plus a UTF-8 form made on demand, each object owning both
 * buffers. Every change goes through SetText, which drops the old buffers first, so the UTF-8 form
 * cannot outlast the text it came from. An empty string is a null text_, and a failed allocation
 * ends in that same state.
 */
#include "config/zmstring.h"

#include <cstdarg>
#include <cstring>
#include <new>

namespace Zelmora::BaseUtils {

zmstring::zmstring(const WCHAR* text) { SetText(text, Platform::WStrLen(text)); }

zmstring::zmstring(const zmstring& other) {
    if (other.GetLength() >= 1) SetText(other.text_, other.GetLength());
}

zmstring& zmstring::operator=(const zmstring& other) {
    // SetText copies from the source after Release, so assigning a string to itself would read a
    // freed buffer without this test.
    if (this != &other) {
        Release();
        if (other.GetLength() >= 1) SetText(other.text_, other.GetLength());
    }
    return *this;
}

zmstring::~zmstring() { Release(); }

// Counted anew on each call by looking for the terminator; no length is stored.
uint32_t zmstring::GetLength() const { return static_cast<uint32_t>(Platform::WStrLen(text_)); }

void zmstring::Release() {
    delete[] text_;
    delete[] utf8_;
    text_ = nullptr;
    utf8_ = nullptr;
}

// The pointer belongs to the object and lasts until it is released, assigned or destroyed. An
// empty string or a failed allocation gives "", not null.
const char* zmstring::GetUtf8() const {
    if (utf8_ == nullptr && text_ != nullptr) {
        const std::string utf8 = Platform::Utf8FromWide(text_);
        utf8_ = new (std::nothrow) char[utf8.size() + 1];
        if (utf8_ != nullptr) std::memcpy(utf8_, utf8.c_str(), utf8.size() + 1);
    }
    return utf8_ != nullptr ? utf8_ : "";
}

// The text must not point into this object's own buffer, which is freed first. A null or
// zero-length text just leaves the string empty.
void zmstring::SetText(const WCHAR* text, size_t length) {
    Release();
    if (text == nullptr || length == 0) return;
    // Exactly the text plus one character, zero-filled first.
    text_ = new (std::nothrow) WCHAR[length + 1]();
    if (text_ != nullptr) std::memcpy(text_, text, length * sizeof(WCHAR));
}

void zmstring::SetFormatted(const WCHAR* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    // Formatted into a separate string first, so an argument that points to this object's text is
    // read before SetText frees it.
    const Platform::WString formatted = Platform::WFormatV(format, args);
    va_end(args);
    SetText(formatted.c_str(), formatted.size());
}

}  // namespace Zelmora::BaseUtils
