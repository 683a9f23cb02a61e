/*
 * Gives the filter tests a controlled environment: a fake host path, a settings key emptied before
 * and after each test, and a count of live COM objects that must return to its start. The
 * fixture's constructor puts the fake path source in place, and its destructor restores the
 * previous one. Filters are made through the module's class factory, as a real host would do it.
 * The registry helpers open and close their key within one call, so no handle outlives them, and
 * the reading ones report a missing key or value through their result.
 */
#include "tests/filter/FilterTestSupport.h"

#include <algorithm>
#include <mutex>

#include "filter/DemuxerModule.h"

namespace FilterTest {

namespace {

// Guards both the path and the recorded size, as the path source may be called from another thread
// than the test's.
std::mutex g_pathLock;
Platform::WString g_path;
DWORD g_largest = 0;

// Behaves like GetModuleFileNameW: 0 means failure, and a path that does not fit is cut and the
// result equals the buffer size. For example, a path of 5010 characters and a buffer of 260 give
// 260, with no terminator.
DWORD FakeModuleFileName(HMODULE, LPWSTR fileName, DWORD size) {
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_largest = std::max(g_largest, size);
    if (g_path.empty() || size == 0) return 0;
    const DWORD length = static_cast<DWORD>(std::min<size_t>(g_path.size(), size));
    std::copy(g_path.begin(), g_path.begin() + length, fileName);
    if (length < size) fileName[length] = 0;
    return length;
}

// The caller closes the key; null stands for any failure, not only for a missing key.
HKEY Open(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

}  // namespace

// Converts unit by unit and makes no surrogate pairs, so test text should stay within characters
// that fit one WCHAR.
Platform::WString Wide(const std::wstring& text) {
    Platform::WString wide;
    for (wchar_t c : text) wide.push_back(static_cast<WCHAR>(c));
    return wide;
}

// Null gives an empty string, so an unset BSTR can be passed directly and compares equal to L"".
std::wstring Text(const WCHAR* text) {
    std::wstring result;
    for (; text != nullptr && *text != 0; ++text) result.push_back(static_cast<wchar_t>(*text));
    return result;
}

std::wstring GuidText(REFGUID guid) {
    // CHARS_IN_GUID counts the braces and the terminator: 38 characters plus one.
    WCHAR text[CHARS_IN_GUID] = {};
    StringFromGUID2(guid, text, CHARS_IN_GUID);
    return Text(text);
}

// Each byte becomes one character, so paths should be ASCII. The recorded size starts again at
// zero, which lets a test measure just the calls that follow. An empty path makes the source fail.
void SetHostPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_path = Platform::WString(path.begin(), path.end());
    g_largest = 0;
}

DWORD LargestRequestedSize() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    return g_largest;
}

FilterFixture::FilterFixture()
    : liveAtStart_(CUnknown::LiveObjectCount()), previousSource_(DMX::SetModuleFileNameSource(&FakeModuleFileName)) {
    SetHostPath("/opt/players/player.exe");
    DMX::DeleteSettingsKey();  // Windows has no registry sandbox for the settings' fixed path
}

FilterFixture::~FilterFixture() {
    DMX::DeleteSettingsKey();
    DMX::SetModuleFileNameSource(previousSource_);
}

// A fixture that overrides this has to release its filters first and then call it.
void FilterFixture::TearDown() { EXPECT_EQ(CUnknown::LiveObjectCount(), liveAtStart_) << "objects leaked"; }

// Hands the caller one reference, or null if the class or the interface is not available. The
// factory is released at once, so that it does not count as a leaked object.
IBaseFilter* FilterFixture::Create(REFCLSID clsid) {
    IClassFactory* factory = nullptr;
    if (DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK) return nullptr;
    IBaseFilter* filter = nullptr;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    factory->Release();
    return SUCCEEDED(hr) ? filter : nullptr;
}

// Goes through QueryInterface, since the casts are only valid from the IBaseFilter part of the
// object. They are not checked at run time, so the object must be a DemuxerFilter.
DMX::DemuxerFilter* FilterFixture::Impl(IUnknown* filter) {
    IBaseFilter* base = nullptr;
    if (filter == nullptr || FAILED(filter->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)))) {
        return nullptr;
    }
    // Gives the reference straight back: the result is borrowed and valid only while the caller
    // keeps its own.
    base->Release();
    return static_cast<DMX::DemuxerFilter*>(static_cast<CBaseFilter*>(base));
}

std::wstring SettingsKey(const std::wstring& name) {
    return L"Software\\Zelmora\\Zelmora MPEG Demultiplexer\\" + name;
}

bool UserKeyExists(const std::wstring& path) {
    HKEY key = Open(HKEY_CURRENT_USER, path);
    if (key == nullptr) return false;
    RegCloseKey(key);
    return true;
}

bool ClassesKeyExists(const std::wstring& path) {
    HKEY key = Open(HKEY_CLASSES_ROOT, path);
    if (key == nullptr) return false;
    RegCloseKey(key);
    return true;
}

// The result is wider than a DWORD so that -1 can mean a missing key, a missing value or another
// type, without clashing with any stored number up to 4294967295.
long long UserDword(const std::wstring& path, const std::wstring& name) {
    HKEY key = Open(HKEY_CURRENT_USER, path);
    if (key == nullptr) return -1;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG status =
        RegQueryValueExW(key, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
}

bool UserValueExists(const std::wstring& path, const std::wstring& name) {
    HKEY key = Open(HKEY_CURRENT_USER, path);
    if (key == nullptr) return false;
    // No buffers are passed: only the existence of the value is asked for, whatever its type.
    const LONG status = RegQueryValueExW(key, Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void WriteUserDword(const std::wstring& path, const std::wstring& name, DWORD value) {
    HKEY key = nullptr;
    // Creates the missing keys along the path too, so a nested path needs one call. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// A missing key or value is silently accepted, as the result is the same.
void DeleteUserValue(const std::wstring& path, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, Wide(name).c_str());
    RegCloseKey(key);
}

void CommitSetting(IBaseFilter* filter, const GUID& id, VARIANT& value) {
    IModuleConfig* config = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)), S_OK);
    EXPECT_EQ(config->SetValue(&id, &value), S_OK);
    EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
    config->Release();
}

// The two marker texts differ from an empty string, so a test can tell a failed query from a path
// that is not set.
std::wstring StringSetting(IBaseFilter* filter, const GUID& id) {
    IModuleConfig* config = nullptr;
    if (filter->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)) != S_OK) return L"<no IModuleConfig>";
    VARIANT value;
    VariantInit(&value);
    std::wstring text = L"<no value>";
    if (config->GetValue(&id, &value) == S_OK && value.vt == VT_BSTR) text = Text(value.bstrVal);
    // Frees the string that GetValue handed out, after its text has been copied.
    VariantClear(&value);
    config->Release();
    return text;
}

}  // namespace FilterTest
