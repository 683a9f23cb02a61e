/*
 * Declares two COM objects on CUnknown: a growable byte array and a flat set of named streams.
 * Each answers interface requests in NonDelegatingQueryInterface. The storage holds a reference to
 * the byte array for its whole life but keeps stream data in its own elements, each of which
 * shares its bytes with the streams opened on it.
 */
#pragma once
// The in-memory lock-byte array and storage behind CreateILockBytesOnHGlobal
// and StgCreateDocfileOnILockBytes. The storage holds a flat set of named
// streams (names compared without case, at most 31 characters, as in
// compound files); sub-storages are not supported.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/CUnknown.h"
#include "platform/linux/MemoryStream.h"
#include "platform/linux/Storage.h"

namespace Platform {

// Byte array addressed by offset, without a current position. Writes past the end extend it up to
// MemoryStream::kMaxSize, and reads stop at the end.
class MemoryLockBytes final : public CUnknown, public ILockBytes {
public:
    MemoryLockBytes();
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Flush() override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

private:
    // Its size() is the logical size that ReadAt, WriteAt and Stat work from.
    std::vector<uint8_t> bytes_;
};

class MemoryStorage final : public CUnknown, public IStorage {
public:
    // Copying an Element copies the name but shares the bytes, so the list copied by EnumElements
    // duplicates no stream data.
    struct Element {
        std::u16string name;
        std::shared_ptr<MemoryStream::Bytes> bytes;
    };
    using Elements = std::vector<Element>;

    // lockBytes must not be null, since the constructor calls AddRef on it.
    explicit MemoryStorage(ILockBytes* lockBytes);
    ~MemoryStorage() override;
    DECLARE_IUNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                           IStream** stream) override;
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                         IStream** stream) override;
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                            IStorage** storage) override;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                          DWORD reserved, IStorage** storage) override;
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludeCount, const IID* excludeIids, SNB exclude,
                                     IStorage* target) override;
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                            DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                           IEnumSTATSTG** elements) override;
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override;
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                                              const FILETIME* modified) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    // In UTF-16 units without the terminator: 31 pass, 32 are refused with STG_E_INVALIDNAME.
    static constexpr size_t kMaxNameLength = 31;

private:
    // Null when no element has the name; otherwise valid until elements_ next gains or loses an
    // element.
    Element* Find(const OLECHAR* name);

    // Owned reference, released in the destructor.
    ILockBytes* lockBytes_;
    // In creation order, with no two names equal when case is ignored, which CreateStream and
    // RenameElement check before they add or rename.
    Elements elements_;
    // All zeros until SetClass is called.
    CLSID clsid_{};
};

}  // namespace Platform
