// Seeking in the host graph (file source -> the demultiplexer -> counting
// sinks) on a 100 MiB transport stream written once to a temporary file
// from SyntheticTransportStream.h's generator (argument 1: with B pictures,
// stored out of display order).
//
// BM_Seek connects the graph once, then seeks the stopped graph 100 times
// (targets drawn with a fixed seed) through the first output pin's
// IMediaSeeking and runs it until every pin has delivered its first sample,
// then stops it. The counters give what the file source read from
// SetPositions to the last pin's first sample: bytes, read requests and
// byte windows (the reads merged where they touch or overlap), and apart
// the scan's share (what SetPositions itself read). The timed
// CPU is the seeking thread's SetPositions alone; cpu_ms_to_first_samples
// is the whole process's from SetPositions to the first samples.
//
// BM_Connect gives what connecting reads (the analysis), on the 100 MiB
// stream and on a 1 GiB one written the same way (removed at exit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/SyntheticTransportStream.h"
#include "filter/DemuxerFilter.h"
#include "platform/WideString.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"

namespace {

constexpr int64_t kSecond = 10'000'000;
constexpr int kSeeks = 100;
constexpr uint64_t kLargeSize = uint64_t{1} << 30;
constexpr DWORD kFirstSampleTimeoutMs = 20000;

// A stream's file, written once and removed at exit.
struct File {
    std::string path;
    bool written = false;
    File(const char* name, uint64_t size, bool withBPictures)
        : path((std::filesystem::temp_directory_path() / name).string()) {
        written = Bench::SyntheticTS::WriteSource(path, size, withBPictures);
    }
    ~File() { std::remove(path.c_str()); }
};

const File& SourceFile(int kind) {
    if (kind == 1) {
        static const File b("dmx_bench_nav_seek_b.ts", Bench::SyntheticTS::kSourceSize, true);
        return b;
    }
    if (kind == 2) {
        static const File large("dmx_bench_nav_seek_1g.ts", kLargeSize, false);
        return large;
    }
    static const File ip("dmx_bench_nav_seek_ip.ts", Bench::SyntheticTS::kSourceSize, false);
    return ip;
}

// What a step read: the bytes, the requests, and the byte windows (reads
// merged where they touch or overlap).
struct Reads {
    int64_t bytes = 0;
    int64_t requests = 0;
    int64_t windows = 0;
};

Reads Summarise(std::vector<Host::FileSourceFilter::Read> log) {
    Reads out;
    out.requests = static_cast<int64_t>(log.size());
    std::sort(log.begin(), log.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    int64_t end = -1;
    for (const auto& read : log) {
        out.bytes += read.length;
        if (read.position > end) ++out.windows;
        end = std::max<int64_t>(end, read.position + read.length);
    }
    return out;
}

template <class T>
void Release(T*& p) {
    if (p != nullptr) p->Release();
    p = nullptr;
}

// The host graph, connected once and sought many times.
class SeekGraph {
public:
    explicit SeekGraph(const std::string& path) {
        graph_ = new Host::FilterGraph;
        graph_->AddRef();
        source_ = new Host::FileSourceFilter;
        source_->AddRef();
        source_->StartReadLog();
        if (!Ok(source_->Load(Platform::WideFromUtf8(path).c_str(), nullptr))) return;
        HRESULT hr = S_OK;
        CUnknown* made = DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
        if (made == nullptr || !Ok(hr)) return;
        made->NonDelegatingAddRef();
        hr = made->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&demuxer_));
        made->NonDelegatingRelease();
        if (!Ok(hr) || !Ok(graph_->AddFilter(source_, WSTR("Source"))) ||
            !Ok(graph_->AddFilter(demuxer_, WSTR("Demultiplexer")))) {
            return;
        }
        Pins();
        if (input_ == nullptr) {
            hr_ = E_UNEXPECTED;
            return;
        }
        if (!Ok(graph_->ConnectDirect(source_->GetPin(0), input_, nullptr))) return;
        Pins();
        if (outputs_.empty()) {
            hr_ = E_UNEXPECTED;
            return;
        }
        sink_ = new Host::RecordingSinkFilter(static_cast<int>(outputs_.size()));
        sink_->AddRef();
        sink_->SetKeepSamples(false);
        sink_->SetSampleObserver([this](int pin) { OnSample(pin); });
        if (!Ok(graph_->AddFilter(sink_, WSTR("Sink")))) return;
        for (size_t i = 0; i < outputs_.size(); ++i) {
            if (!Ok(graph_->ConnectDirect(outputs_[i], sink_->GetPin(static_cast<int>(i)), nullptr))) return;
        }
        connect_ = Summarise(source_->TakeReadLog());
        if (!Ok(outputs_[0]->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_)))) return;
        LONGLONG duration = 0;
        if (Ok(seeking_->GetDuration(&duration))) duration_ = duration;
    }

    ~SeekGraph() {
        if (graph_ != nullptr) graph_->Stop();
        Release(seeking_);
        for (IPin* pin : outputs_) pin->Release();
        Release(input_);
        Release(sink_);
        Release(demuxer_);
        Release(source_);
        Release(graph_);
    }

    HRESULT Result() const { return hr_; }
    const Reads& Connection() const { return connect_; }
    int64_t Duration() const { return duration_; }

    // Seeks the stopped graph to target (100 ns); the seek's own reads are
    // those up to the pins' first samples after it.
    HRESULT SetStart(int64_t target) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.assign(outputs_.size(), false);
            waiting_ = outputs_.size();
            cpuAtFirst_ = 0;
        }
        source_->StartReadLog();
        cpuAtSeek_ = std::clock();
        LONGLONG start = target;
        LONGLONG stop = 0;
        const HRESULT hr =
            seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
        // The computation's own reads; the play's follow.
        scanLog_ = source_->TakeReadLog();
        source_->StartReadLog();
        return hr;
    }

    // Runs until every pin delivered a sample, then stops: what was read
    // since SetStart up to that sample (all), and by SetPositions (scan).
    HRESULT PlayToFirstSamples(Reads* all, Reads* scan, double* cpuMs) {
        HRESULT hr = graph_->Run();
        bool arrived = false;
        if (SUCCEEDED(hr)) {
            std::unique_lock<std::mutex> lock(mutex_);
            arrived = arrived_.wait_for(lock, std::chrono::milliseconds(kFirstSampleTimeoutMs),
                                    [this] { return waiting_ == 0; });
        }
        std::vector<Host::FileSourceFilter::Read> log;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            log = std::move(firstLog_);
            firstLog_.clear();
            *cpuMs = 1000.0 * static_cast<double>(cpuAtFirst_ - cpuAtSeek_) / CLOCKS_PER_SEC;
        }
        const HRESULT stopped = graph_->Stop();
        source_->TakeReadLog();
        *scan = Summarise(scanLog_);
        log.insert(log.end(), scanLog_.begin(), scanLog_.end());
        *all = Summarise(std::move(log));
        if (FAILED(hr)) return hr;
        if (!arrived) return E_ABORT;
        return stopped;
    }

