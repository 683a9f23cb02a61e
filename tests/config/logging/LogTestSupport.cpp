/*
 * Gives the logger tests their files and registry cleanup: a temporary folder that lasts as long
 * as its object, a reader that turns a UTF-16 log into UTF-8 lines, and the removal of a module's
 * debug key.
 */
#include "tests/config/logging/LogTestSupport.h"

#include "tests/support/UniqueName.h"

#include <fstream>
#include <iterator>

namespace LogTest {

TempFolder::TempFolder() : path_(std::filesystem::temp_directory_path() / TestSupport::UniqueName("dmx-log")) {
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

Platform::WString TempFolder::Wide(const std::string& name) const { return WidePath(path_ / name); }

void TempFolder::Write(const std::string& name, const std::string& content) const {
    // The name may hold a subfolder, as in "dir.v2/lib.ini", which must exist before the file can
    // be opened.
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream file(path_ / name, std::ios::binary);
    file << content;
}

bool TempFolder::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

Platform::WString WidePath(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return path.u16string();
#endif
}

std::vector<std::string> ReadLogLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Platform::WString text;
    // Joins the bytes low byte first, so 6F 00 becomes 'o' on any host; an odd last byte is
    // dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    std::vector<std::string> lines;
    const std::string utf8 = Platform::Utf8FromWide(text);
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        // A last line without "\n" is kept too.
        if (end == std::string::npos) end = utf8.size();
        lines.push_back(utf8.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string UniqueModuleName() { return TestSupport::UniqueName("dmxlog") + ".dll"; }

void DeleteDebugKey(const std::string& module) {
    const Platform::WString path = WSTR("SOFTWARE\\Debug\\") + Platform::WideFromUtf8(module);
    // The result is ignored, so a missing key is no error.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}

}  // namespace LogTest
