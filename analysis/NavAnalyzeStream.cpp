#include "analysis/NavAnalyzeStream.h"

#include <algorithm>

#include "analysis/NavAnalyzeBase.h"
#include "config/EConfig.h"
#include "navigation/NavParser.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"

namespace DMX {

namespace {

constexpr int64_t kWindow = 0x10000;
constexpr int kSamplePoints = 10;
constexpr int64_t kSampleDivisor = 12;

}  // namespace

NavAnalyzeStream::~NavAnalyzeStream() { Unsubscribe(); }

void NavAnalyzeStream::Subscribe(SRRoot& root) {
    root.GetStreams(streams_);
    for (SRStream* stream : streams_) {
        if (NavAnalyzeBase* analyser = stream->GetAnalyzer()) parser_->Subscribe(analyser);
    }
}

void NavAnalyzeStream::Unsubscribe() {
    for (SRStream* stream : streams_) {
        if (NavAnalyzeBase* analyser = stream->GetAnalyzer()) parser_->Unsubscribe(analyser);
    }
    streams_.clear();
}

HRESULT NavAnalyzeStream::Analyze(SRRoot& root, int64_t length, const EConfig& config) {
    if (config.disableNavigationInitScan) return S_OK;
    Subscribe(root);
    // Every way out, an exception included, unsubscribes them.
    struct Guard {
        NavAnalyzeStream* self;
        ~Guard() { self->Unsubscribe(); }
    } guard{this};
    HRESULT r = ScanHead();
    if (r != S_OK) return r;
    if (config.initMode == INIT_MODE_NORMAL && root.Settings().timestampsUsable != 0) {
        r = ScanSamples(length);
        if (r != S_OK) return r;
    }
    if (config.initMode != INIT_MODE_SIMPLEST) r = ScanTail(length);
    return r;
}

HRESULT NavAnalyzeStream::AnalyzeTail(SRRoot& root, int64_t length, const EConfig& config) {
    if (config.disableNavigationInitScan) return S_OK;
    Subscribe(root);
    // Every way out, an exception included, unsubscribes them.
    struct Guard {
        NavAnalyzeStream* self;
        ~Guard() { self->Unsubscribe(); }
    } guard{this};
    const HRESULT r = ScanTail(length);
    return FAILED(r) ? r : S_OK;
}

HRESULT NavAnalyzeStream::ScanHead() {
    HRESULT r = parser_->SetPosition(0);
    if (FAILED(r)) return r;
    bool all = false;
    for (;;) {
        r = parser_->ParseNext();
        if (FAILED(r)) return r;
        const bool end = r != S_OK;
        // Every analyser is asked every time: each records what it needs.
        all = true;
        for (SRStream* stream : streams_) {
            NavAnalyzeBase* analyser = stream->GetAnalyzer();
            if (analyser != nullptr && !analyser->AnalyzeHead(end)) all = false;
        }
        if (end) break;
        if (all) return S_OK;
    }
    return all ? S_OK : E_FAIL;
}

HRESULT NavAnalyzeStream::ScanSamples(int64_t length) {
    const int64_t step = std::max<int64_t>(length, 0) / kSampleDivisor;
    for (int k = 1; k <= kSamplePoints; ++k) {
        const int64_t p = (k * step / kWindow) * kWindow;
        HRESULT r = parser_->SetPosition(p);
        if (FAILED(r)) return r;
        for (;;) {
            r = parser_->ParseNext();
            if (FAILED(r)) return r;
            bool all = true;
            for (SRStream* stream : streams_) {
                NavAnalyzeBase* analyser = stream->GetAnalyzer();
                if (analyser != nullptr && !analyser->AnalyzeSample()) all = false;
            }
            if (r != S_OK || all || parser_->GetPosition() - p > step) break;
        }
    }
    return S_OK;
}

HRESULT NavAnalyzeStream::ScanRange(int64_t from, int64_t to, bool toEnd) {
    HRESULT r = parser_->SetPosition(from);
    if (FAILED(r)) return r;
    // Having read up to the end is not having parsed it: the loops keep the
    // last packet or frame back for a next read, and only the parser's end
    // of data hands it over. Without that step the last pictures of every
    // stream were never recorded, so the last time came short and a seek to
    // the last group found the one before.
    while (toEnd || parser_->GetPosition() < to) {
        r = parser_->ParseNext();
        if (FAILED(r)) return r;
        if (r != S_OK) break;
    }
    // All are asked, in list order: one that answers false must not keep
    // those after it from taking their last time from this window.
    HRESULT result = 0;
    for (SRStream* stream : streams_) {
        NavAnalyzeBase* analyser = stream->GetAnalyzer();
        if (analyser != nullptr && !analyser->AnalyzeTail()) result = 1;
    }
    return result;
}

HRESULT NavAnalyzeStream::ScanTail(int64_t length) {
    int64_t start = std::max<int64_t>(length, 0);
    int64_t end = start;
    int64_t w = kWindow;
    for (;;) {
        start = std::max<int64_t>(start - w, 0);
        const int64_t to = std::min(end + kWindow, length);
        const HRESULT r = ScanRange(start, to, to == length);
        if (FAILED(r)) return r;
        if (r == 0) return S_OK;
        end = start;
        if (start == 0) return 1;
        w *= 2;
    }
}

}  // namespace DMX
