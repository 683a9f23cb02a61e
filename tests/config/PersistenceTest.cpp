/*
 * Checks how a demuxer's settings survive being stored and read back, in three forms: a binary
 * image in a stream, that image as one registry value, and readable registry values with one per
 * setting. The stream tests either save a changed object and load the bytes into a fresh one, or
 * build an image by hand with the Append helpers to feed the loader input that a save would not
 * write. The registry tests do the same through real keys under a sandbox path that the fixture
 * holds. Loads are judged by the committed configuration as well as the return code, because
 * several refused inputs still return a success code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "config/ScopedVariant.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestData.h"

namespace {

using namespace ConfigTest;
using ModuleConfig::ScopedVariant;
using Bytes = std::vector<uint8_t>;
namespace Id = DMX::ParamId;

// Saves into a growing memory stream and copies out what was written. Failures use EXPECT because
// the ASSERT macros can only be used in functions returning void.
Bytes SaveImage(ModuleConfig::CModuleConfig& config) {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    EXPECT_EQ(config.Save(stream, TRUE), S_OK);
    // The stream was created without a fixed size, so its length after the save is the length of
    // the image.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    Bytes bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    // Saving leaves the position at the end; without this seek the read would return nothing.
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // The TRUE passed at creation ties the memory to the stream, so this frees it. The bytes must
    // already be copied.
    stream->Release();
    return bytes;
}

// Hands the result of Load back unchecked, so that a test can expect E_FAIL or S_FALSE as well as
// S_OK.
HRESULT LoadImage(ModuleConfig::CModuleConfig& config, const Bytes& bytes) {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    // Writing moved the position past the data, and Load reads from the current position.
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    const HRESULT hr = config.Load(stream);
    stream->Release();
    return hr;
}

void Append(Bytes& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}
void AppendU16(Bytes& out, uint16_t v) { Append(out, &v, 2); }
void AppendU32(Bytes& out, uint32_t v) { Append(out, &v, 4); }
// Copies the in-memory layout, so the first three GUID fields go out in the byte order of the
// machine: an identifier starting with 4303A293 begins with the bytes 93 A2 03 43.
void AppendGuid(Bytes& out, const GUID& id) { Append(out, &id, 16); }

PLATFORM_DEFINE_GUID(kImageId, "{4303A293-A3D4-4007-BD8C-DD0E090E971B}");

// Builds the 24 bytes before the first entry: identifier 16, version 4, count 4. The count is not
// checked against the entries appended later, which lets a test announce more than it supplies.
Bytes Header(uint32_t version, uint32_t count) {
    Bytes out;
    AppendGuid(out, kImageId);
    AppendU32(out, version);
    AppendU32(out, count);
    return out;
}

// Writes one entry of 26 bytes: identifier 16, type 2, value 4, visible flag 4. The type is
// written as given, even when it does not suit the setting.
void AppendEntryU32(Bytes& out, const GUID& id, uint16_t vt, uint32_t value, uint32_t visible = 1) {
    AppendGuid(out, id);
    AppendU16(out, vt);
    AppendU32(out, value);
    AppendU32(out, visible);
}

// The length field counts bytes, not characters, and includes a terminator if the text has one.
// Nothing checks the text, so malformed data can be passed on purpose.
void AppendEntryText(Bytes& out, const GUID& id, uint16_t vt, const Bytes& text, uint32_t visible = 1) {
    AppendGuid(out, id);
    AppendU16(out, vt);
    AppendU32(out, static_cast<uint32_t>(text.size()));
    Append(out, text.data(), text.size());
    AppendU32(out, visible);
}

// Widens each character with a zero high byte, which is right for ASCII only. "5" becomes 35 00 00
// 00 with the terminator and 35 00 without it.
Bytes Utf16(const char* ascii, bool terminated = true) {
    Bytes out;
    for (; *ascii != 0; ++ascii) {
        out.push_back(static_cast<uint8_t>(*ascii));
        out.push_back(0);
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

// Values that differ from every default, one per writable parameter.
void ChangeEverything(TestDemuxer& config) {
    DMX::EConfig& r = *config.GetConfig();
    // Takes the value over: the variant is cleared after use, which frees the string that a text
    // value holds, so callers pass temporaries and keep nothing.
    const auto set = [&config](const GUID& id, VARIANT value) {
        IParamConfig* param = Param(config, id);
        EXPECT_TRUE(SUCCEEDED(param->SetValue(&value, TRUE))) << Render(value);
        VariantClear(&value);
        param->Release();
    };
    set(Id::SubpictureSupport, MakeBool(VARIANT_TRUE));
    set(Id::InitMode, MakeI4(2));
    set(Id::InitDataLength, MakeUI4(123456));
    set(Id::DisableNavigationScan, MakeBool(VARIANT_TRUE));
    set(Id::DisableNavigation, MakeBool(VARIANT_TRUE));
    set(Id::AlwaysPTSNavigation, MakeBool(VARIANT_TRUE));
    set(Id::DisableNavigationInitScan, MakeBool(VARIANT_TRUE));
    set(Id::ExternalDuration, MakeI8(987654321));
    set(Id::PTSJumpThreshold, MakeI8(-5));
    set(Id::IndexingMode, MakeI4(3));
    set(Id::IndexToLoad, MakeText(WSTR("C:\\media\\in.inx")));
    set(Id::IndexToSave, MakeText(WSTR("C:\\media\\out \u00e9.inx")));
    set(Id::DisableIDRSearch, MakeBool(VARIANT_FALSE));
    set(Id::UsePTSAsMediaTime, MakeBool(VARIANT_TRUE));
    set(Id::SupportTSWithoutPSI, MakeBool(VARIANT_FALSE));
    // The stream type and base time are read-only as parameters, so they are changed through the
    // object's own setters. With the fifteen values above, all seventeen settings now differ.
    config.SetStreamType(ZM_COMMON::ST_TRANSPORT);
    config.SetBaseTime(777);
    // r refers to the live configuration, so this shows that the values were committed and not
    // just held as pending.
    EXPECT_EQ(r.initDataLength, 123456u);
}

// Renders the settings in the order of DemuxerParamIds, so index i means the same parameter in the
// results of different objects and whole vectors can be compared.
std::vector<std::string> CommittedValues(TestDemuxer& config) {
    std::vector<std::string> values;
    for (const GUID& id : DemuxerParamIds()) values.push_back(ParamValue(config, id, true));
    return values;
}

// Pins the stored format. The 324 bytes are the 24-byte header, eight booleans of 24 bytes, three
// four-byte values of 26 and one eight-byte value of 30. A change in order, type or width breaks
// this test, and images already stored may then no longer load.
TEST(StreamImageTest, DefaultImageMatchesTheFixtureByteForByte) {
    TestDemuxer config;
    const Bytes image = SaveImage(config);
    const Bytes fixture = TestData::ReadFile("config/default-image.bin");
    ASSERT_EQ(fixture.size(), 324u);
    EXPECT_EQ(image, fixture);
    ULARGE_INTEGER size{};
    ASSERT_EQ(config.GetSizeMax(&size), S_OK);
    // GetSizeMax is an upper bound, so it may exceed the real size but must not fall below it.
    EXPECT_EQ(size.QuadPart, 694u);
    EXPECT_GE(size.QuadPart, image.size());
    EXPECT_EQ(config.GetSizeMax(nullptr), E_POINTER);
}

TEST(StreamImageTest, TrueBooleanIsStoredAsOne) {
    TestDemuxer config;
    VARIANT on = MakeBool(VARIANT_TRUE);
    ASSERT_EQ(Param(config, Id::SubpictureSupport)->SetValue(&on, TRUE), S_OK);
    // Drops the reference that Param handed out above, which was not kept in a variable.
    config.FindParam(&Id::SubpictureSupport)->Release();
    const Bytes image = SaveImage(config);
    // First entry: the identifier, then vt 11 and the value 1.
    const Bytes expected = {0x0B, 0x00, 0x01, 0x00};
    // Skips the 24-byte header and the 16-byte identifier, leaving two bytes of type and two of
    // value. VARIANT_TRUE is -1 in memory and would show as FF FF if it were stored unchanged.
    EXPECT_EQ(Bytes(image.begin() + 24 + 16, image.begin() + 24 + 20), expected);
}

TEST(StreamImageTest, RoundTripRestoresTheSavedSettings) {
    TestDemuxer original;
    ChangeEverything(original);
    // Visibility is stored with each entry, so one flag is turned off to show that it travels
    // along with the value.
    original.FindParam(&Id::InitDataLength)->RestoreVisibleFlag(false);
    const Bytes image = SaveImage(original);

    TestDemuxer loaded;
    ASSERT_EQ(LoadImage(loaded, image), S_OK);
    std::vector<std::string> expected = CommittedValues(original);
    // Never saved: the two read-only settings and the three the filter excludes.
    for (const GUID* id : {&Id::StreamType, &Id::ExternalDuration, &Id::BaseTime, &Id::IndexToLoad, &Id::IndexToSave}) {
        // The slots of unsaved settings take the loaded object's own values, which limits the
        // comparison below to the settings that were stored.
        for (size_t i = 0; i < DemuxerParamIds().size(); ++i) {
            if (DemuxerParamIds()[i] == *id) expected[i] = ParamValue(loaded, *id, true);
        }
    }
    EXPECT_EQ(CommittedValues(loaded), expected);
    EXPECT_EQ(ParamValue(loaded, Id::IndexToLoad, true), "bstr:");
    EXPECT_FALSE(loaded.FindParam(&Id::InitDataLength)->Visible());
    EXPECT_EQ(loaded.GetConfig()->initDataLength, 123456u);
    EXPECT_EQ(loaded.GetSettingsVersion(), 1u);
}

TEST(StreamImageTest, TextAndSixtyFourBitValuesRoundTripWhenNotExcluded) {
    TestDemuxer original;
    // Only the saving side is switched. The loading object keeps its default, which shows that the
    // exclusion acts when an image is written and not when it is read.
    original.excludeAsFilter = false;
    ChangeEverything(original);
    const Bytes image = SaveImage(original);
    EXPECT_LE(image.size(), [&] {
        ULARGE_INTEGER size{};
        original.GetSizeMax(&size);
        return size.QuadPart;
    }());
    TestDemuxer loaded;
    ASSERT_EQ(LoadImage(loaded, image), S_OK);
    EXPECT_EQ(ParamValue(loaded, Id::IndexToSave, true), "bstr:C:\\media\\out \xC3\xA9.inx");
    EXPECT_EQ(ParamValue(loaded, Id::ExternalDuration, true), "i8:987654321");
    EXPECT_EQ(ParamValue(loaded, Id::BaseTime, true), "i8:9223372036854775807");  // read-only: never saved
}

TEST(StreamImageTest, ForeignIdentifierIsRefused) {
    TestDemuxer config;
    Bytes image = TestData::ReadFile("config/default-image.bin");
    // Flipping one byte of the identifier, 93 to 6C, is enough. The rest of the image stays valid,
    // so the identifier alone causes the refusal.
    image[0] ^= 0xFF;
    EXPECT_EQ(LoadImage(config, image), E_FAIL);
    EXPECT_EQ(config.GetSettingsVersion(), 1u);
    EXPECT_TRUE(config.applied.empty());
}

// The entry itself is valid and would set the length to 5. That it stays at 0x400000, with nothing
// applied and no sink called, shows that the version is checked before any entry is used.
TEST(StreamImageTest, WrongVersionIsRefusedAndChangesNothing) {
    TestDemuxer config;
    Bytes image = Header(2, 1);
    AppendEntryU32(image, Id::InitDataLength, VT_UI4, 5);
    RecordingSink sink;
    config.AddNotifySink(&sink);
    EXPECT_EQ(LoadImage(config, image), E_FAIL);
    EXPECT_EQ(config.GetSettingsVersion(), 1u);
    EXPECT_EQ(config.GetConfig()->initDataLength, 0x400000u);
    EXPECT_TRUE(config.applied.empty());
    EXPECT_TRUE(sink.calls.empty());
}

// One bad entry must not stop the load or turn the result into an error. The loader still has to
// consume the whole of each skipped entry, or the next would be read from the wrong offset. The
// valid entry comes last to prove this.
TEST(StreamImageTest, UnknownAndRefusedEntriesAreSkipped) {
    TestDemuxer config;
    const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    Bytes image = Header(1, 4);
    AppendEntryU32(image, unknown, VT_UI4, 99);
    AppendEntryU32(image, Id::InitMode, VT_I4, 7, 0);  // not a valid value: refused, the flag still applies
    AppendEntryU32(image, Id::StreamType, VT_I4, 3);   // read-only: refused
    AppendEntryU32(image, Id::InitDataLength, VT_UI4, 4096);
    ASSERT_EQ(LoadImage(config, image), S_OK);
    EXPECT_EQ(config.GetConfig()->initDataLength, 4096u);
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_NORMAL);
    EXPECT_FALSE(config.FindParam(&Id::InitMode)->Visible());
    EXPECT_EQ(config.GetConfig()->streamType, ZM_COMMON::ST_UNKNOWN);
}

// A type read from a stream must not be turned into a live pointer. Each such entry is passed over
// by its proper length, and its target setting keeps the default.
TEST(StreamImageTest, PointerCarryingEntriesAreNeverRebuilt) {
    TestDemuxer config;
    Bytes image = Header(1, 6);
    // VT_UNKNOWN and VT_DISPATCH carry no bytes.
    AppendGuid(image, Id::SubpictureSupport);
    AppendU16(image, VT_UNKNOWN);
    // With no value bytes, the visible flag follows the type directly.
    AppendU32(image, 1);
    AppendGuid(image, Id::SubpictureSupport);
    AppendU16(image, VT_DISPATCH);
    AppendU32(image, 1);
    // A bare reference: 8 bytes that would be a pointer.
    AppendGuid(image, Id::PTSJumpThreshold);
    AppendU16(image, VT_BYREF);
    // A pattern that is easy to recognise: if these bytes were taken as a number, the threshold
    // would no longer be 15000000.
    const uint64_t pointer = 0x4141414141414141ull;
    Append(image, &pointer, 8);
    AppendU32(image, 1);
    // References and arrays written as text.
    AppendEntryText(image, Id::InitDataLength, VT_BYREF | VT_UI4, Utf16("5"));
    // Had either text entry been converted, the length would read 5 or 6 instead of its default.
    AppendEntryText(image, Id::InitDataLength, VT_ARRAY | VT_UI4, Utf16("6"));
    // And then a plain one, which loads.
    AppendEntryU32(image, Id::DisableNavigation, VT_BOOL, 1);
    ASSERT_EQ(LoadImage(config, image), S_OK);
    EXPECT_FALSE(config.GetConfig()->subpictureSupport);
    EXPECT_EQ(config.GetConfig()->ptsJumpThreshold, 15000000);
    EXPECT_EQ(config.GetConfig()->initDataLength, 0x400000u);
    EXPECT_TRUE(config.GetConfig()->disableNavigation);
}

// The stored length is still correct in both cases, so the loader can step over the bad text and
// find the next entry.
TEST(StreamImageTest, MalformedTextIsSkippedAndTheNextEntryLoads) {
    struct Case {
        const char* label;
        Bytes text;
    };
    // Five characters and a terminator make 12 bytes; the extra byte makes 13, which cannot be
    // whole UTF-16 units.
    Bytes odd = Utf16("a.inx");
    odd.push_back(0);
    const Case cases[] = {
        {"odd length", odd},
        {"no terminator", Utf16("a.inx", false)},
    };
    for (const Case& c : cases) {
        TestDemuxer config;
        config.excludeAsFilter = false;
        Bytes image = Header(1, 2);
        AppendEntryText(image, Id::IndexToLoad, VT_BSTR, c.text);
        AppendEntryU32(image, Id::InitDataLength, VT_UI4, 1000);
        EXPECT_EQ(LoadImage(config, image), S_OK) << c.label;
        EXPECT_EQ(Utf8(config.GetConfig()->indexToLoad), "") << c.label;
        EXPECT_EQ(config.GetConfig()->initDataLength, 1000u) << c.label;
    }
}

TEST(StreamImageTest, TextConvertedFromItsOwnType) {
    // Types without a fixed encoding are stored as text with their own vt.
    TestDemuxer config;
    Bytes image = Header(1, 1);
    AppendEntryText(image, Id::InitDataLength, VT_EMPTY, Utf16(""));
    ASSERT_EQ(LoadImage(config, image), S_OK);
    // The default is 0x400000, so a zero here means that the entry was converted and applied, not
    // skipped.
    EXPECT_EQ(config.GetConfig()->initDataLength, 0u);  // VT_EMPTY reads as 0
}

// Unlike malformed text, a length beyond the data leaves no way to find the next entry, so the
// load stops there. S_FALSE is a success code: a caller using SUCCEEDED will not notice the early
// end.
TEST(StreamImageTest, TextLongerThanTheStreamEndsTheLoad) {
    TestDemuxer config;
    Bytes image = Header(1, 3);
    AppendEntryU32(image, Id::InitDataLength, VT_UI4, 1000);
    AppendGuid(image, Id::IndexToLoad);
    AppendU16(image, VT_BSTR);
    AppendU32(image, 0xFFFFFFF0u);  // far more than the stream holds
    AppendEntryU32(image, Id::InitMode, VT_I4, 1);
    EXPECT_EQ(LoadImage(config, image), S_FALSE);
    EXPECT_EQ(config.GetConfig()->initDataLength, 1000u);  // what came before is kept
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_NORMAL);
}

// The count is only a limit on the loop. The load must stop when the data runs out and must not
// rely on the count being true; the one entry present is still applied.
TEST(StreamImageTest, HugeCountEndsWithTheData) {
    TestDemuxer config;
    Bytes image = Header(1, 0xFFFFFFFFu);
    AppendEntryU32(image, Id::InitMode, VT_I4, 2);
    EXPECT_EQ(LoadImage(config, image), S_FALSE);
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_SIMPLEST);
}

TEST(StreamImageTest, EveryTruncationOfTheDefaultImageIsSafe) {
    TestDemuxer source;
    ChangeEverything(source);
    const Bytes image = SaveImage(source);
    // The full length is left out, so the longest input still lacks one byte and no pass can
    // expect S_OK.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        TestDemuxer config;
        const HRESULT hr = LoadImage(config, Bytes(image.begin(), image.begin() + static_cast<long>(cut)));
        // Identifier and version take 16 + 4 = 20 bytes, and without them the image is refused.
        // From 20 on it counts as a recognised image that ended early, even at 20 to 23, where the
        // count itself is cut.
        if (cut < 20) {
            EXPECT_EQ(hr, E_FAIL) << cut;
        } else {
            EXPECT_EQ(hr, S_FALSE) << cut;
        }
        // The first entry ("Subpicture support", 24 bytes after the header) is
        // kept once it is whole.
        EXPECT_EQ(config.GetConfig()->subpictureSupport, cut >= 48) << cut;
    }
}

// A stream that takes limit bytes, then fails or writes short.
class LimitedStream : public IStream {
public:
    LimitedStream(size_t limit, bool failOutright) : limit_(limit), fail_(failOutright) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the test's stack, so its lifetime does not follow the reference count
    // and the returned numbers are constant.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    // Takes as much as still fits and reports that amount. With a limit of 100 and 90 taken, a
    // write of 16 accepts 10. It then returns an error, or S_OK with the short count, depending on
    // fail_.
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG size, ULONG* written) override {
        // Cannot wrap below zero, because no write adds more than the room that was left.
        const size_t room = limit_ - taken_;
        const ULONG now = static_cast<ULONG>(size <= room ? size : room);
        taken_ += now;
        if (written != nullptr) *written = now;
        if (now < size && fail_) return STG_E_WRITEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    size_t limit_;
    bool fail_;
    size_t taken_ = 0;
};

// The default image needs 324 bytes, so a limit of 100 cuts it off and 1000 does not. A short
// write comes back as S_OK, so Save has to compare the written count as well as the result; it
// reports that case as STG_E_MEDIUMFULL.
TEST(StreamImageTest, SaveReportsTheFirstFailingOrShortWrite) {
    TestDemuxer config;
    LimitedStream failing(100, true);
    EXPECT_EQ(config.Save(&failing, FALSE), STG_E_WRITEFAULT);
    LimitedStream shortWrites(100, false);
    EXPECT_EQ(config.Save(&shortWrites, FALSE), STG_E_MEDIUMFULL);
    LimitedStream roomy(1000, true);
    EXPECT_EQ(config.Save(&roomy, FALSE), S_OK);
    EXPECT_EQ(config.Save(nullptr, FALSE), E_POINTER);
    EXPECT_EQ(config.Load(nullptr), E_POINTER);
}

// Prepares registry contents directly, without going through the configuration code, so that tests
// can store values a save would not produce.
class RegistryFormTest : public ::testing::Test {
protected:
    // Creates the key if it is absent, along with missing parents. The caller must close the
    // returned key.
    HKEY OpenKey(const Platform::WString& path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // Opens without creating, unlike OpenKey, so that asking does not change the answer.
    bool KeyExists(const Platform::WString& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // ASSERT needs a void function, and a failure here leaves only this helper: the calling test
    // is marked failed but carries on.
    static void SetDword(HKEY key, const WCHAR* name, DWORD value) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
    }
    // Without the terminator the stored size covers the characters only: "123" takes 6 bytes
    // instead of 8.
    static void SetText(HKEY key, const WCHAR* name, const Platform::WString& text, bool terminated = true) {
        const auto bytes = static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(WCHAR));
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes),
                  ERROR_SUCCESS);
    }
    static std::vector<Platform::WString> ValueNames(HKEY key) {
        std::vector<Platform::WString> names;
        for (DWORD i = 0;; ++i) {
            WCHAR name[256];
            // Both the buffer size on input and the name length on output, so it has to be set
            // again for each value.
            DWORD chars = 256;
            if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name);
        }
        return names;
    }

    TestSupport::ScopedRegistry sandbox_;
    // Must stay below sandbox_: members are initialised in the order of declaration, and this one
    // calls into it.
    const Platform::WString path_ = sandbox_.SubKey(WSTR("Default"));
};

TEST_F(RegistryFormTest, ReadableFormHoldsTheVersionAndTheSavedSettings) {
    TestDemuxer config;
    VARIANT on = MakeBool(VARIANT_TRUE);
    IParamConfig* param = Param(config, Id::SubpictureSupport);
    param->SetValue(&on, TRUE);
    param->Release();
    ASSERT_EQ(config.SaveToRegistry(HKEY_CURRENT_USER, path_.c_str(), TRUE), S_OK);

    HKEY key = OpenKey(path_);
    const std::vector<Platform::WString> expected = {
        WSTR("Settings Version"),          WSTR("Subpicture support"),      WSTR("Init mode"),
        WSTR("Init data length"),          WSTR("Disable navigation scan"), WSTR("Disable navigation"),
        WSTR("Always PTS navigation"),     WSTR("Disable navigation init scan"), WSTR("PTS jump threshold"),
        WSTR("Indexing mode"),             WSTR("Disable IDR search"),      WSTR("Use PTS as MediaTime"),
        WSTR("Support TS without PSI /*limited*/")};
