/*
 * Implements the storage interfaces over vectors in memory, with no file behind them. A caller
 * creates a lock-byte array, passes it to StgCreateDocfileOnILockBytes and then creates or opens
 * named streams on the storage. Each element's bytes sit in a shared vector that the storage
 * passes to the MemoryStream objects it opens on that name, so stream data does not go through the
 * lock-byte array, which the storage only keeps alive. No method here takes a lock, so concurrent
 * callers must serialise their calls.
 */
#include "platform/linux/MemoryStorage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/WideString.h"

namespace Platform {

namespace {

// A snapshot of a storage's element names and sizes, in creation order.
class ElementEnumerator final : public CUnknown, public IEnumSTATSTG {
public:
    // Copying the element list fixes the names and their order, but the byte vectors stay shared,
    // so Next reports the size a stream has at the time of that call.
    explicit ElementEnumerator(MemoryStorage::Elements elements)
        : CUnknown("ElementEnumerator", nullptr), elements_(std::move(elements)) {}
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object != nullptr && riid == IID_IEnumSTATSTG) {
            return GetInterface(static_cast<IEnumSTATSTG*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* out, ULONG* fetched) override {
        // fetched may be null only when at most one entry is asked for, as the caller could not
        // otherwise tell how many were filled.
        if (out == nullptr || (count > 1 && fetched == nullptr)) {
            return STG_E_INVALIDPOINTER;
        }
        ULONG done = 0;
        for (; done < count && next_ < elements_.size(); ++done, ++next_) {
            out[done] = {};
            out[done].pwcsName = CopyNameForStat(elements_[next_].name);
            out[done].type = STGTY_STREAM;
            out[done].cbSize.QuadPart = elements_[next_].bytes->size();
        }
        if (fetched != nullptr) *fetched = done;
        // With 3 elements left, Next(5) fills 3 entries, stores 3 in fetched and returns S_FALSE.
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const size_t left = elements_.size() - next_;
        // Moves at most to the end: Skip(5) with 2 left advances by 2 and returns S_FALSE. This
        // keeps next_ within elements_.size(), so the subtraction above cannot wrap.
        next_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** clone) override {
        if (clone == nullptr) return STG_E_INVALIDPOINTER;
        auto* copy = new (std::nothrow) ElementEnumerator(elements_);
        if (copy == nullptr) {
            *clone = nullptr;
            return E_OUTOFMEMORY;
        }
        // The clone continues from the same place, and the two then advance independently.
        copy->next_ = next_;
        return GetInterface(static_cast<IEnumSTATSTG*>(copy), reinterpret_cast<void**>(clone));
    }

private:
    MemoryStorage::Elements elements_;
    size_t next_ = 0;
};

bool ValidName(const OLECHAR* name) {
    const size_t length = WStrLen(reinterpret_cast<const WCHAR*>(name));
    return name != nullptr && length > 0 && length <= MemoryStorage::kMaxNameLength;
}

HRESULT HandOut(MemoryStream* stream, IStream** out) {
    return GetInterface(static_cast<IStream*>(stream), reinterpret_cast<void**>(out));
}

}  // namespace

MemoryLockBytes::MemoryLockBytes() : CUnknown("MemoryLockBytes", nullptr) {}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object != nullptr && riid == IID_ILockBytes) {
        return GetInterface(static_cast<ILockBytes*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) {
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    const uint64_t at = offset.QuadPart;
    // Zero at or past the end, so such a read succeeds with a count of 0. With 14 bytes held,
    // reading 8 from offset 10 copies 4.
    const uint64_t available = at < bytes_.size() ? bytes_.size() - at : 0;
    const auto count = static_cast<ULONG>(std::min<uint64_t>(size, available));
    if (count != 0) std::memcpy(buffer, bytes_.data() + at, count);
    if (read != nullptr) *read = count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size,
                                                  ULONG* written) {
    if (written != nullptr) *written = 0;
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    const uint64_t end = offset.QuadPart + size;
    // The offset is tested by itself because the sum can wrap: an offset of 2^64 - 1 plus 2 gives
    // an end of 1.
    if (offset.QuadPart > MemoryStream::kMaxSize || end > MemoryStream::kMaxSize) return STG_E_MEDIUMFULL;
    try {
        // Grows only; bytes between the old end and a later offset become zeros.
        if (end > bytes_.size()) bytes_.resize(end);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    if (size != 0) std::memcpy(bytes_.data() + offset.QuadPart, buffer, size);
    if (written != nullptr) *written = size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::Flush() { return S_OK; }

// Truncates or extends the array, with zeros in the added part; a size above the limit leaves it
// unchanged.
HRESULT STDMETHODCALLTYPE MemoryLockBytes::SetSize(ULARGE_INTEGER size) {
    if (size.QuadPart > MemoryStream::kMaxSize) return STG_E_MEDIUMFULL;
    try {
        bytes_.resize(size.QuadPart);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryLockBytes::Stat(STATSTG* stat, DWORD) {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = {};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
}

MemoryStorage::MemoryStorage(ILockBytes* lockBytes) : CUnknown("MemoryStorage", nullptr), lockBytes_(lockBytes) {
    // Paired with the Release in the destructor, so the array lives at least as long as the
    // storage.
    lockBytes_->AddRef();
}

MemoryStorage::~MemoryStorage() { lockBytes_->Release(); }

HRESULT STDMETHODCALLTYPE MemoryStorage::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object != nullptr && riid == IID_IStorage) {
        return GetInterface(static_cast<IStorage*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// Scans in creation order, ignoring case. The result points into elements_, so adding or erasing
// an element invalidates it.
MemoryStorage::Element* MemoryStorage::Find(const OLECHAR* name) {
    for (Element& element : elements_) {
        if (WStrICmp(reinterpret_cast<const WCHAR*>(element.name.c_str()), reinterpret_cast<const WCHAR*>(name)) ==
            0) {
            return &element;
        }
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD,
                                                      IStream** stream) {
    if (stream == nullptr) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    try {
        Element* existing = Find(name);
        if (existing != nullptr) {
            if ((mode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
            // Emptied in place rather than replaced, so every holder of this vector sees it empty;
            // the name keeps its stored spelling.
            existing->bytes->clear();
            return HandOut(new MemoryStream(existing->bytes, existing->name), stream);
        }
        elements_.push_back({name, std::make_shared<MemoryStream::Bytes>()});
        return HandOut(new MemoryStream(elements_.back().bytes, elements_.back().name), stream);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// Hands the new stream the element's own byte vector, so streams opened on the same name are given
// the same data. The mode is not looked at.
HRESULT STDMETHODCALLTYPE MemoryStorage::OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** stream) {
    if (stream == nullptr) return STG_E_INVALIDPOINTER;
    *stream = nullptr;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    Element* existing = Find(name);
    if (existing == nullptr) return STG_E_FILENOTFOUND;
    try {
        return HandOut(new MemoryStream(existing->bytes, existing->name), stream);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE MemoryStorage::CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage** storage) {
    if (storage != nullptr) *storage = nullptr;
    return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD,
                                                     IStorage** storage) {
    if (storage != nullptr) *storage = nullptr;
    return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::CopyTo(DWORD, const IID*, SNB, IStorage*) {
    return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) {
    return STG_E_UNIMPLEMENTEDFUNCTION;
}

// Changes take effect as they are made, so there is nothing to write out here, and Revert undoes
// nothing.
HRESULT STDMETHODCALLTYPE MemoryStorage::Commit(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStorage::Revert() { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** elements) {
    if (elements == nullptr) return STG_E_INVALIDPOINTER;
    *elements = nullptr;
    try {
        // The enumerator gets its own copy of the list, so creating or destroying streams during
        // enumeration does not disturb it.
        auto* enumerator = new ElementEnumerator(elements_);
        return GetInterface(static_cast<IEnumSTATSTG*>(enumerator), reinterpret_cast<void**>(elements));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT STDMETHODCALLTYPE MemoryStorage::DestroyElement(const OLECHAR* name) {
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    Element* existing = Find(name);
    if (existing == nullptr) return STG_E_FILENOTFOUND;
    // The pointer difference turns the found element into an index. Only the storage's share of
    // the bytes is dropped: a vector that another holder shares stays alive.
    elements_.erase(elements_.begin() + (existing - elements_.data()));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::RenameElement(const OLECHAR* oldName, const OLECHAR* newName) {
    if (!ValidName(oldName) || !ValidName(newName)) return STG_E_INVALIDNAME;
    Element* existing = Find(oldName);
    if (existing == nullptr) return STG_E_FILENOTFOUND;
    // Find ignores case, so a rename that changes only the case, such as abc to ABC, finds the
    // element itself and is refused.
    if (Find(newName) != nullptr) return STG_E_FILEALREADYEXISTS;
    existing->name = newName;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                                         const FILETIME*) {
    return S_OK;
}

// Kept only to be returned by Stat.
HRESULT STDMETHODCALLTYPE MemoryStorage::SetClass(REFCLSID clsid) {
    clsid_ = clsid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStorage::SetStateBits(DWORD, DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStorage::Stat(STATSTG* stat, DWORD) {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = {};
    stat->type = STGTY_STORAGE;
    // Reported the same for every storage, whatever mode it was created with.
    stat->grfMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    stat->clsid = clsid_;
    return S_OK;
}

}  // namespace Platform

HRESULT CreateILockBytesOnHGlobal(HGLOBAL memory, BOOL /*deleteOnRelease*/, ILockBytes** lockBytes) {
    if (lockBytes == nullptr) return E_INVALIDARG;
    *lockBytes = nullptr;
    // Only a null handle is accepted; the array starts empty and manages its own memory.
    if (memory != nullptr) return E_INVALIDARG;
    auto* created = new (std::nothrow) Platform::MemoryLockBytes();
    if (created == nullptr) return E_OUTOFMEMORY;
    return GetInterface(static_cast<ILockBytes*>(created), reinterpret_cast<void**>(lockBytes));
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lockBytes, DWORD mode, DWORD /*reserved*/, IStorage** storage) {
    if (storage == nullptr || lockBytes == nullptr) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    // STGM_READ is 0 and has no bit to test, so write access is checked by its own bits:
    // STGM_CREATE | STGM_READWRITE passes, STGM_CREATE alone does not.
    if ((mode & STGM_CREATE) == 0 || (mode & (STGM_WRITE | STGM_READWRITE)) == 0) return STG_E_INVALIDFLAG;
    auto* created = new (std::nothrow) Platform::MemoryStorage(lockBytes);
    if (created == nullptr) return STG_E_INSUFFICIENTMEMORY;
    return GetInterface(static_cast<IStorage*>(created), reinterpret_cast<void**>(storage));
}
