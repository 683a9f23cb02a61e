/*
 * Converts a tree of keys and values to line-based text and back, and loads or saves that text as
 * a whole file. Saving walks the tree depth first, printing a key line and then that key's values;
 * parsing replays the lines through AddSubkey, starting each path at the root. Names pass through
 * Encode and DecodeName, value data through HexData and ParseHexData. The functions take no lock,
 * so callers must serialize access to a shared tree.
 */
#include "platform/linux/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "platform/WideString.h"

namespace Platform {

namespace {

constexpr const char* kHeader = "dmx-registry 1";
// 64 MiB for one value's data; LoadRegistryFile derives its limit for a whole file from it.
constexpr size_t kMaxValueBytes = size_t{64} << 20;

// Both name equality and the order of subkeys rest on this comparison, so lookup and sorted
// insertion agree.
int CompareNames(const std::u16string& a, const std::u16string& b) { return WStrICmp(a.c_str(), b.c_str()); }

// Spaces are escaped because SplitTokens cuts lines at whitespace: "My Key" becomes ":My%20Key".
// The leading colon keeps an empty name visible as a token.
std::string Encode(const std::u16string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = ":";
    for (const char c : Utf8FromWide(text)) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool DecodeBytes(const std::string& token, std::string& bytes) {
    if (token.empty() || token[0] != ':') return false;
    bytes.clear();
    for (size_t i = 1; i < token.size(); ++i) {
        if (token[i] != '%') {
            bytes.push_back(token[i]);
            continue;
        }
        // An escape needs two digits after the percent sign: ":%41" gives the byte 0x41, while
        // ":%4" is refused.
        if (i + 2 >= token.size()) return false;
        const int high = HexValue(token[i + 1]);
        const int low = HexValue(token[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

bool DecodeName(const std::string& token, std::u16string& name) {
    std::string bytes;
    if (!DecodeBytes(token, bytes)) return false;
    name = WideFromUtf8(bytes);
    return true;
}

std::string HexData(const std::vector<uint8_t>& data) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = ":";
    for (const uint8_t byte : data) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
    }
    return out;
}

bool ParseHexData(const std::string& token, std::vector<uint8_t>& data) {
    // A colon plus two digits a byte always makes an odd length, so an even one is malformed.
    // ":01000000" has 9 characters, and 9 / 2 gives its 4 bytes.
    if (token.empty() || token[0] != ':' || token.size() % 2 == 0 || token.size() / 2 > kMaxValueBytes) return false;
    data.clear();
    for (size_t i = 1; i + 1 < token.size(); i += 2) {
        const int high = HexValue(token[i]);
        const int low = HexValue(token[i + 1]);
        if (high < 0 || low < 0) return false;
        data.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// The root prints a bare "key" line, and a key without values still gets its line, so empty keys
// survive a reload. path is one shared buffer: each subkey appends its token, and the resize to
// mark removes it before the next sibling.
void SerializeKey(const RegistryKey& key, std::string& path, std::string& out) {
    out += "key" + path + "\n";
    for (const RegistryValue& value : key.values) {
        out += "value " + Encode(value.name) + " " + std::to_string(value.type) + " " + HexData(value.data) + "\n";
    }
    for (const auto& subkey : key.subkeys) {
        const size_t mark = path.size();
        path += " " + Encode(subkey->name);
        SerializeKey(*subkey, path, out);
        path.resize(mark);
    }
}

std::vector<std::string> SplitTokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

// A backslash separates the components of a registry path, so it cannot be part of a single name.
// The length counts UTF-16 units.
bool ValidKeyName(const std::u16string& name) {
    return !name.empty() && name.size() <= 255 && name.find(u'\\') == std::u16string::npos;
}

}  // namespace

bool RegistryNamesEqual(const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) == 0; }

RegistryKey* RegistryKey::FindSubkey(const std::u16string& subkeyName) const {
    for (const auto& subkey : subkeys) {
        if (RegistryNamesEqual(subkey->name, subkeyName)) return subkey.get();
    }
    return nullptr;
}

// An existing key keeps its original spelling. The returned pointer stays valid when siblings are
// added later, because the vector moves the unique_ptr and not the key.
RegistryKey* RegistryKey::AddSubkey(const std::u16string& subkeyName) {
    if (RegistryKey* existing = FindSubkey(subkeyName)) return existing;
    auto created = std::make_unique<RegistryKey>();
    created->name = subkeyName;
    auto place = std::lower_bound(subkeys.begin(), subkeys.end(), subkeyName,
                                  [](const auto& key, const std::u16string& n) { return CompareNames(key->name, n) < 0; });
    return subkeys.insert(place, std::move(created))->get();
}

// Erasing the entry frees the whole subtree, so pointers to any key below it dangle afterwards.
// Whether subkeys forbid deletion is for the caller to check.
bool RegistryKey::RemoveSubkey(const std::u16string& subkeyName) {
    for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
        if (RegistryNamesEqual((*it)->name, subkeyName)) {
            subkeys.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer refers into the values vector and is invalidated when a value is added or removed.
RegistryValue* RegistryKey::FindValue(const std::u16string& valueName) {
    for (RegistryValue& value : values) {
        if (RegistryNamesEqual(value.name, valueName)) return &value;
    }
    return nullptr;
}

bool RegistryKey::RemoveValue(const std::u16string& valueName) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (RegistryNamesEqual(it->name, valueName)) {
            values.erase(it);
            return true;
        }
    }
    return false;
}

std::string SerializeRegistry(const RegistryKey& root) {
    std::string out = std::string(kHeader) + "\n";
    std::string path;
    SerializeKey(root, path, out);
    return out;
}

// Builds a separate tree and moves it into root only at the end, so a refused text leaves root
// unchanged.
bool ParseRegistry(const std::string& text, RegistryKey& root) {
    RegistryKey parsed;
    RegistryKey* current = nullptr;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return false;
    while (std::getline(in, line)) {
        const std::vector<std::string> tokens = SplitTokens(line);
        if (tokens.empty()) continue;
        if (tokens[0] == "key") {
            // Each key line holds a full path and starts again from the root; "key" alone selects
            // the root itself.
            current = &parsed;
            for (size_t i = 1; i < tokens.size(); ++i) {
                std::u16string name;
                if (!DecodeName(tokens[i], name) || !ValidKeyName(name)) return false;
                current = current->AddSubkey(name);
            }
        } else if (tokens[0] == "value" && tokens.size() == 4 && current != nullptr) {
            // The size test above needs exactly four tokens, and a value before the first key line
            // is refused because it has no owner.
            RegistryValue value;
            if (!DecodeName(tokens[1], value.name) || value.name.size() > 16383) return false;
            // At most ten digits reach stoull, so it cannot overflow or throw; 9999999999 passes
            // here but fails the 32-bit limit below.
            if (tokens[2].empty() || tokens[2].size() > 10 ||
                tokens[2].find_first_not_of("0123456789") != std::string::npos) {
                return false;
            }
            const unsigned long long type = std::stoull(tokens[2]);
            if (type > 0xFFFFFFFFull || !ParseHexData(tokens[3], value.data)) return false;
            value.type = static_cast<DWORD>(type);
            // A repeated name replaces the earlier value in its place, so names stay unique within
            // a key.
            if (RegistryValue* existing = current->FindValue(value.name)) {
                *existing = std::move(value);
            } else {
                current->values.push_back(std::move(value));
            }
        } else {
            return false;
        }
    }
    root = std::move(parsed);
    return true;
}

bool LoadRegistryFile(const std::string& path, RegistryKey& root) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // Only a missing file counts as an empty tree. Other failures, such as denied permission,
        // are reported, so an unreadable store is not mistaken for an empty one.
        if (errno == ENOENT) {
            root = RegistryKey{};
            return true;
        }
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        // Checked after each block, which bounds memory at 256 MiB plus one buffer.
        if (text.size() > 4 * kMaxValueBytes) {
            std::fclose(file);
            return false;
        }
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before the file is closed.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    return !readError && ParseRegistry(text, root);
}

namespace {

// Creates each prefix in turn: for "/a/b" first "/a", then "/a/b". EEXIST also covers a plain file
// of that name, so the final stat confirms a directory.
bool MakeDirectories(const std::string& directory) {
    if (directory.empty()) return false;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = directory.find('/', pos + 1);
        const std::string prefix = directory.substr(0, pos);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may accept only part of the text, so the loop continues from done; a call
        // interrupted by a signal is retried.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SaveRegistryFile(const std::string& path, const RegistryKey& root) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !MakeDirectories(path.substr(0, slash))) return false;
    // The temporary sits beside the target because rename cannot cross file systems. The process
    // ID keeps two processes from writing the same temporary.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // No fsync: every change rewrites the file, and syncing each one cost a
    // filter's start tens of milliseconds per setting. The rename alone
    // keeps readers seeing a whole file; like the system's registry, a
    // change reaches the disk lazily.
    const bool written = WriteAll(fd, SerializeRegistry(root));
    // close can report a delayed write error, so its result counts before the old file is
    // replaced.
    const bool closed = ::close(fd) == 0;
    // The rename is tried only after a complete write and close; on any failure the temporary is
    // removed and the old file stays.
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace Platform
