/*
 * Serves a file to a pull-mode parser through IAsyncReader, with injected faults and read
 * statistics. Load opens the file and creates the single output pin; the pin's synchronous calls,
 * and its queue of requests collected by WaitForNext, all end in ReadAt. The filter lock guards
 * the loaded file and pin, stateMutex_ the queue, flush flag, faults and counters, and fileMutex_
 * the file pointer. The two mutexes are not held together, so a flush or a new request can get in
 * while a read is slow.
 */
#include "platform/host/FileSourceFilter.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/WideString.h"
#include "platform/dshow/CMemAllocator.h"
#include "platform/dshow/MulDiv.h"
#include "platform/dshow/PinName.h"

namespace Host {

// The output pin: the connection side of CBasePin plus IAsyncReader.
class FileSourceFilter::OutputPin : public CBasePin, public IAsyncReader {
public:
    // The pin uses the filter's own lock for its connection state and keeps a plain pointer back,
    // so it must not outlive the filter.
    OutputPin(FileSourceFilter* filter, HRESULT* result)
        : CBasePin("File source output", filter, &filter->lock_, result, WSTR("Output"), PINDIR_OUTPUT),
          source_(filter) {}

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualGUID(riid, IID_IAsyncReader)) {
            return GetInterface(static_cast<IAsyncReader*>(this), object);
        }
        return CBasePin::NonDelegatingQueryInterface(riid, object);
    }

    // Major type and subtype decide; the format block is not compared.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        const CMediaType& offered = source_->type_;
        return (IsEqualGUID(*mt->Type(), *offered.Type()) && IsEqualGUID(*mt->Subtype(), *offered.Subtype()))
                   ? S_OK
                   : S_FALSE;
    }
    // There is one type, at position 0, the one Load stored before it created the pin.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) {
            return E_INVALIDARG;
        }
        if (position > 0) {
            return VFW_S_NO_MORE_ITEMS;
        }
        return mt->Set(source_->type_);
    }

    // IAsyncReader
    HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                               IMemAllocator** actual) override;
    HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override;
    HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override {
        {
            // The lock covers just the counter and is released before the read, which takes the
            // same mutex itself.
            std::lock_guard<std::mutex> lock(source_->stateMutex_);
            ++source_->counters_.alignedReads;
        }
        return source_->ReadIntoSample(sample, true);
    }
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        if (buffer == nullptr) {
            return E_POINTER;
        }
        if (position < 0 || length < 0) {
            return E_INVALIDARG;
        }
        {
            std::lock_guard<std::mutex> lock(source_->stateMutex_);
            ++source_->counters_.syncReads;
        }
        // The byte count is not passed on; the caller learns of a short read from S_FALSE.
        LONG got = 0;
        return source_->ReadAt(position, length, buffer, &got);
    }
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override {
        return source_->Length(total, available);
    }
    // IAsyncReader's flush; IPin's methods of the same name are the same
    // functions (nothing flushes an output pin through IPin).
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

private:
    FileSourceFilter* const source_;
};

