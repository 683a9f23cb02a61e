/*
 * Looks up one key in an ini file and returns its value as a number or a string. Both public calls
 * go through FindValue, which reads and decodes the whole file and then scans its lines; nothing
 * is cached, so a lookup sees the file as it is at that moment. A missing file, section or key
 * comes back as an empty optional, which the callers turn into the default.
 */
#include "platform/linux/Profile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/WideString.h"

namespace {

using Platform::WString;

WString Trim(const WString& text) {
    const auto blank = [](WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::optional<WString> ReadProfileText(LPCWSTR fileName) {
    if (fileName == nullptr) return std::nullopt;
    std::ifstream file(Platform::Utf8FromWide(fileName), std::ios::binary);
    if (!file) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        WString text;
        // FF FE marks little-endian UTF-16, so the low byte comes first: 41 00 becomes 0x0041. The
        // bound drops a lone last byte.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return text;
    }
    const bool utf8Mark = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    return Platform::WideFromUtf8(std::string_view(bytes).substr(utf8Mark ? 3 : 0));
}

// The value of key in section, or nothing.
std::optional<WString> FindValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
    if (section == nullptr || key == nullptr) return std::nullopt;
    const std::optional<WString> text = ReadProfileText(fileName);
    if (!text) return std::nullopt;
    bool inSection = false;
    size_t start = 0;
    // A last line without a newline is still read; start then becomes size + 1 and ends the loop.
    while (start <= text->size()) {
        size_t end = text->find(u'\n', start);
        if (end == WString::npos) end = text->size();
        const WString line = Trim(text->substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == u';') continue;
        if (line[0] == u'[') {
            const size_t close = line.find(u']');
            // For "[Video]" close is 6, so 5 characters from index 1 give "Video"; without a
            // closing bracket the rest of the line is the name.
            const WString name = Trim(line.substr(1, close == WString::npos ? WString::npos : close - 1));
            // A section may appear more than once: a later heading with the same name resumes the
            // search, and the first matching key wins.
            inSection = Platform::WStrICmp(name.c_str(), section) == 0;
            continue;
        }
        if (!inSection) continue;
        // Only the first '=' splits, so "a=b=c" gives key a the value "b=c".
        const size_t equals = line.find(u'=');
        if (equals == WString::npos) continue;
        if (Platform::WStrICmp(Trim(line.substr(0, equals)).c_str(), key) == 0) {
            return Trim(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

}  // namespace

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR fileName) {
    const std::optional<WString> value = FindValue(section, key, fileName);
    if (!value) return static_cast<UINT>(def);
    int64_t number = 0;
    if (!Platform::WStrToInt64(value->c_str(), number) || number < 0) return 0;
    // Larger values are clamped, not wrapped: 5000000000 gives 4294967295.
    return static_cast<UINT>(number > 0xFFFFFFFFll ? 0xFFFFFFFFll : number);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = 0;
    if (section == nullptr || key == nullptr) return 0;
    const std::optional<WString> value = FindValue(section, key, fileName);
    const WCHAR* text = value ? value->c_str() : (def != nullptr ? def : u"");
    return static_cast<DWORD>(Platform::WStrCopy(buffer, size, text));
}
