/*
 * Declares COM interfaces through which objects store their state as bytes. A lock-byte array is
 * handed to StgCreateDocfileOnILockBytes, the resulting storage creates named streams, and an
 * IPersistStream object saves itself to or loads itself from such a stream. The order of the
 * methods fixes their vtable slots, so callers and implementers must be built against the same
 * order. By COM's rules, an interface pointer returned through an out parameter carries a
 * reference that the caller must release.
 */
#pragma once
// Structured-storage interfaces (sequential and seekable streams, storages,
// lock-byte arrays), persistence interfaces, and the calls that make them
// in memory. The storage here is minimal: a flat set of named streams held
// in memory, enough to gather settings before they go to the registry.

#include "platform/GuidConst.h"
#include "platform/linux/Unknown.h"
#include "platform/linux/WinTypes.h"

// These are the standard COM identifiers; QueryInterface matches on them, so a changed digit makes
// the interface impossible to find.
PLATFORM_DEFINE_GUID(IID_ISequentialStream, "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
PLATFORM_DEFINE_GUID(IID_IStream, "{0000000C-0000-0000-C000-000000000046}");
PLATFORM_DEFINE_GUID(IID_IStorage, "{0000000B-0000-0000-C000-000000000046}");
PLATFORM_DEFINE_GUID(IID_ILockBytes, "{0000000A-0000-0000-C000-000000000046}");
PLATFORM_DEFINE_GUID(IID_IEnumSTATSTG, "{0000000D-0000-0000-C000-000000000046}");
PLATFORM_DEFINE_GUID(IID_IPersist, "{0000010C-0000-0000-C000-000000000046}");
PLATFORM_DEFINE_GUID(IID_IPersistStream, "{00000109-0000-0000-C000-000000000046}");

using HGLOBAL = void*;
using SNB = OLECHAR**;

// Access and sharing modes.
#define STGM_DIRECT 0x00000000
// STGM_READ is zero and cannot be tested with a bit mask; read access means that neither the write
// nor the read-write bit is set.
#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002
// The sharing modes are values of one field, not separate flags: DENY_READ (0x30) contains the
// bits of DENY_WRITE (0x20) and EXCLUSIVE (0x10). Mask with 0x70 and compare.
#define STGM_SHARE_DENY_NONE 0x00000040
#define STGM_SHARE_DENY_READ 0x00000030
#define STGM_SHARE_DENY_WRITE 0x00000020
#define STGM_SHARE_EXCLUSIVE 0x00000010
// Combined by OR with one access and one sharing mode: create, read-write and exclusive give
// 0x1012.
#define STGM_CREATE 0x00001000
// Zero, so it is simply the absence of STGM_CREATE.
#define STGM_FAILIFTHERE 0x00000000
#define STGM_TRANSACTED 0x00010000

#define STGC_DEFAULT 0

// Values of STATSTG::type.
enum STGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum STREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
// STATFLAG_NONAME asks Stat to leave out the name, which spares the caller an allocation to free.
enum STATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 };

// Describes one element; filled by the Stat methods and, for a storage's elements, by
// IEnumSTATSTG::Next.
struct STATSTG {
    LPOLESTR pwcsName;  // CoTaskMemAlloc'ed; the caller frees it
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

// Both calls work at the stream's current position and advance it. A read near the end may deliver
// fewer bytes than asked, so callers should rely on the returned count.
struct ISequentialStream : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : public ISequentialStream {
    // move is signed although positions are not: -4 from STREAM_SEEK_END in a 10-byte stream gives
    // position 6. With STREAM_SEEK_CUR, a move of 0 just queries the position.
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;
    // Copies from this stream's current position to the target's, and advances both.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                             ULARGE_INTEGER* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
    // The clone shares the same bytes but has its own position, so seeking in one does not move
    // the other.
    virtual HRESULT STDMETHODCALLTYPE Clone(IStream** clone) = 0;
};
using LPSTREAM = IStream*;

struct IEnumSTATSTG : public IUnknown {
    // Returns S_FALSE when fewer than count elements were left, which SUCCEEDED does not reveal;
    // compare with S_OK or check fetched. Each returned name must be freed.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** clone) = 0;
};

// A container of named streams and nested storages, which are reached by name and not by position.
struct IStorage : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                   IStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                                                 IStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                                    DWORD reserved2, IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode,
                                                  SNB exclude, DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludeCount, const IID* excludeIids, SNB exclude,
                                             IStorage* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName,
                                                    DWORD flags) = 0;
    // Matters for storages opened with STGM_TRANSACTED, where changes stay pending until Commit
    // and Revert drops them.
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                   IEnumSTATSTG** elements) = 0;
    virtual HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* created,
                                                      const FILETIME* accessed, const FILETIME* modified) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
    // Only bits set in mask change: the result is (old & ~mask) | (bits & mask). Old 0x5 with bits
    // 0x2 and mask 0x3 gives 0x6.
    virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};
using LPSTORAGE = IStorage*;

// Unlike a stream, it keeps no current position: every read and write names its own offset.
struct ILockBytes : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size,
                                              ULONG* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};

struct IPersist : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
};

// The class ID from GetClassID is not part of what Save writes; whoever saves the object stores it
// separately, to know which class to create before calling Load.
struct IPersistStream : public IPersist {
    // S_OK means changed and S_FALSE unchanged. Both pass SUCCEEDED, so compare with S_OK.
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
    // Pass FALSE for clearDirty when saving a copy, so that the object still counts as changed.
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
    // An upper bound for the bytes Save will need, used to reserve room beforehand; it may exceed
    // the real size.
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// A growable stream in memory. Only a null memory handle is supported here
// (the stream allocates its own); deleteOnRelease is implied.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);
// A growable lock-byte array in memory (same restriction).
HRESULT CreateILockBytesOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, ILockBytes** lockBytes);
// A new, empty storage of named streams over lockBytes; mode must ask for
// STGM_CREATE and write access.
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* lockBytes, DWORD mode, DWORD reserved, IStorage** storage);
