// The input road's own cost: the pull thread reading an in-memory source
// into the sequential allocator, the receive path and a stage that
// consumes everything. Reports bytes per second and the allocations per
// buffer once warm (none expected).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "bench/CountingAllocator.h"
#include "filter/CAdaptivePullPin.h"
#include "filter/CSequentialAllocator.h"
#include "filter/ReceivePath.h"

namespace {

// An IAsyncReader over bytes in memory.
class MemoryReader : public CUnknown, public IAsyncReader {
public:
    explicit MemoryReader(std::vector<uint8_t> bytes) : CUnknown("memory reader", nullptr), bytes_(std::move(bytes)) {}
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // Only IAsyncReader is answered here; other interface ids fall through to the base class.
        if (object != nullptr && IsEqualGUID(riid, IID_IAsyncReader)) {
            return GetInterface(static_cast<IAsyncReader*>(this), object);
        }
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                               IMemAllocator** actual) override {
        ALLOCATOR_PROPERTIES got{};
        const HRESULT hr = preferred->SetProperties(properties, &got);
        if (FAILED(hr)) return hr;
        // The pointer handed back carries its own reference, which the caller has to release.
        preferred->AddRef();
        *actual = preferred;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WaitForNext(DWORD, IMediaSample** sample, DWORD_PTR* user) override {
        *sample = nullptr;
        *user = 0;
        // Request queues nothing, so there is never a finished read to hand out.
        return VFW_E_TIMEOUT;
    }
    // The sample's times carry byte positions scaled by UNITS (10,000,000): a start of
    // 655,360,000,000 means byte 65536. A read running past the end is cut to what is left and
    // answered with S_FALSE, so 65536 bytes asked with 1000 left gives 1000.
    HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override {
        REFERENCE_TIME start = 0, stop = 0;
        sample->GetTime(&start, &stop);
        const LONGLONG position = start / UNITS;
        LONGLONG length = stop / UNITS - position;
        length = std::max<LONGLONG>(0, std::min<LONGLONG>(length, static_cast<LONGLONG>(bytes_.size()) - position));
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::memcpy(data, bytes_.data() + position, static_cast<size_t>(length));
        sample->SetActualDataLength(static_cast<LONG>(length));
        return length == stop / UNITS - position ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
        std::memcpy(buffer, bytes_.data() + position, static_cast<size_t>(length));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override {
        *total = *available = static_cast<LONGLONG>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads one byte a call, so the stage adds almost nothing to the measured cost. The count stays as
// it came in, which leaves the whole run consumed. A run must hold at least one byte.
class ConsumeAll : public DMX::ParseStage {
public:
    HRESULT Parse(int64_t, BYTE* data, int64_t* count, bool) override {
        sum_ += data[0];
        (void)count;
        return S_OK;
    }
    HRESULT EndOfInput(int64_t, BYTE*, int64_t, bool) override { return S_OK; }
    uint64_t sum_ = 0;
};

// Hands the pull thread's samples to the receive path and lets the benchmark thread wait for the
// end of a pass.
class Puller : public DMX::CAdaptivePullPin {
public:
    explicit Puller(DMX::ReceivePath* path) : path_(path) {}
    // Disconnects while this class's overrides and members still exist; from the base destructor,
    // virtual calls would no longer reach them.
    ~Puller() override { Disconnect(); }
    // Ends are counted, so one signalled before the wait begins is not lost, and each wait uses up
    // one.
    void WaitForEnd() {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [this] { return ends_ > 0; });
        --ends_;
    }
    // Set before Signal takes the mutex, so a woken waiter sees it. No later pass resets it.
    HRESULT error = S_OK;

protected:
    HRESULT Receive(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME range) override {
        return path_->Receive(sample, start, range, IsEndReached());
    }
    HRESULT EndOfStream() override {
        // The path finishes its input before the waiter wakes, so the tail belongs to the pass
        // being timed.
        path_->EndOfInput();
        Signal();
        return S_OK;
    }
    void OnError(HRESULT hr) override {
        error = hr;
        // A failure counts as an end too; otherwise WaitForEnd would block forever.
        Signal();
    }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT OnSeek() override { return S_OK; }
    bool KeepReading() override { return true; }

private:
    void Signal() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ends_;
        ended_.notify_all();
    }
    DMX::ReceivePath* const path_;
    std::mutex mutex_;
    std::condition_variable ended_;
    int ends_ = 0;
};

void BM_PullThroughTheSequentialAllocator(benchmark::State& state) {
    // 256 MiB is exactly 4096 buffers of 65536 bytes, so the per-buffer division below has no
    // remainder.
    const size_t size = 256u << 20;
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    auto* reader = new MemoryReader(std::move(bytes));
    reader->AddRef();
    HRESULT hr = S_OK;
    auto* allocator = new DMX::CSequentialAllocator(nullptr, &hr);
    allocator->AddRef();
    DMX::ReceivePath path;
    ConsumeAll stage;
    path.SetStage(&stage);
    {
        // The inner scope destroys the puller before the allocator and reader it uses are
        // released.
        Puller puller(&path);
        puller.Connect(static_cast<IAsyncReader*>(reader), allocator, TRUE);
        // The argument is the number of 64 KiB buffers: 16 make 1 MiB, 64 make 4 MiB.
        ALLOCATOR_PROPERTIES properties{static_cast<LONG>(state.range(0)), 65536, 1, 0};
        allocator->SetProperties(&properties, &properties);
        path.SetAllocator(allocator);
        puller.Active();
        // The first pass runs before the count is taken, keeping first-use allocations out of the
        // result.
        puller.WaitForEnd();  // warm
        const uint64_t allocationsBefore = Bench::AllocationCount();
        int64_t passes = 0;
        for (auto _ : state) {
            // The last pass stopped at the end of the source, so each one goes back to byte 0
            // before the thread starts again.
            puller.Seek(0, std::numeric_limits<REFERENCE_TIME>::max(), false);
            puller.Active();
            puller.WaitForEnd();
            ++passes;
        }
        const uint64_t allocations = Bench::AllocationCount() - allocationsBefore;
        state.counters["allocations_per_buffer"] =
            static_cast<double>(allocations) / static_cast<double>(passes * static_cast<int64_t>(size / 65536));
        state.SetBytesProcessed(passes * static_cast<int64_t>(size));
        if (FAILED(puller.error)) state.SkipWithError("the pull loop failed");
        // The thread stops before the path loses its allocator, since Receive runs on that thread.
        puller.StopThread();
        path.SetAllocator(nullptr);
    }
    allocator->Release();
    reader->Release();
    benchmark::DoNotOptimize(stage.sum_);
}
// Real time is used because the work happens on the pull thread while the benchmark thread mostly
// sleeps.
BENCHMARK(BM_PullThroughTheSequentialAllocator)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
