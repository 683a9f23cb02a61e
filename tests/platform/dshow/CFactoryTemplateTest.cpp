// The class factory, the server entry points over g_Templates, and the
// filter record handed to a filter mapper.

#include <gtest/gtest.h>

#include <vector>

#include "platform/DShow.h"
#include "platform/dshow/FilterData.h"
#include "tests/platform/dshow/LiveObjects.h"
#include "tests/support/ScopedRegistry.h"

namespace {

PLATFORM_DEFINE_GUID(CLSID_Thing, "{6D1E2F3A-4B5C-4D6E-8F70-81A2B3C4D5E6}");
PLATFORM_DEFINE_GUID(CLSID_Failing, "{7E2F3A4B-5C6D-4E7F-9081-92B3C4D5E6F7}");
// Stays out of g_Templates, so a lookup of it has to end in CLASS_E_CLASSNOTAVAILABLE.
PLATFORM_DEFINE_GUID(CLSID_Unknown, "{8F3A4B5C-6D7E-4F80-A192-A3C4D5E6F708}");
PLATFORM_DEFINE_GUID(IID_IThing, "{9A4B5C6D-7E8F-4091-B2A3-B4D5E6F70819}");

struct IThing : public IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;
};

// A minimal COM object with one interface beyond IUnknown. Its reference count starts at zero, so
// whoever creates it directly has to take the first reference.
class Thing : public CUnknown, public IThing {
public:
    explicit Thing(LPUNKNOWN outer) : CUnknown("Thing", outer) {}
    // Supplies the public IUnknown methods, which forward to the owner: the outer object under
    // aggregation, otherwise this object's own non-delegating side.
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // The cast selects the IThing base, whose address can differ from that of the CUnknown
        // base. A null output pointer falls through to the base class together with unknown
        // interfaces.
        if (object != nullptr && riid == IID_IThing) return GetInterface(static_cast<IThing*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    // The fixed value lets a test prove that the pointer it got from the factory really leads to
    // this class's IThing.
    int STDMETHODCALLTYPE Value() override { return 42; }
    // Has the signature that the creation slot of g_Templates needs. It leaves result alone, so
    // the value the factory put there beforehand stands as the outcome.
    static CUnknown* WINAPI Create(LPUNKNOWN outer, HRESULT* result) {
        (void)result;
        return new Thing(outer);
    }
};

// Sets an error and still returns an object, so the factory cannot judge success by the pointer
// alone.
CUnknown* WINAPI CreateFailing(LPUNKNOWN outer, HRESULT* result) {
    *result = E_ACCESSDENIED;
    return new Thing(outer);  // a failure with an object: the factory deletes it
}

// One entry per call of the init routine, true for loading and false for unloading. It is global,
// so a test has to clear it before counting.
std::vector<bool> gInitCalls;
void RecordInit(BOOL loading, const CLSID* /*clsid*/) { gInitCalls.push_back(loading != FALSE); }

// The registration test reads these back by index, so their order matters: transport stream first,
// program stream second.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
                                           {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM}};
// One pin with all four flags off: not rendered, not an output, not optional, not multiple. The 2
// has to match the length of kPinTypes. The const_cast is needed because the structure declares
// the name as a writable string.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(WSTR("Input")), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kPinTypes}};
// The merit and the pin count of 1 are checked again in the mapper test and, by way of the encoded
// data, in the registration test. The count has to match kPins.
const AMOVIESETUP_FILTER kThingFilter = {&CLSID_Thing, WSTR("Thing Filter"), 0x00600000, 1, kPins};

}  // namespace

// Defined outside the unnamed namespace because the server entry points refer to the table by its
// external name. Thing fills every slot, while Failing has neither an init routine nor a filter
// record, so both null cases are covered too.
CFactoryTemplate g_Templates[] = {
    {WSTR("Thing"), &CLSID_Thing, Thing::Create, RecordInit, &kThingFilter},
    {WSTR("Failing"), &CLSID_Failing, CreateFailing, nullptr, nullptr},
};
// Derived from the array, so a new entry is counted without further edits; here it is 2.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

// Records what a filter mapper is asked to do.
class MapperProbe : public CUnknown, public IFilterMapper2 {
public:
    MapperProbe() : CUnknown("MapperProbe", nullptr) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && riid == IID_IFilterMapper2) return GetInterface(static_cast<IFilterMapper2*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
    // Notes the arguments and then returns whatever the test put in unregisterAnswer. The category
    // is dereferenced, so the caller has to name one explicitly rather than pass null.
    HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* category, LPCOLESTR, REFCLSID filter) override {
        unregistered = filter;
        unregisterCategory = *category;
        return unregisterAnswer;
    }
    // Copies the numbers out of the record but keeps the name and pin pointers as they are. They
    // stay usable here because kThingFilter and kPins live as long as the program.
    HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker**, const CLSID* category,
                                             LPCOLESTR, const REGFILTER2* record) override {
        registered = filter;
        registeredName = name;
        registerCategory = *category;
        version = record->dwVersion;
        merit = record->dwMerit;
        pins = record->cPins;
        firstPin = record->rgPins;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker**, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                                  const REGPINMEDIUM*, const CLSID*, BOOL, BOOL, DWORD, const GUID*,
                                                  const REGPINMEDIUM*, const CLSID*) override {
        return E_NOTIMPL;
    }
    CLSID registered = GUID_NULL, unregistered = GUID_NULL, registerCategory = GUID_NULL,
          unregisterCategory = GUID_NULL;
    LPCWSTR registeredName = nullptr;
    DWORD version = 0, merit = 0;
    ULONG pins = 0;
    const REGFILTERPINS* firstPin = nullptr;
    // Set by a test to make the next removal fail in a chosen way.
    HRESULT unregisterAnswer = S_OK;
};