// A flush unblocks slow reads and fails requests until EndFlush.
HRESULT STDMETHODCALLTYPE FileSourceFilter::OutputPin::BeginFlush() {
    std::lock_guard<std::mutex> lock(source_->stateMutex_);
    source_->flushing_ = true;
    ++source_->counters_.flushes;
    // WaitForNext and the delay in WaitOrFlush sleep on the same condition variable, and both have
    // to see the flush.
    source_->stateChanged_.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::OutputPin::EndFlush() {
    std::lock_guard<std::mutex> lock(source_->stateMutex_);
    // The queue is not emptied, so requests that nobody collected during the flush are read as
    // usual afterwards.
    source_->flushing_ = false;
    source_->stateChanged_.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::OutputPin::RequestAllocator(IMemAllocator* preferred,
                                                                        ALLOCATOR_PROPERTIES* properties,
                                                                        IMemAllocator** actual) {
    if (properties == nullptr || actual == nullptr) {
        return E_POINTER;
    }
    *actual = nullptr;
    // The alignment is raised on a copy, which leaves the caller's structure untouched.
    ALLOCATOR_PROPERTIES request = *properties;
    const LONG alignment = source_->alignment_;
    if (request.cbAlign < alignment) {
        request.cbAlign = alignment;
    }
    ALLOCATOR_PROPERTIES got{};
    // The preferred allocator is judged by what it granted, not by what was asked. With an
    // alignment of 512, a granted 4096 is accepted and 768 is not; the test for more than 0 is
    // needed because 0 would pass the remainder test. Otherwise the pin falls back to an allocator
    // of its own.
    if (preferred != nullptr && SUCCEEDED(preferred->SetProperties(&request, &got)) && got.cbAlign > 0 &&
        got.cbAlign % alignment == 0) {
        *actual = preferred;
        preferred->AddRef();
        return S_OK;
    }
    HRESULT hr = S_OK;
    auto* own = new (std::nothrow) CMemAllocator("File source allocator", nullptr, &hr);
    if (own == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Take the reference before further calls, so that Release destroys the object on failure. On
    // success this reference passes to the caller.
    own->AddRef();
    if (SUCCEEDED(hr)) {
        hr = own->SetProperties(&request, &got);
    }
    if (FAILED(hr)) {
        own->Release();
        return hr;
    }
    *actual = own;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::OutputPin::Request(IMediaSample* sample, DWORD_PTR user) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop))) {
        return VFW_E_SAMPLE_TIME_NOT_SET;
    }
    const LONG alignment = source_->alignment_;
    // Just the start is checked when queuing. The length, the sample's size and the buffer address
    // are checked by ReadIntoSample when the request is collected.
    if (start < 0 || (start / UNITS) % alignment != 0) {
        return VFW_E_BADALIGN;
    }
    std::lock_guard<std::mutex> lock(source_->stateMutex_);
    // Counted before the flush test, so refused requests are included.
    ++source_->counters_.requests;
    if (source_->flushing_) {
        return VFW_E_WRONG_STATE;
    }
    source_->requests_.push_back({sample, user});
    // Wake all waiters: a delayed read may be sleeping on the same variable, and waking that one
    // alone would leave WaitForNext asleep.
    source_->stateChanged_.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::OutputPin::WaitForNext(DWORD timeout, IMediaSample** sample,
                                                                   DWORD_PTR* user) {
    if (sample == nullptr || user == nullptr) {
        return E_POINTER;
    }
    *sample = nullptr;
    *user = 0;
    Pending next{};
    {
        std::unique_lock<std::mutex> lock(source_->stateMutex_);
        // A flush also ends the wait, so a caller with an infinite timeout does not hang on an
        // empty queue.
        auto ready = [this] { return source_->flushing_ || !source_->requests_.empty(); };
        if (timeout == INFINITE) {
            source_->stateChanged_.wait(lock, ready);
        } else if (!source_->stateChanged_.wait_for(lock, std::chrono::milliseconds(timeout), ready)) {
            return VFW_E_TIMEOUT;
        }
        if (source_->requests_.empty()) {
            return VFW_E_WRONG_STATE;  // flushing, nothing left to hand back
        }
        // Requests come back in the order they were queued. During a flush each call returns one
        // of them with VFW_E_WRONG_STATE and its sample set, so the caller can drain the queue
        // until the sample comes back null.
        next = source_->requests_.front();
        source_->requests_.pop_front();
        *sample = next.sample;
        *user = next.user;
        if (source_->flushing_) {
            return VFW_E_WRONG_STATE;  // handed back unread
        }
    }
    // The read happens as the request is collected.
    return source_->ReadIntoSample(next.sample, true);
}

FileSourceFilter::FileSourceFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("File source", outer, &lock_, CLSID_HostFileSource, result) {}

FileSourceFilter::~FileSourceFilter() {
    // The pin points to this filter and its lock, so it goes first, while both still exist.
    pin_.reset();
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
    delete[] fileName_;
}

CUnknown* WINAPI FileSourceFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) FileSourceFilter(outer, result);
    if (filter == nullptr && result != nullptr) {
        *result = E_OUTOFMEMORY;
    }
    return filter;
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IFileSourceFilter)) {
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* mt) {
    if (fileName == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&lock_);
    // A filter loads one file in its lifetime; a second Load is refused once the pin exists.
    if (pin_ != nullptr) {
        return E_UNEXPECTED;
    }
    // Full sharing lets another process go on writing, renaming or deleting the file while it is
    // being read.
    HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    if (mt != nullptr) {
        type_.Set(*mt);
    } else {
        type_.InitMediaType();
        type_.SetType(&MEDIATYPE_Stream);
        type_.SetSubtype(&MEDIASUBTYPE_NULL);
    }
    HRESULT hr = S_OK;
    auto pin = std::unique_ptr<OutputPin>(new (std::nothrow) OutputPin(this, &hr));
    WCHAR* name = Platform::NewWideCopy(fileName);
    // The members for file, name and pin are set only after this test, so a failed Load leaves no
    // pin behind and can be tried again. If hr still holds success, an allocation failed, hence
    // E_OUTOFMEMORY.
    if (pin == nullptr || name == nullptr || FAILED(hr)) {
        delete[] name;
        CloseHandle(file);
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    file_ = file;
    fileName_ = name;
    pin_ = std::move(pin);
    // Pin enumerators handed out earlier can tell from the version that the set of pins has
    // changed.
    IncrementPinVersion();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FileSourceFilter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) {
    if (fileName == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&lock_);
    *fileName = nullptr;
    // No file has been loaded yet.
    if (fileName_ == nullptr) {
        return E_FAIL;
    }
    HRESULT hr = Platform::TaskMemWideCopy(fileName_, fileName);
    if (SUCCEEDED(hr) && mt != nullptr) {
        hr = CopyMediaType(mt, &type_);
        if (FAILED(hr)) {
            // Free the name as well, so the caller gets both results or neither.
            CoTaskMemFree(*fileName);
            *fileName = nullptr;
        }
    }
    return hr;
}

int FileSourceFilter::GetPinCount() {
    CAutoLock lock(&lock_);
    return pin_ != nullptr ? 1 : 0;
}

CBasePin* FileSourceFilter::GetPin(int n) {
    CAutoLock lock(&lock_);
    // Before Load the pointer is null for n == 0 too. No reference is added; the filter keeps
    // ownership.
    return n == 0 ? pin_.get() : nullptr;
}

void FileSourceFilter::AddFault(const ReadFault& fault) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    faults_.push_back(fault);
}

