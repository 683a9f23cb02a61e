#pragma once
// A wide-character string value used for parameter names, valid-value names
// and page texts. Made from text alone it copies the text unchanged; made
// from a format and arguments it formats them printf-style (see
// Platform::WFormat), so a name is never read as a format.

#include <cstdint>
#include <type_traits>

#include "platform/Platform.h"

namespace Zelmora::BaseUtils {

class zmstring {
public:
    zmstring() = default;
    explicit zmstring(const WCHAR* text);
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    zmstring(const WCHAR* format, Args... args) {
        static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args> || std::is_enum_v<Args>) && ...),
                      "only numbers and pointers pass through a format");
        SetFormatted(format, args...);
    }
    zmstring(const zmstring& other);
    zmstring& operator=(const zmstring& other);
    virtual ~zmstring();

    // Characters before the terminator; 0 when empty.
    uint32_t GetLength() const;
    // Frees both buffers; the string is empty afterwards.
    void Release();
    // The text; null when empty.
    const WCHAR* GetText() const { return text_; }
    operator const WCHAR*() const { return text_; }
    // The text in UTF-8, made on first use and kept until Release.
    const char* GetUtf8() const;

private:
    void SetText(const WCHAR* text, size_t length);
    void SetFormatted(const WCHAR* format, ...);

    WCHAR* text_ = nullptr;
    mutable char* utf8_ = nullptr;
};

}  // namespace Zelmora::BaseUtils
