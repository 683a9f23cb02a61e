/*
 * Drives one parse of the source from position 0, with the streams' index builders subscribed to
 * the parser, then rewrites the entry times in place. Indexate opens and closes the parser around
 * Run and turns exceptions into E_FAIL. The order in Run matters: builders are subscribed and
 * emptied before parsing, and the registry takes its duration only after the times are aligned.
 */
#include "navigation/index/IDXIndexator.h"

#include "navigation/SRRoot.h"
#include "navigation/SRStream.h"
#include "navigation/index/IDXStreamBase.h"

#include <cstdlib>
#include <map>
#include <new>
#include <utility>

namespace DMX {

namespace {

// 2 s in 100 ns.
constexpr int64_t kWindow = 20000000;

// Audio wins over video, and the last stream of a kind over earlier ones. The result is null when
// the chosen stream has no index, even if another stream has one.
IDXStreamBase* ReferenceOf(const std::list<SRStream*>& streams) {
    SRStream* audio = nullptr;
    SRStream* video = nullptr;
    for (SRStream* stream : streams) {
        if (stream->IsAudio()) {
            audio = stream;
        }
        if (stream->IsVideo()) {
            video = stream;
        }
    }
    SRStream* reference = audio != nullptr ? audio : video;
    return reference != nullptr ? reference->GetIndexStream() : nullptr;
}

void ClearAll(const std::list<SRStream*>& streams) {
    for (SRStream* stream : streams) {
        if (IDXStreamBase* index = stream->GetIndexStream()) {
            index->ClearEntries();
        }
    }
}

}  // namespace

HRESULT IDXIndexator::Indexate(const InputStreamReader& reader, SPL::ParserProcessorBase* loop,
                               uint32_t /*streamType*/, SRRoot& registry) {
    if (loop == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = parser_.Open(reader, loop);
    if (FAILED(hr)) {
        return hr;
    }
    std::list<SRStream*> streams;
    try {
        registry.GetStreams(streams);
        hr = Run(registry, streams);
    } catch (...) {
        hr = E_FAIL;
    }
    // A partial index would pass for a whole one once saved.
    if (FAILED(hr)) {
        ClearAll(streams);
    }
    parser_.Close();
    return hr;
}

HRESULT IDXIndexator::Run(SRRoot& registry, const std::list<SRStream*>& streams) {
    parser_.SetBuffered(true);
    for (SRStream* stream : streams) {
        if (IDXStreamBase* index = stream->GetIndexStream()) {
            parser_.Subscribe(index);
            index->ClearEntries();
        }
    }
    HRESULT hr = parser_.SetPosition(0);
    // Only S_OK continues the loop. Another success code ends the pass normally, while a failure
    // is returned below.
    while (hr == S_OK) {
        hr = parser_.ParseNext();
    }
    if (FAILED(hr)) {
        return hr;
    }
    for (SRStream* stream : streams) {
        if (IDXStreamBase* index = stream->GetIndexStream()) {
            index->EndOfData();
        }
    }
    AlignTimes(streams);
    registry.UpdateDurationFromIndex();
    return S_OK;
}

void IDXIndexator::AlignTimes(const std::list<SRStream*>& streams) {
    if (streams.size() < 2) {
        return;
    }
    IDXStreamBase* reference = ReferenceOf(streams);
    // Every entry by position; equal positions keep stream and entry order.
    std::multimap<int64_t, UnitEntry*> byPosition;
    for (SRStream* stream : streams) {
        IDXStreamBase* index = stream->GetIndexStream();
        if (index == nullptr) {
            continue;
        }
        // The map holds pointers into the entry vectors, so no vector may grow or shrink until the
        // last loop is done.
        for (UnitEntry& entry : index->Entries()) {
            entry.owner = index;
            byPosition.emplace(entry.position, &entry);
        }
    }
    int64_t lastStamp = 0;   // R
    int64_t lastTime = 0;    // T
    int64_t offset = 0;      // O
    // Starting from the first reference entry with a timestamp lets entries of other streams that
    // lie before it be placed too.
    if (reference != nullptr) {
        for (const auto& [position, entry] : byPosition) {
            if (entry->owner == reference && !TimeLine::IsNone(entry->timestamp)) {
                lastStamp = entry->timestamp;
                lastTime = entry->time;
                offset = lastStamp - lastTime;
                break;
            }
        }
    }
    int64_t correction = 0;
    for (const auto& [position, entry] : byPosition) {
        const int64_t stamp = entry->timestamp;
        if (entry->owner == reference) {
            if (!TimeLine::IsNone(stamp)) {
                // Example: with offset 90000000, time 10000000 and stamp 100500000 give a drift of
                // 500000, so the time becomes 10500000. Beyond the window the correction is 0 and
                // offset takes the new difference, so a timestamp jump does not move the times.
                // Entries without a stamp reuse the last correction.
                const int64_t drift = (stamp - entry->time) - offset;
                correction = drift >= -kWindow && drift <= kWindow ? drift : 0;
                lastTime = entry->time + correction;
                offset = stamp - lastTime;
                lastStamp = stamp;
            }
            entry->time += correction;
        } else {
            if (!TimeLine::IsNone(stamp) && std::llabs(stamp - lastStamp) < kWindow) {
                // Continuing the example, stamp 101000000 at time 2000000 gives 99000000 -
                // 90000000 = 9000000. The entry moves to 11000000, as far after the reference time
                // as its stamp is after the reference stamp. Later entries without a usable stamp
                // keep this offset.
                entry->owner->timeOffset = (stamp - entry->time) - (lastStamp - lastTime);
            }
            entry->time += entry->owner->timeOffset;
        }
        entry->owner = nullptr;
    }
}

}  // namespace DMX