private:
    bool Ok(HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(hr_)) hr_ = hr;
        return SUCCEEDED(hr_);
    }

    void Pins() {
        for (IPin* pin : outputs_) pin->Release();
        outputs_.clear();
        Release(input_);
        IEnumPins* list = nullptr;
        if (FAILED(demuxer_->EnumPins(&list))) return;
        IPin* pin = nullptr;
        while (list->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION direction = PINDIR_INPUT;
            pin->QueryDirection(&direction);
            if (direction == PINDIR_OUTPUT) {
                outputs_.push_back(pin);
            } else if (input_ == nullptr) {
                input_ = pin;
            } else {
                pin->Release();
            }
        }
        list->Release();
    }

    // On the delivering threads: the last pin's first sample closes the
    // seek's reads.
    void OnSample(int pin) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto index = static_cast<size_t>(pin);
        if (waiting_ == 0 || index >= seen_.size() || seen_[index]) return;
        seen_[index] = true;
        if (--waiting_ > 0) return;
        cpuAtFirst_ = std::clock();
        firstLog_ = source_->TakeReadLog();
        arrived_.notify_all();
    }

    HRESULT hr_ = S_OK;
    Host::FilterGraph* graph_ = nullptr;
    Host::FileSourceFilter* source_ = nullptr;
    IBaseFilter* demuxer_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
    IPin* input_ = nullptr;
    std::vector<IPin*> outputs_;
    IMediaSeeking* seeking_ = nullptr;
    Reads connect_;
    int64_t duration_ = -1;

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<bool> seen_;
    size_t waiting_ = 0;
    std::vector<Host::FileSourceFilter::Read> firstLog_;
    std::vector<Host::FileSourceFilter::Read> scanLog_;
    std::clock_t cpuAtSeek_ = 0;
    std::clock_t cpuAtFirst_ = 0;
};