using CFactoryTemplateTest = LiveObjectsTest;

// Follows a class from lookup to release: the CLSID selects the table entry, the factory creates
// the object, and the server may unload once both are gone. The second half covers an unknown
// CLSID, an interface the factory lacks, and plain IUnknown.
TEST_F(CFactoryTemplateTest, ServesTheClassesOfTheTable) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Thing, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the factory itself is alive
    IThing* thing = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IThing, reinterpret_cast<void**>(&thing)), S_OK);
    EXPECT_EQ(thing->Value(), 42);
    thing->Release();
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // Starts as a non-null value, so the null check below proves that the failed lookup wrote to
    // the output.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(CLSID_Unknown, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(DllGetClassObject(CLSID_Thing, IID_IThing, &none), E_NOINTERFACE);
    IUnknown* asUnknown = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Thing, IID_IUnknown, reinterpret_cast<void**>(&asUnknown)), S_OK);
    asUnknown->Release();
}

TEST_F(CFactoryTemplateTest, CreationFailuresLeaveNothingBehind) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Thing, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    // Thing can be created but does not answer IID_IClassFactory, so the failure comes from the
    // query that follows construction.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);  // object deleted again
    EXPECT_EQ(object, nullptr);
    auto* outer = new Thing(nullptr);
    // Takes the first reference by hand, since no factory did it for this object.
    outer->NonDelegatingAddRef();
    // Under aggregation the first interface asked for must be IUnknown, because the outer object
    // needs the inner one's non-delegating side. Asking for IThing is therefore refused.
    EXPECT_EQ(factory->CreateInstance(outer->NonDelegatingUnknown(), IID_IThing, &object), CLASS_E_NOAGGREGATION);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(outer->NonDelegatingUnknown(), IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    // This pointer is the inner object's own IUnknown, so releasing it ends the inner object and
    // does not touch the outer count.
    inner->Release();
    outer->NonDelegatingRelease();
    factory->Release();

    ASSERT_EQ(DllGetClassObject(CLSID_Failing, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The code that CreateFailing stored in result reaches the caller unchanged.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), E_ACCESSDENIED);
    factory->Release();
}

