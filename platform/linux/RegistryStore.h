#pragma once
// The registry's tree of keys and values and its file form. One file holds
// one root; it is UTF-8 text, one record a line:
//
//   dmx-registry 1
//   key :Software :Vendor            a key, by its path from the root
//   value :Name 4 :01000000          a value of the key above: name, type, hex data
//
// Every token after the record word starts with ':' and percent-encodes
// the UTF-8 bytes outside printable ASCII (and '%' itself).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/WinTypes.h"

namespace Platform {

struct RegistryValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

struct RegistryKey {
    std::u16string name;
    std::vector<RegistryValue> values;               // in the order they were first set
    std::vector<std::unique_ptr<RegistryKey>> subkeys;  // sorted by name, without case

    RegistryKey* FindSubkey(const std::u16string& subkeyName) const;
    // The subkey of that name, created (in sorted place) when missing.
    RegistryKey* AddSubkey(const std::u16string& subkeyName);
    bool RemoveSubkey(const std::u16string& subkeyName);
    RegistryValue* FindValue(const std::u16string& valueName);
    bool RemoveValue(const std::u16string& valueName);
};

bool RegistryNamesEqual(const std::u16string& a, const std::u16string& b);

// The file form of a root's tree, and back. Parsing refuses (false) any
// malformed record rather than guessing.
std::string SerializeRegistry(const RegistryKey& root);
bool ParseRegistry(const std::string& text, RegistryKey& root);

// Reads a root's file into root (an absent file is an empty tree); false
// when the file cannot be read or is malformed.
bool LoadRegistryFile(const std::string& path, RegistryKey& root);
// Writes root to path atomically (temporary file, flush, rename), creating
// the directory when needed; false on any failure (the old file stays).
bool SaveRegistryFile(const std::string& path, const RegistryKey& root);

}  // namespace Platform
