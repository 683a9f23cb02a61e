#pragma once
// Shared pieces of the filter tests: a fixture with its own registry and
// host program path that fails a test which leaves COM objects alive, and
// the filter made as a host makes it, through the library's class factory.

#include <gtest/gtest.h>

#include <string>

#include "filter/DemuxerFilter.h"
#include "filter/HostProgramName.h"
#include "platform/DShow.h"
#include "tests/support/ScopedRegistry.h"

namespace FilterTest {

// The executable path that the filter sees, and the size of the largest
// buffer it was asked to fill (a name longer than a buffer is copied
// without its terminator, as Wine does).
void SetHostPath(const std::string& path);
DWORD LargestRequestedSize();

class FilterFixture : public ::testing::Test {
protected:
    FilterFixture();
    ~FilterFixture() override;
    void TearDown() override;

    // A new filter of clsid through DllGetClassObject, as IBaseFilter (null on failure).
    IBaseFilter* Create(REFCLSID clsid);
    // The implementation behind an interface of the filter.
    static DMX::DemuxerFilter* Impl(IUnknown* filter);

    TestSupport::ScopedRegistry registry_;

private:
    LONG liveAtStart_;
    DMX::ModuleFileNameSource previousSource_;
};

// HKEY_CURRENT_USER\Software\Zelmora\Zelmora MPEG Demultiplexer\ + name.
std::wstring SettingsKey(const std::wstring& name);
bool UserKeyExists(const std::wstring& path);
bool ClassesKeyExists(const std::wstring& path);
// A REG_DWORD of a key below HKEY_CURRENT_USER; -1 when absent.
long long UserDword(const std::wstring& path, const std::wstring& name);
bool UserValueExists(const std::wstring& path, const std::wstring& name);
void WriteUserDword(const std::wstring& path, const std::wstring& name, DWORD value);
void DeleteUserValue(const std::wstring& path, const std::wstring& name);

Platform::WString Wide(const std::wstring& text);
std::wstring Text(const WCHAR* text);
std::wstring GuidText(REFGUID guid);

// Sets one parameter through the filter's IModuleConfig and commits it;
// both calls are expected to succeed.
void CommitSetting(IBaseFilter* filter, const GUID& id, VARIANT& value);
// A string parameter's committed value through IModuleConfig.
std::wstring StringSetting(IBaseFilter* filter, const GUID& id);

}  // namespace FilterTest