#ifdef _WIN32
    // Windows promises no order of values (Wine's is by name): compare the names only.
    std::vector<Platform::WString> names = ValueNames(key);
    std::vector<Platform::WString> wanted = expected;
    std::sort(names.begin(), names.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);
#else
    // Here the order counts too: the version first, then the settings in parameter order.
    EXPECT_EQ(ValueNames(key), expected);
#endif

    DWORD type = 0;
    DWORD value = 0;
    DWORD size = 4;
    ASSERT_EQ(RegQueryValueExW(key, WSTR("Subpicture support"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 1u);
    WCHAR text[32] = {};
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, WSTR("PTS jump threshold"), nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Utf8(text), "15000000");
    // Eight digits and a terminator, at two bytes each.
    EXPECT_EQ(size, 18u);
    // The previous query left 18 here. The size is also an input, so it is set back to the four
    // bytes that value can hold.
    size = 4;
    ASSERT_EQ(RegQueryValueExW(key, WSTR("Settings Version"), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
}

// Every one of the seventeen through the readable form: the saved ones come
// back, the never-saved ones keep their defaults.
TEST_F(RegistryFormTest, AllSeventeenRoundTrip) {
    for (const bool asFilter : {true, false}) {
        SCOPED_TRACE(asFilter ? "filter exclusions" : "nothing excluded");
        TestDemuxer original;
        original.excludeAsFilter = asFilter;
        ChangeEverything(original);
        ASSERT_EQ(original.SaveToRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);

        TestDemuxer loaded;
        ASSERT_EQ(loaded.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
        TestDemuxer fresh;
        const std::vector<std::string> changed = CommittedValues(original);
        const std::vector<std::string> defaults = CommittedValues(fresh);
        const std::vector<std::string> got = CommittedValues(loaded);
        for (size_t i = 0; i < 17; ++i) {
            const GUID& id = DemuxerParamIds()[i];
            const bool readOnly = id == Id::StreamType || id == Id::BaseTime;
            // A setting is expected back only if it is writable and, in the pass with exclusions,
            // not on the excluded list. For the others the loaded object must match a fresh one.
            const bool saved = !readOnly && !(asFilter && original.IsExcludedFromSave(&id));
            EXPECT_EQ(got[i], saved ? changed[i] : defaults[i]) << Utf8(original.ParamAt(i)->Name().c_str());
        }
        if (!asFilter) {
            EXPECT_EQ(Utf8(loaded.GetConfig()->indexToSave), "C:\\media\\out \xC3\xA9.inx");
        }
        // The second pass uses the same path, so values left from the first must not be there to
        // be loaded.
        RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    }
}

// An absent value must not be read as zero. The two settings whose default is true show this best,
// since a zero would turn them off.
TEST_F(RegistryFormTest, MissingValuesLeaveTheCurrentSettings) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Settings Version"), 1);
    SetDword(key, WSTR("Init mode"), 2);
    RegCloseKey(key);
    TestDemuxer config;
    ASSERT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_SIMPLEST);
    EXPECT_TRUE(config.GetConfig()->disableIDRSearch);     // not committed as 0
    EXPECT_TRUE(config.GetConfig()->supportTSWithoutPSI);
    EXPECT_EQ(config.GetConfig()->initDataLength, 0x400000u);
    EXPECT_EQ(config.GetConfig()->ptsJumpThreshold, 15000000);
}

// Type and size are both checked. Each of the three bad values begins with the bytes of the number
// 1, so a reader that skipped a check would change the setting. The valid one shows that the load
// went on past them.
TEST_F(RegistryFormTest, DwordsMustBeFourByteDwords) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Settings Version"), 1);
    const BYTE four[4] = {1, 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, WSTR("Init data length"), 0, REG_BINARY, four, 4), ERROR_SUCCESS);
    // The registry does not force a REG_DWORD to be four bytes long, so a size of 2 is stored as
    // given.
    ASSERT_EQ(RegSetValueExW(key, WSTR("Init mode"), 0, REG_DWORD, four, 2), ERROR_SUCCESS);
    const BYTE eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(RegSetValueExW(key, WSTR("Disable navigation"), 0, REG_DWORD, eight, 8), ERROR_SUCCESS);
    SetDword(key, WSTR("Subpicture support"), 1);
    RegCloseKey(key);
    TestDemuxer config;
    ASSERT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_EQ(config.GetConfig()->initDataLength, 0x400000u);
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_NORMAL);
    EXPECT_FALSE(config.GetConfig()->disableNavigation);
    EXPECT_TRUE(config.GetConfig()->subpictureSupport);
}