// The seek targets: uniform over the stream's duration less two seconds.
std::vector<int64_t> Targets(int64_t duration) {
    std::mt19937_64 random(31);
    std::uniform_int_distribution<int64_t> pick(0, duration - 2 * kSecond);
    std::vector<int64_t> out;
    for (int i = 0; i < kSeeks; ++i) out.push_back(pick(random));
    return out;
}

// One seek's figures added up.
struct SeekSums {
    Reads all;
    Reads scan;
    int64_t most = 0;
    double cpuMs = 0;
    int64_t failures = 0;

    void Add(HRESULT hr, const Reads& reads, const Reads& scanned, double cpu) {
        if (FAILED(hr)) ++failures;
        all.bytes += reads.bytes;
        all.requests += reads.requests;
        all.windows += reads.windows;
        scan.bytes += scanned.bytes;
        scan.windows += scanned.windows;
        most = std::max(most, reads.bytes);
        cpuMs += cpu;
    }
    void Report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["read_bytes_per_seek"] = static_cast<double>(all.bytes) / n;
        state.counters["most_bytes_one_seek"] = static_cast<double>(most);
        state.counters["requests_per_seek"] = static_cast<double>(all.requests) / n;
        state.counters["windows_per_seek"] = static_cast<double>(all.windows) / n;
        state.counters["scan_bytes_per_seek"] = static_cast<double>(scan.bytes) / n;
        state.counters["scan_windows_per_seek"] = static_cast<double>(scan.windows) / n;
        state.counters["cpu_ms_to_first_samples"] = cpuMs / n;
        state.counters["failed_seeks"] = static_cast<double>(failures);
    }
};

// One seek of a stopped graph with its play to the first samples; only
// SetPositions is timed.
void SeekOnce(benchmark::State& state, SeekGraph& graph, int64_t target, SeekSums& sums) {
    HRESULT hr = graph.SetStart(target);
    state.PauseTiming();
    Reads reads;
    Reads scan;
    double cpu = 0;
    if (SUCCEEDED(hr)) hr = graph.PlayToFirstSamples(&reads, &scan, &cpu);
    sums.Add(hr, reads, scan, cpu);
    state.ResumeTiming();
}

// Argument 0: the stream; argument 1: 0 seeks one graph 100 times (what
// earlier seeks recorded serves the later ones), 1 connects a graph for
// each seek (untimed) so that every seek starts from the connection's
// analysis alone.
void BM_Seek(benchmark::State& state) {
    const File& file = SourceFile(static_cast<int>(state.range(0)));
    const bool cold = state.range(1) != 0;
    if (!file.written) {
        state.SkipWithError("the stream could not be written");
        return;
    }
    auto graph = std::make_unique<SeekGraph>(file.path);
    if (FAILED(graph->Result()) || graph->Duration() <= 2 * kSecond) {
        state.SkipWithError("the stream does not connect");
        return;
    }
    const std::vector<int64_t> targets = Targets(graph->Duration());
    const int64_t duration = graph->Duration();
    const int64_t connectBytes = graph->Connection().bytes;
    size_t next = 0;
    SeekSums sums;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            graph.reset();
            graph = std::make_unique<SeekGraph>(file.path);
            state.ResumeTiming();
        }
        SeekOnce(state, *graph, targets[next++ % targets.size()], sums);
    }
    sums.Report(state);
    state.counters["connect_read_bytes"] = static_cast<double>(connectBytes);
    state.counters["duration_s"] = static_cast<double>(duration) / kSecond;
}

void BM_Connect(benchmark::State& state) {
    const File& file = SourceFile(static_cast<int>(state.range(0)));
    if (!file.written) {
        state.SkipWithError("the stream could not be written");
        return;
    }
    Reads reads;
    int64_t duration = -1;
    for (auto _ : state) {
        SeekGraph graph(file.path);
        if (FAILED(graph.Result())) {
            state.SkipWithError("the stream does not connect");
            return;
        }
        reads = graph.Connection();
        duration = graph.Duration();
    }
    state.counters["connect_read_bytes"] = static_cast<double>(reads.bytes);
    state.counters["connect_requests"] = static_cast<double>(reads.requests);
    state.counters["connect_windows"] = static_cast<double>(reads.windows);
    state.counters["source_bytes"] = static_cast<double>(std::filesystem::file_size(file.path));
    state.counters["duration_s"] = static_cast<double>(duration) / kSecond;
}

}  // namespace

BENCHMARK(BM_Seek)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Iterations(kSeeks)->Unit(benchmark::kMillisecond);
// 0: the 100 MiB stream, 2: the 1 GiB one.
BENCHMARK(BM_Connect)->Arg(0)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);