void FileSourceFilter::ClearFaults() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    faults_.clear();
}

FileSourceFilter::Counters FileSourceFilter::GetCounters() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return counters_;
}

void FileSourceFilter::StartReadLog() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    logging_ = true;
    log_.clear();
}

std::vector<FileSourceFilter::Read> FileSourceFilter::TakeReadLog() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    logging_ = false;
    // Moves the entries out instead of copying them; StartReadLog clears the vector before it is
    // filled again.
    return std::move(log_);
}

void FileSourceFilter::MarkReads() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Restarts the span alone; the totals in counters_ and windows_ carry on.
    span_ = Span();
    spanWindows_.clear();
}

FileSourceFilter::Span FileSourceFilter::GetSpan() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return span_;
}

bool FileSourceFilter::WaitOrFlush(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(stateMutex_);
    // True when the full time has passed, false when a flush is active or begins meanwhile. The
    // predicate keeps other notifications, such as a new request, from cutting the delay short.
    return !stateChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return flushing_; });
}

HRESULT FileSourceFilter::Length(LONGLONG* total, LONGLONG* available) {
    if (total == nullptr || available == nullptr) {
        return E_POINTER;
    }
    LARGE_INTEGER size{};
    {
        std::lock_guard<std::mutex> lock(fileMutex_);
        if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size)) {
            return E_FAIL;
        }
    }
    *total = size.QuadPart;
    *available = size.QuadPart;
    // The size is fetched on each call, and while growing_ is set the status marks it as an
    // estimate.
    return growing_ ? VFW_S_ESTIMATED : S_OK;
}