TEST_F(RegistryFormTest, TextValues) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Settings Version"), 1);
    SetText(key, WSTR("PTS jump threshold"), WSTR("123"), false);  // no terminator stored
    // Larger than a signed 64-bit number can hold; the result is the maximum, 9223372036854775807,
    // and not a wrapped value.
    SetText(key, WSTR("External specified duration"), WSTR("99999999999999999999"));
    SetText(key, WSTR("Index to load"), Platform::WString(300, 'x'));  // too long: unchanged
    SetText(key, WSTR("Index to save"), WSTR("short.inx"));
    RegCloseKey(key);
    TestDemuxer config;
    config.excludeAsFilter = false;
    ASSERT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_EQ(config.GetConfig()->ptsJumpThreshold, 123);
    EXPECT_EQ(config.GetConfig()->externalDuration, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Utf8(config.GetConfig()->indexToLoad), "");
    EXPECT_EQ(Utf8(config.GetConfig()->indexToSave), "short.inx");
}

// Three different numbers tell the outcomes apart: 5 is the current value, 7 the stored one of the
// wrong type, and 15000000 the default that must win.
TEST_F(RegistryFormTest, SixtyFourBitValueOfAnotherTypeTakesTheDefault) {
    TestDemuxer config;
    VARIANT value = MakeI8(5);
    IParamConfig* param = Param(config, Id::PTSJumpThreshold);
    param->SetValue(&value, TRUE);
    param->Release();
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Settings Version"), 1);
    SetDword(key, WSTR("PTS jump threshold"), 7);
    RegCloseKey(key);
    ASSERT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_EQ(config.GetConfig()->ptsJumpThreshold, 15000000);
}

