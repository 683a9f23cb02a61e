/*
 * Implements a COM stream over a shared byte vector, plus the creation function that hands out an
 * empty one. Reading, writing and copying out start at position_, which belongs to one stream
 * object, while bytes_ may be shared with clones, so a write or resize through one is seen by the
 * others. Seeking can put the position past the end without touching the bytes: reads there return
 * nothing, and a write there grows the vector. Changes reach the vector at once, so Commit has
 * nothing to flush and Revert undoes nothing.
 */
#include "platform/linux/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/linux/TaskMem.h"

namespace Platform {

LPOLESTR CopyNameForStat(const std::u16string& name) {
    if (name.empty()) {
        return nullptr;
    }
    // The extra element holds the terminating zero: a three-character name takes 4 *
    // sizeof(OLECHAR) bytes.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (copy != nullptr) {
        std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(OLECHAR));
    }
    return copy;
}

MemoryStream::MemoryStream(std::shared_ptr<Bytes> bytes, std::u16string name)
    : CUnknown("MemoryStream", nullptr), bytes_(std::move(bytes)), name_(std::move(name)) {}

HRESULT STDMETHODCALLTYPE MemoryStream::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object != nullptr && (riid == IID_IStream || riid == IID_ISequentialStream)) {
        // ISequentialStream is answered with the IStream pointer because IStream derives from it.
        return GetInterface(static_cast<IStream*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE MemoryStream::Read(void* buffer, ULONG size, ULONG* read) {
    if (buffer == nullptr && size != 0) {
        return STG_E_INVALIDPOINTER;
    }
    // A seek, or a shrink through a clone, can leave the position past the end, where the unsigned
    // subtraction would wrap. With 10 bytes and position 8, a request for 5 copies 2 and still
    // returns S_OK.
    const uint64_t available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    const auto count = static_cast<ULONG>(std::min<uint64_t>(size, available));
    if (count != 0) {
        std::memcpy(buffer, bytes_->data() + position_, count);
    }
    position_ += count;
    if (read != nullptr) {
        *read = count;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Write(const void* buffer, ULONG size, ULONG* written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (buffer == nullptr && size != 0) {
        return STG_E_INVALIDPOINTER;
    }
    if (size == 0) {
        return S_OK;
    }
    const uint64_t end = position_ + size;
    // Checked before anything changes, so a refused write leaves both the bytes and the position
    // as they were.
    if (end > kMaxSize) {
        return STG_E_MEDIUMFULL;
    }
    try {
        if (end > bytes_->size()) {
            bytes_->resize(end);  // a gap left by seeking past the end reads as zeros
        }
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    std::memcpy(bytes_->data() + position_, buffer, size);
    position_ = end;
    if (written != nullptr) {
        *written = size;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    int64_t base = 0;
    switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(bytes_->size()); break;
        default: return STG_E_INVALIDFUNCTION;
    }
    const int64_t offset = move.QuadPart;
    // The base is not negative, so adding a negative offset cannot overflow; a positive one is
    // tested by subtraction for the same reason. With 10 bytes, -4 from the end gives 6, while -11
    // is refused and the position stays.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > INT64_MAX - base)) {
        return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<uint64_t>(base + offset);
    if (newPosition != nullptr) {
        newPosition->QuadPart = position_;
    }
    return S_OK;
}

// Bytes gained by growing are zero. The position is left alone, even when the new end falls before
// it.
HRESULT STDMETHODCALLTYPE MemoryStream::SetSize(ULARGE_INTEGER size) {
    if (size.QuadPart > kMaxSize) {
        return STG_E_MEDIUMFULL;
    }
    try {
        bytes_->resize(size.QuadPart);
    } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                               ULARGE_INTEGER* written) {
    if (target == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    const uint64_t available = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    uint64_t remaining = std::min(size.QuadPart, available);
    uint64_t totalRead = 0;
    uint64_t totalWritten = 0;
    HRESULT result = S_OK;
    while (remaining > 0) {
        // Pieces of at most 1 MiB keep the count within a ULONG: 2.5 MiB goes out as 1, 1 and 0.5
        // MiB.
        const auto chunk = static_cast<ULONG>(std::min<uint64_t>(remaining, 1u << 20));
        ULONG done = 0;
        result = target->Write(bytes_->data() + position_, chunk, &done);
        totalRead += chunk;
        position_ += chunk;
        totalWritten += done;
        remaining -= chunk;
        // A short write ends the copy even when the target reports success. The whole piece
        // already counts as read, so *read can exceed *written.
        if (FAILED(result) || done != chunk) {
            break;
        }
    }
    if (read != nullptr) read->QuadPart = totalRead;
    if (written != nullptr) written->QuadPart = totalWritten;
    return result;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Commit(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStream::Revert() { return S_OK; }

HRESULT STDMETHODCALLTYPE MemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Stat(STATSTG* stat, DWORD flags) {
    if (stat == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    *stat = {};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_->size();
    stat->grfMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    // The name is a separate task allocation that the caller has to free; STATFLAG_NONAME avoids
    // it.
    if ((flags & STATFLAG_NONAME) == 0) {
        stat->pwcsName = CopyNameForStat(name_);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemoryStream::Clone(IStream** clone) {
    if (clone == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    auto* copy = new (std::nothrow) MemoryStream(bytes_, name_);
    if (copy == nullptr) {
        *clone = nullptr;
        return E_OUTOFMEMORY;
    }
    // The clone starts where this stream stands, then moves on its own.
    copy->position_ = position_;
    return GetInterface(static_cast<IStream*>(copy), reinterpret_cast<void**>(clone));
}

}  // namespace Platform

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL /*deleteOnRelease*/, LPSTREAM* stream) {
    if (stream == nullptr) {
        return E_INVALIDARG;
    }
    *stream = nullptr;
    // The bytes live in a vector, so a caller's global memory cannot back the stream and only a
    // null handle is accepted.
    if (memory != nullptr) {
        return E_INVALIDARG;
    }
    try {
        auto* created = new Platform::MemoryStream(std::make_shared<Platform::MemoryStream::Bytes>());
        return GetInterface(static_cast<IStream*>(created), reinterpret_cast<void**>(stream));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
