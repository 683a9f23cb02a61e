// regsvr32 (Wine's) registers the test filter DLL through its
// DllRegisterServer and removes it again through DllUnregisterServer: the
// COM server keys, and the filter's entry in the DirectShow filter category
// with its merit, as the platform's filter mapper wrote it and finds it.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/CUnknown.h"
#include "tests/platform/passthrough/PassThroughFilter.h"
#include "tests/wine/WineGraph.h"
#include "tests/wine/WinePrograms.h"

namespace WineTest {
namespace {


// Registers and unregisters the DLL in a separate regsvr32 process, then checks the outcome from
// this process in two ways: raw values under HKEY_CLASSES_ROOT, and a query to the system's filter
// mapper. The expected name and merit come from the filter's own setup record instead of being
// repeated here. The registry outlives a test, so TearDown unregisters again when the server key
// is still present.
const AMOVIESETUP_FILTER& Expected() { return *PassThrough::PassThroughFilter::Registration(); }

// The braced form takes 38 characters and a terminator, so 40 are enough; StringFromGUID2 returns
// 0 when the text does not fit, which becomes an empty string.
std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    return StringFromGUID2(guid, text, 40) > 0 ? std::wstring(text) : std::wstring();
}

// The qualified call is needed: this one-argument overload hides the two-argument function of the
// enclosing namespace.
long Regsvr32(bool unregister) { return WineTest::Regsvr32(WindowsPath(DMX_TEST_FILTER_DLL), unregister); }

// Also false when the key exists but cannot be opened for reading.
bool KeyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A value's bytes and type; empty with type REG_NONE when absent.
struct RegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;

    std::wstring Text() const {
        // A value of another type, REG_EXPAND_SZ included, reads as empty, so a text comparison
        // also checks the type.
        if (type != REG_SZ || bytes.size() < sizeof(wchar_t)) return {};
        // The stored size normally counts the terminator, which would make the string unequal to
        // one without it; hence the trimming below.
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        return text;
    }
    DWORD DwordAt(size_t offset) const {
        DWORD value = 0;
        // Copied with memcpy because the offset need not be aligned. Out of range gives 0: with 8
        // bytes, offset 4 is the last that fits.
        if (offset + sizeof(value) <= bytes.size()) memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    }
};

// A null name reads the key's default value.
RegValue ReadValue(const std::wstring& path, const wchar_t* name) {
    RegValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    DWORD size = 0;
    // The first call has no buffer and only asks for type and size; the second fills the buffer
    // made to that size.
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        if (RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size) != ERROR_SUCCESS)
            value = RegValue{};
        else
            value.bytes.resize(size);
    }
    RegCloseKey(key);
    return value;
}

// Whether the filter mapper offers the filter of clsid for an input of
// the given type, at the given merit or above.
bool MapperFinds(REFCLSID clsid, DWORD merit, const GUID& major, const GUID& subtype) {
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(mapper.GetAddressOf()))))
        return false;
    // One input type is a pair of GUIDs, major type then subtype, so the count passed below is 1,
    // not 2.
    const GUID inputTypes[2] = {major, subtype};
    ComPtr<IEnumMoniker> found;
    // Merit is a lower bound here, and with exact matching off, filters registered with wildcard
    // types may come back too. Hence the search for the CLSID among the results.
    if (mapper->EnumMatchingFilters(&found, 0, FALSE, merit, TRUE, 1, inputTypes, nullptr, nullptr, FALSE, FALSE, 0,
                                    nullptr, nullptr, nullptr) != S_OK)
        return false;
    const std::wstring wanted = GuidText(clsid);
    ComPtr<IMoniker> moniker;
    while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          reinterpret_cast<void**>(bag.GetAddressOf()))))
            continue;
        VARIANT value;
        VariantInit(&value);
        // The result is kept in a variable so that VariantClear frees the string on a match as
        // well. Case is ignored because hex digits may be written either way.
        const bool match = SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR &&
                           _wcsicmp(value.bstrVal, wanted.c_str()) == 0;
        VariantClear(&value);
        if (match) return true;
    }
    return false;
}

class RegistrationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave the shared prefix as it was found, whatever failed.
        if (KeyExists(ServerKey())) Regsvr32(true);
        EXPECT_EQ(CUnknown::LiveObjectCount(), 0);
    }

    static std::wstring ServerKey() { return L"CLSID\\" + GuidText(PassThrough::CLSID_PassThroughFilter); }
    // The category's own CLSID key holds an Instance subkey, with one entry per filter named by
    // the filter's CLSID.
    static std::wstring CategoryEntry() {
        return L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" +
               GuidText(PassThrough::CLSID_PassThroughFilter);
    }

    // Being a member, it outlives TearDown, so COM stays initialised for the mapper queries and
    // until the last check.
    ComApartment com_;
};

TEST_F(RegistrationTest, Regsvr32WritesAndRemovesTheFilterKeys) {
    const std::wstring dll = WindowsPath(DMX_TEST_FILTER_DLL);
    // A failure ends the test here, since the checks below would only repeat it.
    ASSERT_EQ(Regsvr32(false), 0);

    EXPECT_EQ(ReadValue(ServerKey(), nullptr).Text(), std::wstring(Expected().strName));
    const std::wstring server = ServerKey() + L"\\InprocServer32";
    // Windows paths ignore case, so the DLL's spelling of its own path may differ from ours.
    EXPECT_EQ(_wcsicmp(ReadValue(server, nullptr).Text().c_str(), dll.c_str()), 0) << ReadValue(server, nullptr).Text();
    EXPECT_EQ(ReadValue(server, L"ThreadingModel").Text(), L"Both");

    const std::wstring entry = CategoryEntry();
    EXPECT_EQ(ReadValue(entry, L"FriendlyName").Text(), std::wstring(Expected().strName));
    EXPECT_EQ(ReadValue(entry, L"CLSID").Text(), GuidText(PassThrough::CLSID_PassThroughFilter));
    const RegValue filterData = ReadValue(entry, L"FilterData");
    ASSERT_EQ(filterData.type, static_cast<DWORD>(REG_BINARY));
    // The mapper's record starts with its format version and the filter's merit.
    EXPECT_TRUE(filterData.DwordAt(0) == 1u || filterData.DwordAt(0) == 2u) << filterData.DwordAt(0);
    // Bytes 0 to 3 hold the version, bytes 4 to 7 the merit.
    EXPECT_EQ(filterData.DwordAt(4), Expected().dwMerit);

    // The mapper reads the pins' types back: a byte stream input matches.
    EXPECT_TRUE(MapperFinds(PassThrough::CLSID_PassThroughFilter, Expected().dwMerit, MEDIATYPE_Stream,
                            MEDIASUBTYPE_MPEG2_PROGRAM));
    // One above the filter's merit must exclude it, which shows that the mapper compares the merit
    // that was registered.
    EXPECT_FALSE(MapperFinds(PassThrough::CLSID_PassThroughFilter, Expected().dwMerit + 1, MEDIATYPE_Stream,
                             MEDIASUBTYPE_MPEG2_PROGRAM));

    ASSERT_EQ(Regsvr32(true), 0);
    EXPECT_FALSE(KeyExists(ServerKey()));
    EXPECT_FALSE(KeyExists(entry));
    EXPECT_FALSE(MapperFinds(PassThrough::CLSID_PassThroughFilter, Expected().dwMerit, MEDIATYPE_Stream,
                             MEDIASUBTYPE_MPEG2_PROGRAM));
}

// With /s no message box waits for a click, so the failure shows in the exit code alone.
TEST_F(RegistrationTest, Regsvr32RefusesAMissingDll) {
    EXPECT_NE(RunProgram(L"regsvr32.exe /s \"Z:\\nonexistent\\no_such_filter.dll\""), 0);
}

}  // namespace
}  // namespace WineTest