// Loading can delete. A key with no version is not loaded, and it is removed if every value in it
// belongs to these settings. The call still returns S_OK.
TEST_F(RegistryFormTest, KeyWithoutVersionIsDeletedWhenItHoldsOnlyTheseSettings) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Init mode"), 2);
    RegCloseKey(key);
    TestDemuxer config;
    EXPECT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_NORMAL);
    EXPECT_FALSE(KeyExists(path_));
    EXPECT_EQ(config.GetSettingsVersion(), 1u);
}

// One foreign value is enough to keep the key, since deleting it would destroy data that belongs
// to someone else.
TEST_F(RegistryFormTest, KeySharedWithOtherValuesIsLeftAlone) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Init mode"), 2);
    SetText(key, WSTR("Something of the host"), WSTR("keep me"));
    RegCloseKey(key);
    TestDemuxer config;
    EXPECT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_TRUE(KeyExists(path_));
    // And a key with subkeys stays too.
    const Platform::WString parent = sandbox_.SubKey(WSTR("Parent"));
    // Creating the child also creates the parent, which then has a subkey but no values of its
    // own.
    RegCloseKey(OpenKey(parent + WSTR("\\Child")));
    EXPECT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, parent.c_str()), S_OK);
    EXPECT_TRUE(KeyExists(parent));
}

