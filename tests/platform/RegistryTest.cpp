/*
 * Exercises the registry functions for values, sizes, enumeration, deletion and access rights,
 * with the same calls on Windows and on the file-backed store used elsewhere. The fixture works
 * under a sandbox key and closes the handles it gave out when a test ends. Tests built only off
 * Windows then look beneath the API: at the store's file and when it is rewritten, at its text
 * form, and at how its directory is chosen. Those last ones change the process environment and put
 * it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/support/ScopedRegistry.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "platform/linux/RegistryStore.h"
#endif

namespace {

using Platform::WString;

// Handles from Create and Open are remembered here, so a test does not close them itself.
class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // TearDown runs before the sandbox_ member is destroyed, so these handles are closed by
        // then.
        for (HKEY key : open_) RegCloseKey(key);
    }

    // Opens the key if it exists already; disposition tells which happened. A failure is recorded
    // and gives back null, but does not stop the calling test.
    HKEY Create(const WString& path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &key, disposition),
                  ERROR_SUCCESS);
        if (key != nullptr) open_.push_back(key);
        return key;
    }
    // Hands back the status instead of checking it, so tests can expect a refusal. Only a
    // successful open leaves a handle to close.
    LSTATUS Open(const WString& path, REGSAM access, HKEY* key) {
        const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, key);
        if (status == ERROR_SUCCESS) open_.push_back(*key);
        return status;
    }
    static LSTATUS SetDword(HKEY key, const WCHAR* name, DWORD value) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    static LSTATUS SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
        // Registry text is measured in bytes and stored with its terminator: "15000000" takes (8 +
        // 1) * 2 = 18.
        const auto bytes = static_cast<DWORD>((Platform::WStrLen(text) + 1) * sizeof(WCHAR));
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    }

    TestSupport::ScopedRegistry sandbox_;
    std::vector<HKEY> open_;
};

TEST_F(RegistryTest, ValuesRoundTripThroughAFreshHandle) {
    DWORD disposition = 0;
    HKEY key = Create(sandbox_.SubKey(WSTR("Values")), KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(SetDword(key, WSTR("Settings Version"), 1), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, WSTR("PTS jump threshold"), WSTR("15000000")), ERROR_SUCCESS);
    // An odd length and a final zero byte show that binary data is kept as it is, not handled as
    // text.
    const BYTE blob[] = {0x93, 0xA2, 0x03, 0x43, 0x00};
    ASSERT_EQ(RegSetValueExW(key, WSTR("SaveToRegistry"), 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

    HKEY again = nullptr;
    // The path differs in case from the one created, as does the first value name below: both key
    // and value names ignore case.
    ASSERT_EQ(Open(sandbox_.SubKey(WSTR("VALUES")), KEY_READ, &again), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD dword = 0;
    DWORD size = sizeof dword;
    ASSERT_EQ(RegQueryValueExW(again, WSTR("settings version"), nullptr, &type, reinterpret_cast<BYTE*>(&dword),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(dword, 1u);
    EXPECT_EQ(size, 4u);

    WCHAR text[32] = {};
    // The size is the buffer's capacity on the way in and the bytes used on the way out, so it
    // must be set again before each query.
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(again, WSTR("PTS jump threshold"), nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 18u);  // includes the terminator
    EXPECT_EQ(WString(text), WString(WSTR("15000000")));

    BYTE back[8] = {};
    size = sizeof back;
    ASSERT_EQ(RegQueryValueExW(again, WSTR("SaveToRegistry"), nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(size, sizeof blob);
    EXPECT_EQ(std::memcmp(back, blob, sizeof blob), 0);

    // Creating a key that exists opens it, and the disposition is the only sign of that.
    DWORD second = 0;
    Create(sandbox_.SubKey(WSTR("values")), KEY_ALL_ACCESS, &second);
    EXPECT_EQ(second, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
}

TEST_F(RegistryTest, QuerySizesAndShortBuffers) {
    HKEY key = Create(sandbox_.SubKey(WSTR("Sizes")));
    ASSERT_EQ(SetText(key, WSTR("Name"), WSTR("abcdef")), ERROR_SUCCESS);
    DWORD size = 0;
    // Without a buffer the query only reports the size: six characters and a terminator make 14
    // bytes.
    ASSERT_EQ(RegQueryValueExW(key, WSTR("Name"), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 14u);
    BYTE small[4] = {};
    size = sizeof small;
    // A short buffer is an error, but the size still comes back as the 14 bytes needed, so the
    // caller can allocate and try again.
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Name"), nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(RegQueryValueExW(key, WSTR("Missing"), nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, MissingKeysAndBadPaths) {
    HKEY key = nullptr;
    EXPECT_EQ(Open(sandbox_.SubKey(WSTR("Nowhere")), KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A leading backslash makes the path itself invalid, which has its own code, apart from that
    // of a missing key.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, WSTR("\\Leading"), 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    // A handle value that was never given out must be recognized and refused.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234))), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumerationOrder) {
    HKEY key = Create(sandbox_.SubKey(WSTR("Enum")));
    ASSERT_EQ(SetDword(key, WSTR("b"), 2), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, WSTR("a"), 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, WSTR("B"), 3), ERROR_SUCCESS);  // the same value as "b"
    std::vector<WString> names;
    // The number of values is not known beforehand: the loop ends on ERROR_NO_MORE_ITEMS, and the
    // ASSERT below leaves the test on any other failure.
    for (DWORD i = 0;; ++i) {
        WCHAR name[16];
        // The capacity counts the terminator, while the length returned does not. Both this and
        // size are overwritten by the call, so each round sets them afresh.
        DWORD chars = 16;
        DWORD value = 0;
        DWORD size = sizeof value;
        const LSTATUS status =
            RegEnumValueW(key, i, name, &chars, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(chars, Platform::WStrLen(name));
        names.emplace_back(name);
        // Writing "B" replaced the data of "b" but kept the spelling it was created with, so the
        // list has two names and this one holds 3.
        if (names.back() == WSTR("b")) {
            EXPECT_EQ(value, 3u);
        }
    }
#ifdef _WIN32
    // Windows promises no order of values (Wine's is by name); ours keeps the order of creation.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<WString>{WSTR("a"), WSTR("b")}));
#else
    EXPECT_EQ(names, (std::vector<WString>{WSTR("b"), WSTR("a")}));
#endif

    // Subkeys are listed by name without regard to case, not by creation: "alpha" comes first
    // although it was created second, and although 'Z' sorts before 'a' by character code.
    Create(sandbox_.SubKey(WSTR("Enum\\Zeta")));
    Create(sandbox_.SubKey(WSTR("Enum\\alpha")));
    WCHAR name[16];
    DWORD chars = 16;
    ASSERT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(WString(name), WString(WSTR("alpha")));
    // "Zeta" needs room for four characters and a terminator.
    chars = 3;
    EXPECT_EQ(RegEnumKeyExW(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    chars = 16;
    // With two subkeys, index 2 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExW(key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
    HKEY key = Create(sandbox_.SubKey(WSTR("Parent")));
    Create(sandbox_.SubKey(WSTR("Parent\\Child")));
    ASSERT_EQ(SetDword(key, WSTR("v"), 1), ERROR_SUCCESS);
    // Deleting also ignores case. The second attempt finds nothing, since "V" and "v" name the
    // same value.
    ASSERT_EQ(RegDeleteValueW(key, WSTR("V")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, WSTR("v")), ERROR_FILE_NOT_FOUND);

    const WString parent = sandbox_.SubKey(WSTR("Parent"));
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, parent.c_str()), ERROR_ACCESS_DENIED);  // it has a subkey
    // Open handles do not prevent deletion: both the child's and the parent's are still held by
    // the fixture here.
    EXPECT_EQ(RegDeleteKeyW(key, WSTR("child")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, parent.c_str()), ERROR_SUCCESS);
    // The handle outlives its key.
    EXPECT_EQ(SetDword(key, WSTR("v"), 1), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, ReadOnlyHandleCannotWrite) {
    Create(sandbox_.SubKey(WSTR("ReadOnly")));
    HKEY key = nullptr;
    ASSERT_EQ(Open(sandbox_.SubKey(WSTR("ReadOnly")), KEY_READ, &key), ERROR_SUCCESS);
    // Rights belong to the handle and are those asked for when it was opened, even though the key
    // was created with full access.
    EXPECT_EQ(SetDword(key, WSTR("v"), 1), ERROR_ACCESS_DENIED);
}

#ifndef _WIN32

TEST_F(RegistryTest, StoreLivesInTheSandboxDirectory) {
    EXPECT_EQ(Platform::RegistryDirectory(), sandbox_.Directory());
    HKEY key = Create(sandbox_.SubKey(WSTR("File")));
    ASSERT_EQ(SetDword(key, WSTR("v"), 7), ERROR_SUCCESS);
    const std::filesystem::path file = std::filesystem::path(sandbox_.Directory()) / "HKEY_CURRENT_USER.reg";
    // The handle is still open, so this shows that changes reach the disk at once and do not wait
    // for the key to be closed.
    ASSERT_TRUE(std::filesystem::exists(file));
    // Only the store and its lock file: no temporary file is left behind.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_.Directory())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "HKEY_CURRENT_USER.reg" || name == "HKEY_CURRENT_USER.reg.lock") << name;
        ++entries;
    }
    // With the names checked above, a count of two means that both files are there.
    EXPECT_EQ(entries, 2u);
}

// Every change replaces the store's file (a new inode); setting a value to
// what it holds already leaves the file alone, while a new type or new bytes
// of the same size still count as a change.
TEST_F(RegistryTest, SettingTheStoredValueDoesNotRewriteTheStore) {
    HKEY key = Create(sandbox_.SubKey(WSTR("Same")));
    ASSERT_EQ(SetDword(key, WSTR("v"), 7), ERROR_SUCCESS);
    const std::filesystem::path file = std::filesystem::path(sandbox_.Directory()) / "HKEY_CURRENT_USER.reg";
    // Looks the path up again on each call, so it reports whichever file holds the name at that
    // moment.
    auto inode = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_ino;
    };
    const auto first = inode();
    ASSERT_EQ(SetDword(key, WSTR("v"), 7), ERROR_SUCCESS);
    EXPECT_EQ(inode(), first) << "the same value again";
    ASSERT_EQ(SetDword(key, WSTR("v"), 8), ERROR_SUCCESS);
    const auto second = inode();
    EXPECT_NE(second, first) << "new bytes";
    // The same four bytes that are stored already, so the type is the only difference in the next
    // call.
    const DWORD eight = 8;
    ASSERT_EQ(RegSetValueExW(key, WSTR("v"), 0, REG_BINARY, reinterpret_cast<const BYTE*>(&eight), sizeof eight),
              ERROR_SUCCESS);
    EXPECT_NE(inode(), second) << "a new type";
    DWORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, WSTR("v"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
}

TEST_F(RegistryTest, CorruptStoreIsReportedAndLeftAlone) {
    const std::filesystem::path file = std::filesystem::path(sandbox_.Directory()) / "HKEY_CURRENT_USER.reg";
    {
        // The inner block closes the stream, so the text is on disk before the registry reads it.
        std::ofstream out(file);
        out << "dmx-registry 1\nkey :Software\nvalue :v 4 :0100000\n";  // odd hex digit count
    }
    HKEY key = nullptr;
    // Called directly because the Create helper expects success. Creating a key would normally
    // write the store, and doing so here would replace the damaged file with one that lacks its
    // contents.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WSTR("Software"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_REGISTRY_CORRUPT);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Still the exact text written above, odd digit included.
    EXPECT_EQ(text.str(), "dmx-registry 1\nkey :Software\nvalue :v 4 :0100000\n");
}

// Builds a tree in memory, writes it as text, parses that and writes it again. Equal texts mean
// that nothing the format stores was lost or changed on the way.
TEST(RegistryStoreTest, FileFormRoundTripsAwkwardNames) {
    Platform::RegistryKey root;
    Platform::RegistryKey* key = root.AddSubkey(u"Sp ace%\u00e9");
    // The four bytes are the letter A and a terminator, each a 16-bit character with the low byte
    // first.
    key->values.push_back({u"", REG_SZ, {0x41, 0x00, 0x00, 0x00}});
    // A value name may contain a backslash; in a key name it separates levels and is refused, as
    // the %5C case in the next test shows. This value also has no data.
    key->values.push_back({u"back\\slash :colon", REG_BINARY, {}});
    key->AddSubkey(u"Child");
    const std::string text = Platform::SerializeRegistry(root);
    Platform::RegistryKey parsed;
    ASSERT_TRUE(Platform::ParseRegistry(text, parsed));
    EXPECT_EQ(Platform::SerializeRegistry(parsed), text);
    // Found in capitals, the accented letter included, so ignoring case is not limited to ASCII.
    ASSERT_NE(parsed.FindSubkey(u"SP ACE%\u00c9"), nullptr);
    EXPECT_NE(parsed.FindSubkey(u"sp ace%\u00e9")->FindValue(u"BACK\\SLASH :COLON"), nullptr);
}

TEST(RegistryStoreTest, MalformedFilesAreRefused) {
    // Each text breaks one rule of the format: a header line comes first, then key and value
    // lines, with names and data marked by a colon. The type 99999999999 does not fit in 32 bits,
    // and "frob" is not a known kind of line.
    const char* cases[] = {
        "",
        "not-a-registry\n",
        "dmx-registry 1\nvalue :v 4 :00\n",           // value before any key
        "dmx-registry 1\nkey :a\nvalue :v 4\n",        // missing data
        "dmx-registry 1\nkey :a\nvalue :v x :00\n",    // bad type
        "dmx-registry 1\nkey :a\nvalue :v 4 :0G\n",    // bad hex
        "dmx-registry 1\nkey :a%4\n",                  // truncated escape
        "dmx-registry 1\nkey a\n",                     // token without ':'
        "dmx-registry 1\nkey :a%5Cb\n",                // backslash inside a key name
        "dmx-registry 1\nkey :a\nvalue :v 99999999999 :\n",
        "dmx-registry 1\nfrob\n",
    };
    for (const char* text : cases) {
        Platform::RegistryKey root;
        EXPECT_FALSE(Platform::ParseRegistry(text, root)) << text;
    }
}

// With the store's own variable unset, an absolute XDG_CONFIG_HOME decides the directory, and
// otherwise .config under HOME does.
TEST(RegistryDirectoryTest, FallsBackToXdgThenHome) {
    // The value is copied because the pointer from getenv may not survive a later setenv. The flag
    // tells a variable that was unset from one that was set to nothing.
    struct Saved {
        const char* name;
        std::string value;
        bool present;
    };
    Saved saved[] = {{"DMX_REGISTRY_DIR", "", false}, {"XDG_CONFIG_HOME", "", false}, {"HOME", "", false}};
    for (Saved& s : saved) {
        // The comma joins both assignments into one statement, so both depend on the if.
        if (const char* v = std::getenv(s.name)) s.value = v, s.present = true;
    }
    ::unsetenv("DMX_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Platform::RegistryDirectory(), "/xdg/mpeg-demux/registry");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(Platform::RegistryDirectory(), "/home/someone/.config/mpeg-demux/registry");
    ::unsetenv("XDG_CONFIG_HOME");
    // An unset variable must give the same directory as the ignored relative one.
    EXPECT_EQ(Platform::RegistryDirectory(), "/home/someone/.config/mpeg-demux/registry");
    // The environment belongs to the whole process, so later tests would otherwise see these
    // paths. The checks above are EXPECTs, which do not leave the test early and so do not skip
    // this.
    for (const Saved& s : saved) {
        if (s.present) {
            ::setenv(s.name, s.value.c_str(), 1);
        } else {
            ::unsetenv(s.name);
        }
    }
}

#endif

}  // namespace
