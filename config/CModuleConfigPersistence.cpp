// The three persisted forms of a configuration: the stream image, the
// readable registry values, and the image as one registry value.

#include <new>
#include <vector>

#include "config/CMemStorage.h"
#include "config/CModuleConfig.h"
#include "config/ScopedVariant.h"
#include "config/StreamCodec.h"

namespace ModuleConfig {

namespace {

// Marks a stream as an image written by Save. Load compares it before anything else counts, so
// changing it makes each image saved earlier fail with E_FAIL.
PLATFORM_DEFINE_GUID(kImageId, "{4303A293-A3D4-4007-BD8C-DD0E090E971B}");

// Shares the key with the parameters' own values in the readable form, so no parameter may carry
// this name: its value would overwrite the version.
constexpr const WCHAR* kVersionValue = WSTR("Settings Version");
// Names both the stream inside the memory storage and the registry value made from it. Saving and
// loading meet only through this name, so changing it cuts off images already stored.
constexpr const WCHAR* kStreamName = WSTR("SaveToRegistry");
// Header (identifier, version, count) and the smallest entry (identifier, type, visible flag).
constexpr uint32_t kHeaderBytes = 24;
// Longest readable-form text, without its terminator.
constexpr size_t kMaxRegistryText = 259;
// Longest value name read back into a storage element.
constexpr DWORD kMaxElementName = 1024;
// Room for the longest value or key name the registry allows, with its terminator.
constexpr DWORD kNameChars = 16384;

// Owns one registry handle. Close nulls the handle, so closing early and the destructor's later
// call do not close it twice. Out hands over the raw slot without closing what it holds, so use it
// once per object or after Close.
class ScopedKey {
public:
    ScopedKey() = default;
    ~ScopedKey() { Close(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }
    void Close() {
        if (key_ != nullptr) RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

// Takes over the one reference the caller already holds: the constructor does not call AddRef, and
// the destructor releases it on every way out. Null is accepted.
class ScopedUnknown {
public:
    explicit ScopedUnknown(IUnknown* object = nullptr) : object_(object) {}
    ~ScopedUnknown() {
        if (object_ != nullptr) object_->Release();
    }
    ScopedUnknown(const ScopedUnknown&) = delete;
    ScopedUnknown& operator=(const ScopedUnknown&) = delete;

private:
    IUnknown* object_;
};

// The outcomes are kept apart because the callers treat them differently: a missing version counts
// as 0 while one of the wrong type stops the load, and a wrong type sends a numeric text parameter
// to its default while the other failures leave its current value.
enum class RegRead { Ok, Missing, WrongType, TooLong, Failed };

// A 4-byte REG_DWORD, nothing else.
RegRead ReadDword(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (status == ERROR_FILE_NOT_FOUND) return RegRead::Missing;
    // More data than four bytes cannot be a REG_DWORD, so an 8-byte value, for instance, is
    // reported as a wrong type and not as a failed read. The output is written only on Ok.
    if (status == ERROR_MORE_DATA) return RegRead::WrongType;
    if (status != ERROR_SUCCESS) return RegRead::Failed;
    if (type != REG_DWORD || size != sizeof data) return RegRead::WrongType;
    value = data;
    return RegRead::Ok;
}

// REG_SZ text of at most kMaxRegistryText characters, always terminated.
RegRead ReadText(HKEY key, const WCHAR* name, Platform::WString& text) {
    WCHAR buffer[kMaxRegistryText + 1] = {};
    DWORD type = 0;
    DWORD size = sizeof buffer;
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (status == ERROR_FILE_NOT_FOUND) return RegRead::Missing;
    // The type tells overlong text from a large value of another kind, and ReadReadable depends on
    // that difference: only WrongType leads to the default.
    if (status == ERROR_MORE_DATA) return type == REG_SZ ? RegRead::TooLong : RegRead::WrongType;
    if (status != ERROR_SUCCESS) return RegRead::Failed;
    if (type != REG_SZ) return RegRead::WrongType;
    // The registry does not guarantee a terminator and may hold several, so trailing zeros are
    // stripped before the length is judged. The buffer takes 260 characters: 259 plus a terminator
    // pass, while 260 without one fit the buffer but are TooLong.
    size_t characters = size / sizeof(WCHAR);
    while (characters > 0 && buffer[characters - 1] == 0) --characters;
    if (characters > kMaxRegistryText) return RegRead::TooLong;
    text.assign(buffer, characters);
    text = text.c_str();  // up to an embedded terminator, as a reader of the text would see it
    return RegRead::Ok;
}

LONG WriteDword(HKEY key, const WCHAR* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG WriteText(HKEY key, const WCHAR* name, const Platform::WString& text) {
    // The registry expects the terminator to be counted in the size of REG_SZ data: "12" is stored
    // as 3 * sizeof(WCHAR) bytes.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

// One value in the readable form its type decides; ERROR_SUCCESS also when
// the type has no readable form (nothing is written then).
LONG WriteReadable(HKEY key, const WCHAR* name, const VARIANT& value) {
    switch (value.vt) {
        // The unsigned member keeps the upper half zero: a VT_I2 of -2 is written as 65534, and
        // StoreDword narrows that back to -2.
        case VT_I2: case VT_UI2: return WriteDword(key, name, value.uiVal);
        case VT_I4: case VT_ERROR: case VT_UI4: case VT_INT: case VT_UINT: case VT_HRESULT:
            return WriteDword(key, name, value.ulVal);
        // Only the low byte is stored. VARIANT_TRUE is 0xFFFF and so becomes 255, which StoreDword
        // turns back into VARIANT_TRUE because it tests for nonzero; a VT_I1 of -1 also travels as
        // 255 and returns as -1.
        case VT_BOOL: case VT_I1: case VT_UI1: return WriteDword(key, name, value.bVal);
        // Floating-point and 64-bit values go out as text, and ReadReadable parses them back. A
        // FLOAT is widened here and narrowed again on reading.
        case VT_R4: return WriteText(key, name, Platform::WStrFromDouble(static_cast<double>(value.fltVal)));
        case VT_R8: return WriteText(key, name, Platform::WStrFromDouble(value.dblVal));
        case VT_BSTR:
            if (value.bstrVal == nullptr || value.bstrVal[0] == 0) return ERROR_SUCCESS;
            return WriteText(key, name, value.bstrVal);
        case VT_I8: return WriteText(key, name, Platform::WStrFromInt64(value.llVal));
        case VT_UI8: return WriteText(key, name, Platform::WStrFromUInt64(value.ullVal));
        default: return ERROR_SUCCESS;
    }
}

// Must list the same types that WriteReadable sends to WriteDword. A type missing here would be
// saved as a REG_DWORD but not read back as one.
bool IsDwordKind(VARTYPE type) {
    switch (type) {
        case VT_I2: case VT_I4: case VT_ERROR: case VT_BOOL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4:
        case VT_INT: case VT_UINT: case VT_HRESULT:
            return true;
        default:
            return false;
    }
}

void StoreDword(VARIANT& value, VARTYPE type, DWORD data) {
    value.vt = type;
    // Clears all eight bytes of the value first, since the narrower members set below leave the
    // rest untouched. Whatever the variant held is overwritten without being released, so pass an
    // empty one.
    value.llVal = 0;
    switch (type) {
        case VT_I2: value.iVal = static_cast<SHORT>(data); break;
        case VT_UI2: value.uiVal = static_cast<USHORT>(data); break;
        case VT_BOOL: value.boolVal = data != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_I1: value.cVal = static_cast<CHAR>(data & 0xFF); break;
        case VT_UI1: value.bVal = static_cast<BYTE>(data & 0xFF); break;
        default: value.ulVal = data; break;
    }
}

// The stored value of a parameter whose default is defaultValue; false when
// the parameter is to keep its current value (a missing value among others).
bool ReadReadable(HKEY key, const WCHAR* name, VARIANT& defaultValue, VARIANT& value) {
    // The default's type, not the registry's, decides how the value is read, so a parameter keeps
    // its type whatever the key contains.
    const VARTYPE type = defaultValue.vt;
    if (IsDwordKind(type)) {
        DWORD data = 0;
        if (ReadDword(key, name, data) != RegRead::Ok) return false;
        StoreDword(value, type, data);
        return true;
    }
    if (type != VT_R4 && type != VT_R8 && type != VT_BSTR && type != VT_I8 && type != VT_UI8) return false;
    Platform::WString text;
    const RegRead read = ReadText(key, name, text);
    // A VT_R8 parameter whose value is found as a REG_DWORD, for example, goes back to its
    // default. A string parameter in the same position falls through to the next test and keeps
    // its current value, as do the DWORD kinds above.
    if (read == RegRead::WrongType && type != VT_BSTR) {
        return SUCCEEDED(VariantCopy(&value, &defaultValue));  // a value of another registry type: the default
    }
    if (read != RegRead::Ok) return false;
    if (type == VT_BSTR) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text.c_str());
        return value.bstrVal != nullptr;
    }
    if (type == VT_R4 || type == VT_R8) {
        double number = 0;
        // Text that does not parse as a number leaves the parameter as it is; the default is not
        // used here.
        if (!Platform::WStrToDouble(text.c_str(), number)) return false;
        value.vt = type;
        if (type == VT_R4) {
            value.fltVal = static_cast<FLOAT>(number);
        } else {
            value.dblVal = number;
        }
        return true;
    }
    int64_t number = 0;
    if (!Platform::WStrToInt64(text.c_str(), number)) return false;
    value.vt = type;
    value.llVal = number;
    return true;
}

// All the bytes of a stream, from its start.
HRESULT ReadWholeStream(IStream* stream, std::vector<uint8_t>& bytes) {
    STATSTG stat{};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // The limit is 1 << 26 = 67,108,864 bytes, checked before allocating. It also keeps the later
    // casts of the size to ULONG and DWORD from cutting anything off.
    if (stat.cbSize.QuadPart > (uint64_t{1} << 26)) return STG_E_MEDIUMFULL;
    LARGE_INTEGER zero{};
    // Stat does not move the read position, which may stand anywhere, so it is set to the start;
    // otherwise the read could come up short and end in STG_E_READFAULT.
    hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    try {
        bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ULONG read = 0;
    hr = bytes.empty() ? S_OK : stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    if (FAILED(hr)) return hr;
    return read == bytes.size() ? S_OK : STG_E_READFAULT;
}

LONG DeleteAllValues(HKEY key) {
    std::vector<WCHAR> name(kNameChars);
    for (;;) {
        DWORD chars = kNameChars;
        // Index 0 is right on every pass: deleting a value moves the remaining ones down, and a
        // rising index would skip some. The length is reset each time because the call overwrites
        // it.
        const LONG status = RegEnumValueW(key, 0, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        const LONG deleted = RegDeleteValueW(key, name.data());
        if (deleted != ERROR_SUCCESS) return deleted;
    }
}

}  // namespace

HRESULT STDMETHODCALLTYPE CModuleConfig::Save(IStream* stream, BOOL /*clearDirty*/) {
    if (stream == nullptr) return E_POINTER;
    // One selection for the count and the entries, so they always agree.
    struct Entry {
        CBaseParam* param;
        VARIANT value;
    };
    std::vector<Entry> entries;
    // Declared after the vector, so it is destroyed first and clears the variants while they still
    // exist. It covers the early returns as well as the normal end.
    struct Cleanup {
        std::vector<Entry>& entries;
        ~Cleanup() {
            for (Entry& e : entries) VariantClear(&e.value);
        }
    } cleanup{entries};
    try {
        // Room for every parameter is taken up front, so push_back does not reallocate. It copies
        // the variant bit by bit, and from then on the copy in the vector owns its contents; the
        // local one must not be cleared.
        entries.reserve(params_.size());
        for (const auto& param : params_) {
            if (!IsSaved(*param)) continue;
            Entry entry{param.get(), {}};
            VariantInit(&entry.value);
            if (FAILED(param->GetValue(&entry.value, TRUE))) continue;
            if (IsNeverSaved(entry.value.vt)) {
                VariantClear(&entry.value);
                continue;
            }
            entries.push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    StreamWriter writer(stream);
    // The order of these writes is the format, and Load reads in the same order: identifier,
    // version, count, then identifier, value and visible flag per entry. Of five parameters with
    // one excluded and one of a type that is not saved, the count is 3 and three entries follow.
    HRESULT hr = writer.Guid(kImageId);
    if (SUCCEEDED(hr)) hr = writer.U32(version_);
    if (SUCCEEDED(hr)) hr = writer.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size() && SUCCEEDED(hr); ++i) {
        hr = writer.Guid(entries[i].param->Id());
        if (SUCCEEDED(hr)) hr = writer.Variant(entries[i].value);
        if (SUCCEEDED(hr)) hr = writer.U32(entries[i].param->Visible() ? 1 : 0);
    }
    return FAILED(hr) ? hr : S_OK;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::Load(IStream* stream) {
    if (stream == nullptr) return E_POINTER;
    StreamReader reader(stream);
    GUID imageId{};
    uint32_t storedVersion = 0;
    if (reader.Guid(imageId) != ReadResult::Ok || reader.U32(storedVersion) != ReadResult::Ok) return E_FAIL;
    const uint32_t kept = version_;
    // CheckVersion takes no argument and can see the stored number only through the object, so it
    // is put in place before the call and taken back on refusal. A foreign identifier ends the
    // test before the hook runs. Only S_OK accepts here; S_FALSE refuses.
    version_ = storedVersion;
    if (!IsEqualGUID(imageId, kImageId) || CheckVersion() != S_OK) {
        version_ = kept;
        return E_FAIL;
    }
    HRESULT result = S_OK;
    uint32_t count = 0;
    if (reader.U32(count) != ReadResult::Ok) result = S_FALSE;
    // The count is not used to reserve memory, and the first short read ends the loop. An image
    // that claims ten entries but holds four applies those four and returns S_FALSE.
    for (uint32_t i = 0; i < count && result == S_OK; ++i) {
        GUID id{};
        ScopedVariant value;
        uint32_t visible = 0;
        if (reader.Guid(id) != ReadResult::Ok) {
            result = S_FALSE;
            break;
        }
        // A value that cannot be used but is complete does not stop the load. Its visible flag is
        // still read, because the next entry's identifier starts right after it; only then is the
        // entry skipped, as is one whose identifier no parameter has.
        const ReadResult read = reader.Variant(*value);
        if (read == ReadResult::Truncated || reader.U32(visible) != ReadResult::Ok) {
            result = S_FALSE;  // the image ends early: keep what came before
            break;
        }
        CBaseParam* param = FindParam(&id);
        if (read != ReadResult::Ok || param == nullptr) continue;
        param->SetValue(value.get(), FALSE);  // a refused value leaves the pending one
        param->RestoreVisibleFlag(visible != 0);
    }
    // The loop only sets pending values; this makes them current. It also runs after a truncated
    // image, which is how the entries read before the end are kept.
    CommitChanges(nullptr);
    return result;
}

HRESULT STDMETHODCALLTYPE CModuleConfig::GetSizeMax(ULARGE_INTEGER* size) {
    if (size == nullptr) return E_POINTER;
    // Starts from 16 + 4 + 4 = 24 header bytes. Two writable parameters reporting 30 and 50 give
    // 104; those excluded from saving are counted too.
    uint64_t total = kHeaderBytes;
    for (const auto& param : params_) {
        if (!param->ReadOnly()) total += param->GetSizeMax();
    }
    size->QuadPart = total;
    return S_OK;
}

HRESULT CModuleConfig::SaveToRegistryAsValues(HKEY root, LPCWSTR keyName) {
    ScopedKey key;
    const LONG created = RegCreateKeyExW(root, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                         key.Out(), nullptr);
    if (created != ERROR_SUCCESS) return HRESULT_FROM_WIN32(created);
    LONG firstFailure = WriteDword(key.Get(), kVersionValue, version_);
    for (const auto& param : params_) {
        ScopedVariant value;
        if (param->GetValue(value.get(), TRUE) != S_OK) continue;
        // A registry value with an empty name is the key's default value, so a nameless parameter
        // has no place of its own and is left out.
        if (param->ReadOnly() || param->Name().empty() || IsExcludedFromSave(&param->Id())) continue;
        const LONG written = WriteReadable(key.Get(), param->Name().c_str(), *value);
        // Remembers the first error but goes on, so one value that cannot be written does not hold
        // back the others.
        if (firstFailure == ERROR_SUCCESS) firstFailure = written;
    }
    return HRESULT_FROM_WIN32(static_cast<uint32_t>(firstFailure));
}

// Decides whether LoadFromRegistryAsValues may delete the key, so any doubt, such as a subkey, an
// unknown name or a failed enumeration, answers false. An empty key answers true.
bool CModuleConfig::HoldsOnlyOwnValues(HKEY key) {
    std::vector<WCHAR> name(kNameChars);
    DWORD chars = kNameChars;
    if (RegEnumKeyExW(key, 0, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_NO_MORE_ITEMS) {
        return false;  // a subkey (or an unreadable key)
    }
    for (DWORD index = 0;; ++index) {
        chars = kNameChars;
        const LONG status = RegEnumValueW(key, index, name.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return true;
        if (status != ERROR_SUCCESS) return false;
        bool own = Platform::WStrICmp(name.data(), kVersionValue) == 0;
        for (size_t i = 0; i < params_.size() && !own; ++i) {
            // Registry names ignore case, hence the comparison. Nameless parameters are passed
            // over, since an empty name would otherwise claim the key's default value as one of
            // these settings.
            own = !params_[i]->Name().empty() && Platform::WStrICmp(name.data(), params_[i]->Name().c_str()) == 0;
        }
        if (!own) return false;
    }
}

HRESULT CModuleConfig::LoadFromRegistryAsValues(HKEY root, LPCWSTR keyName) {
    ScopedKey key;
    const bool open = RegOpenKeyExW(root, keyName, 0, KEY_ALL_ACCESS, key.Out()) == ERROR_SUCCESS;
    const uint32_t kept = version_;
    // A key without a version value is presented to CheckVersion as version 0, and the hook
    // decides whether that is acceptable. A version value of the wrong type refuses the key
    // without asking the hook.
    version_ = 0;
    bool versionRead = false;
    if (open) {
        DWORD stored = 0;
        const RegRead read = ReadDword(key.Get(), kVersionValue, stored);
        versionRead = read == RegRead::Ok || read == RegRead::Missing;  // missing reads as 0
        if (read == RegRead::Ok) version_ = stored;
    }
    if (open && versionRead && SUCCEEDED(CheckVersion())) {
        for (const auto& param : params_) {
            ScopedVariant defaultValue;
            if (FAILED(param->GetDefValue(defaultValue.get())) || param->ReadOnly() || param->Name().empty()) continue;
            ScopedVariant value;
            if (ReadReadable(key.Get(), param->Name().c_str(), *defaultValue, *value)) {
                // Written as a committed value straight away, unlike in Load, which sets pending
                // values. A parameter whose value could not be read is not touched.
                param->SetValue(value.get(), TRUE);
            }
        }
        const HRESULT committed = CommitChanges(nullptr);
        key.Close();
        return committed;
    }
    // Reached when the key is absent or its version is refused. The parameters keep their values
    // and the result is S_OK, so a caller cannot tell this from a load.
    version_ = kept;
    if (open) {
        // Only a key that holds nothing but these settings is removed, so that
        // the next save writes it afresh; a key shared with anything else stays.
        const bool own = HoldsOnlyOwnValues(key.Get());
        // Windows removes a deleted key only once its last handle is closed, so this one is closed
        // before the delete.
        key.Close();
        if (own) RegDeleteKeyW(root, keyName);
    }
    return S_OK;
}

HRESULT CModuleConfig::SaveToRegistryAsStream(HKEY root, LPCWSTR keyName) {
    CMemStorage storage;
    HRESULT hr = storage.Create();
    if (FAILED(hr)) return hr;
    IStream* image = nullptr;
    hr = storage.Storage()->CreateStream(kStreamName, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                         &image);
    if (FAILED(hr)) return hr;
    // The image is completed in memory before the registry is touched, so a failed save leaves the
    // stored image as it was.
    hr = Save(image, FALSE);
    // The stream was created for exclusive use and must be released before OpenStream below can
    // open the same element.
    image->Release();
    if (FAILED(hr)) return hr;  // a partial image is never stored

    ScopedKey key;
    DWORD disposition = 0;
    LONG status = RegCreateKeyExW(root, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  key.Out(), &disposition);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<uint32_t>(status));
    if (disposition == REG_OPENED_EXISTING_KEY) {
        // Every value in an existing key goes, whoever wrote it, so keyName must name a key used
        // for nothing else.
        status = DeleteAllValues(key.Get());
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<uint32_t>(status));
    }
    IEnumSTATSTG* elements = nullptr;
    hr = storage.Storage()->EnumElements(0, nullptr, 0, &elements);
    if (FAILED(hr)) return hr;
    ScopedUnknown elementsGuard(elements);
    STATSTG stat{};
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK && fetched == 1) {
        const Platform::WString name(stat.pwcsName != nullptr ? stat.pwcsName : WSTR(""));
        // The enumerator allocates the name and the caller frees it. This happens after the copy
        // and before the type test, so skipped elements do not leak.
        CoTaskMemFree(stat.pwcsName);
        if (stat.type != STGTY_STREAM) continue;
        IStream* element = nullptr;
        hr = storage.Storage()->OpenStream(name.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &element);
        if (FAILED(hr)) return hr;
        std::vector<uint8_t> bytes;
        hr = ReadWholeStream(element, bytes);
        element->Release();
        if (FAILED(hr)) return hr;
        status = RegSetValueExW(key.Get(), name.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<uint32_t>(status));
    }
    return S_OK;
}

HRESULT CModuleConfig::LoadFromRegistryAsStream(HKEY root, LPCWSTR keyName) {
    CMemStorage storage;
    const HRESULT created = storage.Create();
    if (FAILED(created)) return created;
    ScopedKey key;
    DWORD disposition = 0;
    const LONG status = RegCreateKeyExW(root, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                        key.Out(), &disposition);
    // A key that was not there has just been created empty, so there is nothing to load and only
    // the commit at the end runs.
    if (status == ERROR_SUCCESS && disposition == REG_OPENED_EXISTING_KEY) {
        std::vector<WCHAR> name(kMaxElementName + 1);
        for (DWORD index = 0;; ++index) {
            DWORD chars = kMaxElementName + 1;
            DWORD type = 0;
            DWORD size = 0;
            // The first call asks for type and size only; the second fetches the data. The name
            // length is set anew before each, because the call replaces it with the length found.
            LONG read = RegEnumValueW(key.Get(), index, name.data(), &chars, nullptr, &type, nullptr, &size);
            if (read == ERROR_NO_MORE_ITEMS) break;
            if (read != ERROR_SUCCESS) continue;  // a name too long for a storage element
            std::vector<uint8_t> data;
            if (type == REG_BINARY && size > 0) {
                try {
                    data.resize(size);
                } catch (const std::bad_alloc&) {
                    continue;
                }
                chars = kMaxElementName + 1;
                read = RegEnumValueW(key.Get(), index, name.data(), &chars, nullptr, &type, data.data(), &size);
                if (read != ERROR_SUCCESS || type != REG_BINARY) continue;
                data.resize(size);
            }
            // A value that is empty or not REG_BINARY becomes an empty stream. If that value is
            // "SaveToRegistry", Load finds no identifier, returns E_FAIL and changes nothing.
            IStream* element = nullptr;
            if (FAILED(storage.Storage()->CreateStream(name.data(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                                       0, 0, &element))) {
                continue;
            }
            if (!data.empty()) element->Write(data.data(), static_cast<ULONG>(data.size()), nullptr);
            element->Release();
        }
        IStream* image = nullptr;
        if (SUCCEEDED(storage.Storage()->OpenStream(kStreamName, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &image))) {
            Load(image);
            image->Release();
        }
    }
    // The result is that of this commit; what Load returned is not passed on.
    return CommitChanges(nullptr);
}

}  // namespace ModuleConfig