// A version other than 1 is treated like a missing one: nothing is loaded, and the key is deleted
// under the same condition.
TEST_F(RegistryFormTest, WrongVersionIsNotLoaded) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Settings Version"), 2);
    SetDword(key, WSTR("Init mode"), 2);
    RegCloseKey(key);
    TestDemuxer config;
    EXPECT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_EQ(config.GetConfig()->initMode, INIT_MODE_NORMAL);
    EXPECT_EQ(config.GetSettingsVersion(), 1u);
    EXPECT_FALSE(KeyExists(path_));  // it held only these settings
}

// Loading the readable form must not create the key as a side effect; the stream form below does
// create it.
TEST_F(RegistryFormTest, MissingKeyLoadsNothing) {
    TestDemuxer config;
    EXPECT_EQ(config.LoadFromRegistryAsValues(HKEY_CURRENT_USER, path_.c_str()), S_OK);
    EXPECT_TRUE(config.applied.empty());
    EXPECT_FALSE(KeyExists(path_));
}

// A leading backslash makes the path invalid. Both forms must pass on the registry's own error,
// wrapped as an HRESULT.
TEST_F(RegistryFormTest, KeyThatCannotBeCreatedIsReported) {
    TestDemuxer config;
    const HRESULT expected = HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
    EXPECT_EQ(config.SaveToRegistry(HKEY_CURRENT_USER, WSTR("\\leading"), TRUE), expected);
    EXPECT_EQ(config.SaveToRegistry(HKEY_CURRENT_USER, WSTR("\\leading"), FALSE), expected);
}