// The lock belongs to the server, not to the factory through which it was taken. It is set through
// one factory, outlives it, and is removed through another.
TEST_F(CFactoryTemplateTest, LockServerKeepsTheServerLoaded) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_Thing, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ASSERT_EQ(DllGetClassObject(CLSID_Thing, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(CFactoryTemplateTest, EntryPointRecordsTheModuleAndRunsInitRoutines) {
    gInitCalls.clear();
    // g_hInst is shared by the whole program, so the old value is put back at the end.
    HINSTANCE previous = g_hInst;
    // An arbitrary handle that is only compared.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
    EXPECT_TRUE(DllEntryPoint(module, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(g_hInst, module);
    EXPECT_TRUE(DllEntryPoint(module, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllEntryPoint(module, DLL_PROCESS_DETACH, nullptr));
    // Process attach pushes true and process detach pushes false. Thread attach adds nothing, and
    // the null routine of Failing is skipped, which leaves exactly two entries.
    EXPECT_EQ(gInitCalls, (std::vector<bool>{true, false}));
    g_hInst = previous;
}

TEST_F(CFactoryTemplateTest, FilterRecordGoesToTheMapperInTheFilterCategory) {
    auto* mapper = new MapperProbe;
    mapper->NonDelegatingAddRef();
    // The last argument chooses between registering (TRUE) and removing (FALSE).
    ASSERT_EQ(AMovieSetupRegisterFilter2(&kThingFilter, mapper, TRUE), S_OK);
    EXPECT_TRUE(IsEqualGUID(mapper->registered, CLSID_Thing));
    EXPECT_TRUE(IsEqualGUID(mapper->registerCategory, CLSID_LegacyAmFilterCategory));
    EXPECT_EQ(Platform::WStrCmp(mapper->registeredName, WSTR("Thing Filter")), 0);
    EXPECT_EQ(mapper->version, 1u);
    EXPECT_EQ(mapper->merit, 0x00600000u);
    EXPECT_EQ(mapper->pins, 1u);
    // Compares addresses: the pin array is handed to the mapper without being copied.
    EXPECT_EQ(mapper->firstPin, kPins);

    ASSERT_EQ(AMovieSetupRegisterFilter2(&kThingFilter, mapper, FALSE), S_OK);
    EXPECT_TRUE(IsEqualGUID(mapper->unregistered, CLSID_Thing));
    mapper->unregisterAnswer = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(AMovieSetupRegisterFilter2(&kThingFilter, mapper, FALSE), S_OK);  // nothing to remove is fine
    // Only the "not found" answer counts as success; another error such as this one has to reach
    // the caller.
    mapper->unregisterAnswer = E_ACCESSDENIED;
    EXPECT_EQ(AMovieSetupRegisterFilter2(&kThingFilter, mapper, FALSE), E_ACCESSDENIED);
    mapper->NonDelegatingRelease();
}

#ifndef _WIN32
// The keys a registration writes (on Linux, into a sandboxed registry; on
// Windows the system's registration is checked under Wine with regsvr32).
class RegistrationTest : public CFactoryTemplateTest {
protected:
    TestSupport::ScopedRegistry registry_;

    static Platform::WString Text(REFGUID guid) {
        // CHARS_IN_GUID includes the terminating null, so the buffer can be returned as a string
        // directly.
        WCHAR text[CHARS_IN_GUID];
        StringFromGUID2(guid, text, CHARS_IN_GUID);
        return text;
    }
    // Asks for the size first, with no buffer, and then reads the data into a vector of that size.
    // A null name selects the key's default value. The key is closed whether or not the reads
    // succeed.
    static bool ReadValue(const Platform::WString& path, LPCWSTR name, DWORD& type, std::vector<BYTE>& data) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        data.resize(size);
        if (status == ERROR_SUCCESS) status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    // Returns a visible marker when the value is absent or is not REG_SZ, so a failed comparison
    // shows the reason. The text is taken up to its terminating null, which therefore has to be
    // part of the stored data.
    static Platform::WString ReadText(const Platform::WString& path, LPCWSTR name) {
        DWORD type = 0;
        std::vector<BYTE> data;
        if (!ReadValue(path, name, type, data) || type != REG_SZ) return WSTR("<missing>");
        return Platform::WString(reinterpret_cast<const WCHAR*>(data.data()));
    }
    static bool KeyExists(const Platform::WString& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(RegistrationTest, RegistersServerKeysAndTheFilterEntry) {
    ASSERT_EQ(AMovieDllRegisterServer2(TRUE), S_OK);
    const Platform::WString classKey = WSTR("CLSID\\") + Text(CLSID_Thing);
    EXPECT_EQ(ReadText(classKey, nullptr), WSTR("Thing"));
    WCHAR module[MAX_PATH];
    // A null module means the running program. The class table is linked into the test itself, so
    // its own path is what InprocServer32 should hold.
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    EXPECT_EQ(ReadText(classKey + WSTR("\\InprocServer32"), nullptr), Platform::WString(module));
    EXPECT_EQ(ReadText(classKey + WSTR("\\InprocServer32"), WSTR("ThreadingModel")), WSTR("Both"));
    // Failing has no filter record but still gets its class key.
    EXPECT_EQ(ReadText(WSTR("CLSID\\") + Text(CLSID_Failing), nullptr), WSTR("Failing"));

    // Filter entries sit below their category: CLSID, the category's GUID, Instance, then the
    // filter's GUID.
    const Platform::WString entry =
        WSTR("CLSID\\") + Text(CLSID_LegacyAmFilterCategory) + WSTR("\\Instance\\") + Text(CLSID_Thing);
    EXPECT_EQ(ReadText(entry, WSTR("FriendlyName")), WSTR("Thing Filter"));
    EXPECT_EQ(ReadText(entry, WSTR("CLSID")), Text(CLSID_Thing));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(ReadValue(entry, WSTR("FilterData"), type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    Platform::FilterData decoded;
    // Merit, pins and media types are packed into one binary value, so it is decoded and compared
    // with kThingFilter field by field.
    ASSERT_TRUE(Platform::DecodeFilterData(data.data(), data.size(), decoded));
    EXPECT_EQ(decoded.merit, 0x00600000u);
    ASSERT_EQ(decoded.pins.size(), 1u);
    EXPECT_EQ(decoded.pins[0].flags, 0u);  // an input pin, rendered or not, zero or many: none of them
    ASSERT_EQ(decoded.pins[0].mediaTypes.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(decoded.pins[0].mediaTypes[0].first, MEDIATYPE_Stream));
    EXPECT_TRUE(IsEqualGUID(decoded.pins[0].mediaTypes[0].second, MEDIASUBTYPE_MPEG2_TRANSPORT));
    EXPECT_TRUE(IsEqualGUID(decoded.pins[0].mediaTypes[1].second, MEDIASUBTYPE_MPEG2_PROGRAM));

    ASSERT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);
    EXPECT_FALSE(KeyExists(classKey));
    EXPECT_FALSE(KeyExists(entry));
    EXPECT_TRUE(KeyExists(WSTR("CLSID\\") + Text(CLSID_LegacyAmFilterCategory)));  // the category stays
    EXPECT_EQ(AMovieDllRegisterServer2(FALSE), S_OK);  // nothing left to remove
}
#endif

}  // namespace
