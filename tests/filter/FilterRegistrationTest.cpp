// DllRegisterServer and DllUnregisterServer over the registry (the
// sandboxed stand-in natively): the five classes' COM keys, both filters'
// entries with their pins and types, the extra Filter key, and the
// per-user settings that registering removes.

#include <gtest/gtest.h>

#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/pages/PageClassIds.h"
#include "filter/DemuxerModule.h"
#include "platform/dshow/FilterData.h"
#include "tests/filter/FilterTestSupport.h"

namespace FilterTest {
namespace {

// The classes that must each get a COM key on registering and lose it on unregistering. Both loops
// of the first test run over this list, so a class added to the module's registration has to be
// added here to be covered.
const CLSID* const kClasses[] = {&DMX::CLSID_MpegDemultiplexer, &DMX::CLSID_StreamParser, &CLSID_SettingsPage,
                                 &CLSID_AboutPageDemuxer, &CLSID_AboutPageParser};

std::wstring ClassKey(REFCLSID clsid) { return L"CLSID\\" + GuidText(clsid); }

// A filter's entry lies under the category's Instance key, apart from the class key of the same
// GUID, so both places have to be checked on their own.
std::wstring FilterEntry(REFCLSID clsid) {
    return L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + GuidText(clsid);
}

// Returns the raw bytes and hands the registry type back through type. A key that cannot be opened
// leaves type at REG_NONE and the result empty, which callers tell apart by checking type first. A
// null name asks for the key's default value.
std::vector<BYTE> ClassesValue(const std::wstring& path, const wchar_t* name, DWORD& type) {
    std::vector<BYTE> bytes;
    type = REG_NONE;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
    const Platform::WString valueName = name != nullptr ? Wide(name) : Platform::WString();
    // The null has to reach the registry call as null, so the converted string is used only when a
    // name was given.
    const WCHAR* wideName = name != nullptr ? valueName.c_str() : nullptr;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and the size; the second fills a
    // buffer of that size.
    if (RegQueryValueExW(key, wideName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        if (RegQueryValueExW(key, wideName, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) bytes.clear();
        bytes.resize(size);
    }
    RegCloseKey(key);
    return bytes;
}

// Any type other than REG_SZ, a missing key included, gives an empty string, so a comparison with
// the expected text also checks the type.
std::wstring ClassesText(const std::wstring& path, const wchar_t* name) {
    DWORD type = REG_NONE;
    const std::vector<BYTE> bytes = ClassesValue(path, name, type);
    if (type != REG_SZ) return {};
    return Text(reinterpret_cast<const WCHAR*>(bytes.data()));
}

class FilterRegistrationTest : public FilterFixture {
protected:
    void TearDown() override {
        // Leave no registration behind, whatever failed.
        if (ClassesKeyExists(ClassKey(DMX::CLSID_MpegDemultiplexer))) DllUnregisterServer();
        FilterFixture::TearDown();
    }
};

TEST_F(FilterRegistrationTest, RegisterWritesEveryClassAndBothFilters) {
    // Settings saved before, in a tree, and a sibling of the vendor's that must stay.
    WriteUserDword(SettingsKey(L"Default"), L"Settings Version", 1);
    // Two levels below a host's key: removing the settings has to descend through subkeys, as
    // RegDeleteKey on Windows refuses a key that still has some.
    WriteUserDword(SettingsKey(L"player.exe\\nested\\deeper"), L"Init data length", 5);
    WriteUserDword(L"Software\\Zelmora\\Other Product", L"Kept", 1);

    ASSERT_EQ(DllRegisterServer(), S_OK);

    // Registering starts from a clean slate: the whole settings key is gone, while the
    // neighbouring key under the same vendor keeps its value.
    EXPECT_FALSE(UserKeyExists(L"Software\\Zelmora\\Zelmora MPEG Demultiplexer"));
    EXPECT_EQ(UserDword(L"Software\\Zelmora\\Other Product", L"Kept"), 1);

    for (const CLSID* clsid : kClasses) {
        SCOPED_TRACE(GuidText(*clsid));
        EXPECT_TRUE(ClassesKeyExists(ClassKey(*clsid)));
        // Only the presence of a server path is checked, since the path itself depends on where
        // the test binary lies.
        EXPECT_FALSE(ClassesText(ClassKey(*clsid) + L"\\InprocServer32", nullptr).empty());
        EXPECT_EQ(ClassesText(ClassKey(*clsid) + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    }
    EXPECT_EQ(ClassesText(ClassKey(DMX::CLSID_MpegDemultiplexer), nullptr), L"Zelmora MPEG Demultiplexer");
    EXPECT_EQ(ClassesText(ClassKey(CLSID_SettingsPage), nullptr), L"Settings");
    EXPECT_TRUE(ClassesKeyExists(L"Filter\\" + GuidText(DMX::CLSID_MpegDemultiplexer)));

    struct Expected {
        const CLSID* clsid;
        const wchar_t* name;
        DWORD merit;
    };
    // The demultiplexer's merit is the higher of the two, and DirectShow's graph builder tries
    // filters of higher merit first, so a change to these numbers changes which filter is picked.
    for (const Expected& e : {Expected{&DMX::CLSID_MpegDemultiplexer, L"Zelmora MPEG Demultiplexer", 0x00800100},
                              Expected{&DMX::CLSID_StreamParser, L"Zelmora Stream Parser", 0x00400000}}) {
        SCOPED_TRACE(Text(Wide(e.name).c_str()));
        const std::wstring entry = FilterEntry(*e.clsid);
        EXPECT_EQ(ClassesText(entry, L"FriendlyName"), e.name);
        DWORD type = REG_NONE;
        const std::vector<BYTE> data = ClassesValue(entry, L"FilterData", type);
        // Fatal checks here, because decoding bytes of another type, or indexing pins and types
        // that were not decoded, would read past the end.
        ASSERT_EQ(type, static_cast<DWORD>(REG_BINARY));
        Platform::FilterData decoded;
        ASSERT_TRUE(Platform::DecodeFilterData(data.data(), data.size(), decoded));
        EXPECT_EQ(decoded.merit, e.merit);
        ASSERT_EQ(decoded.pins.size(), 3u);
        EXPECT_EQ(decoded.pins[0].flags, 0u);
        // An output pin may have no instance or several, as outputs depend on the streams found;
        // the input pin carries no flags at all.
        const DWORD outputFlags = REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_ZERO | REG_PINFLAG_B_MANY;
        EXPECT_EQ(decoded.pins[1].flags, outputFlags);
        EXPECT_EQ(decoded.pins[2].flags, outputFlags);
        ASSERT_EQ(decoded.pins[0].mediaTypes.size(), 20u);
        ASSERT_EQ(decoded.pins[1].mediaTypes.size(), 4u);
        ASSERT_EQ(decoded.pins[2].mediaTypes.size(), 2u);
        // In each pair, first is the major type and second the subtype. The order of the list is
        // part of what is checked: index 3 is the fourth input type.
        EXPECT_TRUE(IsEqualGUID(decoded.pins[0].mediaTypes[3].second, MEDIASUBTYPE_MPEG2_TRANSPORT));
        EXPECT_TRUE(IsEqualGUID(decoded.pins[1].mediaTypes[3].second, MEDIASUBTYPE_DOLBY_AC3));
        EXPECT_TRUE(IsEqualGUID(decoded.pins[1].mediaTypes[0].first, MEDIATYPE_Audio));
        EXPECT_TRUE(IsEqualGUID(decoded.pins[2].mediaTypes[1].second, MEDIASUBTYPE_MPEG2_VIDEO));
        EXPECT_TRUE(IsEqualGUID(decoded.pins[2].mediaTypes[0].first, MEDIATYPE_Video));
    }

    // Settings written after registering go again with unregistering.
    WriteUserDword(SettingsKey(L"Default"), L"Settings Version", 1);
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (const CLSID* clsid : kClasses) EXPECT_FALSE(ClassesKeyExists(ClassKey(*clsid)));
    EXPECT_FALSE(ClassesKeyExists(FilterEntry(DMX::CLSID_MpegDemultiplexer)));
    EXPECT_FALSE(ClassesKeyExists(FilterEntry(DMX::CLSID_StreamParser)));
    EXPECT_FALSE(ClassesKeyExists(L"Filter\\" + GuidText(DMX::CLSID_MpegDemultiplexer)));
    EXPECT_FALSE(UserKeyExists(L"Software\\Zelmora\\Zelmora MPEG Demultiplexer"));
    EXPECT_EQ(UserDword(L"Software\\Zelmora\\Other Product", L"Kept"), 1);
}

TEST_F(FilterRegistrationTest, RegisteringTwiceAndUnregisteringTwice) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // The second call meets the keys of the first one and must still succeed, as an installer may
    // register again over an existing registration.
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_FALSE(ClassesKeyExists(ClassKey(DMX::CLSID_MpegDemultiplexer)));
    // Nothing left to remove: unregistering a filter that is not there succeeds.
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

}  // namespace
}  // namespace FilterTest