// Saving in stream form clears the key's values first, including ones that are not settings, so it
// does not suit a key whose values are shared.
TEST_F(RegistryFormTest, StreamFormReplacesEveryValueWithTheImage) {
    HKEY key = OpenKey(path_);
    SetDword(key, WSTR("Old value"), 5);
    SetText(key, WSTR("Another"), WSTR("x"));
    RegCloseKey(key);
    TestDemuxer config;
    ASSERT_EQ(config.SaveToRegistry(HKEY_CURRENT_USER, path_.c_str(), FALSE), S_OK);

    key = OpenKey(path_);
    EXPECT_EQ(ValueNames(key), std::vector<Platform::WString>{WSTR("SaveToRegistry")});
    Bytes data(1024);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegQueryValueExW(key, WSTR("SaveToRegistry"), nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // The buffer was larger than needed and the query put the real length in size. Without the
    // trim, trailing zeros would make the comparison fail.
    data.resize(size);
    EXPECT_EQ(data, TestData::ReadFile("config/default-image.bin"));  // exactly the image
}

TEST_F(RegistryFormTest, StreamFormRoundTrip) {
    TestDemuxer original;
    ChangeEverything(original);
    ASSERT_EQ(original.SaveToRegistry(HKEY_CURRENT_USER, path_.c_str(), FALSE), S_OK);
    TestDemuxer loaded;
    ASSERT_EQ(loaded.LoadFromRegistry(HKEY_CURRENT_USER, path_.c_str(), FALSE), S_OK);
    EXPECT_EQ(loaded.GetConfig()->initDataLength, 123456u);
    EXPECT_FALSE(loaded.GetConfig()->disableIDRSearch);
    EXPECT_EQ(loaded.GetConfig()->indexingMode, MODE_INDEXING_AUTO_LOAD_CREATE_STORE);
}

TEST_F(RegistryFormTest, StreamFormOfAMissingKeyCreatesItEmpty) {
    TestDemuxer config;
    EXPECT_EQ(config.LoadFromRegistry(HKEY_CURRENT_USER, path_.c_str(), FALSE), S_OK);
    ASSERT_TRUE(KeyExists(path_));
    HKEY key = OpenKey(path_);
    EXPECT_TRUE(ValueNames(key).empty());
    RegCloseKey(key);
    EXPECT_TRUE(config.applied.empty());
}

// The same kind of image gives E_FAIL when loaded from a stream directly. Through the registry the
// call returns S_OK, so the untouched setting is the only sign here that it was refused.
TEST_F(RegistryFormTest, StreamFormWithAWrongVersionChangesNothing) {
    Bytes image = Header(2, 1);
    AppendEntryU32(image, Id::InitDataLength, VT_UI4, 5);
    HKEY key = OpenKey(path_);
    ASSERT_EQ(RegSetValueExW(key, WSTR("SaveToRegistry"), 0, REG_BINARY, image.data(), static_cast<DWORD>(image.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    TestDemuxer config;
    EXPECT_EQ(config.LoadFromRegistry(HKEY_CURRENT_USER, path_.c_str(), FALSE), S_OK);
    EXPECT_EQ(config.GetConfig()->initDataLength, 0x400000u);
}

}  // namespace