HRESULT FileSourceFilter::ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* got) {
    *got = 0;
    LONG allowed = length;
    DWORD delay = 0;
    HRESULT failure = S_OK;
    {
        // Faults are gathered under the lock but applied after it is released, since a delay held
        // under it would block the BeginFlush meant to end it.
        std::lock_guard<std::mutex> lock(stateMutex_);
        for (ReadFault& fault : faults_) {
            // Both ranges exclude their end. For a fault on bytes 100 to 200, a read of 50 bytes
            // at 50 stops at 100 and misses it, while 51 bytes touch it. A count of 0 means used
            // up.
            const bool touches = fault.count != 0 && position < fault.toByte && position + length > fault.fromByte;
            if (!touches) {
                continue;
            }
            // A positive count is used up by one per read touched; a negative one never runs out.
            if (fault.count > 0) {
                --fault.count;
            }
            // Several faults can hit one read: the last error in the list wins, the smallest short
            // read and the longest delay apply.
            switch (fault.kind) {
                case ReadFault::Kind::Error:
                    failure = fault.error;
                    break;
                case ReadFault::Kind::ShortRead:
                    allowed = std::min(allowed, std::max<LONG>(fault.bytes, 0));
                    break;
                case ReadFault::Kind::Delay:
                    delay = std::max(delay, fault.milliseconds);
                    break;
            }
        }
    }
    if (delay > 0 && !WaitOrFlush(delay)) {
        return VFW_E_WRONG_STATE;  // a flush cancelled the read
    }
    // Tested after the delay, so a read can be slow first and then fail.
    if (FAILED(failure)) {
        return failure;
    }
    DWORD read = 0;
    {
        // One file pointer serves all readers, so the seek and the read have to stay together
        // under this lock.
        std::lock_guard<std::mutex> lock(fileMutex_);
        // Reads in order (the pull thread's) need no seek: the file pointer
        // already stands where the last read ended.
        if (position != filePointer_) {
            LARGE_INTEGER where;
            where.QuadPart = position;
            // Marks the pointer as unknown until a read succeeds. The callers reject negative
            // positions, so -1 matches none and the next read has to seek.
            filePointer_ = -1;
            if (!SetFilePointerEx(file_, where, nullptr, FILE_BEGIN)) {
                return HRESULT_FROM_WIN32(GetLastError());
            }
        }
        if (!ReadFile(file_, buffer, static_cast<DWORD>(allowed), &read, nullptr)) {
            filePointer_ = -1;
            return HRESULT_FROM_WIN32(GetLastError());
        }
        // Advance by the bytes actually read, not by those asked for: 1000 bytes read at 4096
        // leave the pointer at 5096.
        filePointer_ = position + read;
    }
    *got = static_cast<LONG>(read);
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        counters_.bytesDelivered += read;
        // A repeat of the same position and requested length is not inserted again, so it adds to
        // the bytes but not to the distinct windows.
        if (windows_.emplace(position, length).second) ++counters_.distinctWindows;
        if (logging_) log_.push_back(Read{position, static_cast<LONG>(read)});
        ++span_.reads;
        span_.bytes += read;
        if (spanWindows_.emplace(position, length).second) ++span_.distinctWindows;
    }
    // The end of the file and a short-read fault look alike to the caller: S_FALSE with fewer
    // bytes.
    return *got == length ? S_OK : S_FALSE;
}

HRESULT FileSourceFilter::ReadIntoSample(IMediaSample* sample, bool aligned) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop))) {
        return VFW_E_SAMPLE_TIME_NOT_SET;
    }
    // Sample times carry byte offsets multiplied by UNITS. A start of 40,960,000,000 is byte 4096,
    // and a stop of 46,080,000,000 is byte 4608, so 512 bytes are wanted.
    const LONGLONG position = start / UNITS;
    const LONGLONG wanted = stop / UNITS - position;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    // The upper bound keeps the read inside the sample's buffer and lets the count fit the cast to
    // LONG below.
    if (position < 0 || wanted < 0 || wanted > sample->GetSize()) {
        return E_INVALIDARG;
    }
    const LONG alignment = alignment_;
    // Both the file position and the buffer address must be multiples of the alignment; the length
    // is not tested.
    if (aligned && (position % alignment != 0 || reinterpret_cast<uintptr_t>(buffer) % alignment != 0)) {
        return VFW_E_BADALIGN;
    }
    LONG got = 0;
    const HRESULT hr = ReadAt(position, static_cast<LONG>(wanted), buffer, &got);
    if (FAILED(hr)) {
        return hr;
    }
    // A short read is still a success, so the sample is cut to what arrived. If 300 of 512 bytes
    // came from byte 4096, the stop time moves back to byte 4396, and S_FALSE is passed on.
    sample->SetActualDataLength(got);
    REFERENCE_TIME end = start + LONGLONG{got} * UNITS;
    sample->SetTime(&start, &end);
    return hr;
}

}  // namespace Host
