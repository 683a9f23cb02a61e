#pragma once
// A test adapter installed as the loop factory of one source kind in the
// data parser. During the dispatcher's open it makes 1 to 3 simple output
// pins of program 1 (stream ids 0xC0, 0xC1, 0xE0) with their registry
// records; in playback its loop cuts every received run into delivery
// records by a script and hands them to the dispatcher, leaving the tail
// that makes no whole record pending; the end of input delivers the rest.
//
// The script: record k of a pass (counted from the pass's first byte) has
// ScriptSize(k) bytes (1 to 65,539: records cross buffers and leave tails
// pending), goes to pin k mod pins, and has a start time ScriptStart(its
// position) unless k mod 5 is 1. Start times follow the positions with a
// jump of 50 s half way through a 4 MiB source.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "filter/DataDispatcher.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "filter/ParseLoop.h"
#include "navigation/SRStreamVoid.h"
#include "parser/framework/ParserProcessorBase.h"
#include "parser/framework/StreamIdentifier.h"
#include "platform/DShow.h"
#include "platform/WideString.h"

namespace ScriptedAdapter {

inline constexpr int64_t kNone = DMX::DeliveryRecord::kNone;
inline constexpr int64_t kJumpAt = 2 * 1024 * 1024;
inline constexpr int64_t kJump = 500000000;  // 50 s
inline constexpr uint8_t kStreamIds[3] = {0xC0, 0xC1, 0xE0};

inline int32_t ScriptSize(uint64_t k) { return static_cast<int32_t>(1 + (k * 7919 + k * k * 13) % 65539); }
inline bool ScriptTimed(uint64_t k) { return k % 5 != 1; }
inline int64_t ScriptStart(int64_t position) { return position * 3 + (position >= kJumpAt ? kJump : 0); }

inline SPL::StreamIdentifier StreamId(int pin) {
    SPL::StreamIdentifier id;
    id.Set(1, kStreamIds[pin], 0, 0, 0);
    return id;
}

// What one pin must receive of a pass that starts at start: the file's
// bytes of its records from its first timed one on.
struct Expected {
    std::vector<uint8_t> bytes;
    std::vector<int64_t> positions;
    std::vector<int64_t> starts;  // kNone for an untimed record
};

inline std::vector<Expected> ExpectedFrom(const std::vector<uint8_t>& file, int64_t start, int pins) {
    std::vector<Expected> expected(static_cast<size_t>(pins));
    std::vector<bool> started(static_cast<size_t>(pins), false);
    int64_t position = start;
    for (uint64_t k = 0; position < static_cast<int64_t>(file.size()); ++k) {
        const int64_t size = std::min<int64_t>(ScriptSize(k), static_cast<int64_t>(file.size()) - position);
        const size_t pin = k % static_cast<uint64_t>(pins);
        if (ScriptTimed(k)) started[pin] = true;
        if (started[pin]) {
            Expected& e = expected[pin];
            e.bytes.insert(e.bytes.end(), file.begin() + position, file.begin() + position + size);
            e.positions.push_back(position);
            e.starts.push_back(ScriptTimed(k) ? ScriptStart(position) : kNone);
        }
        position += size;
    }
    return expected;
}

// A registry record of a stream of 25 frames a second.
class FramedRecord : public DMX::SRStreamVoid {
public:
    static constexpr uint32_t kFrameDuration = 400000;
    using DMX::SRStreamVoid::SRStreamVoid;
    uint32_t GetFrameDuration() const override { return kFrameDuration; }
};

class Factory;

class Loop : public DMX::ParseLoop, public SPL::ParserProcessorBase {
public:
    Loop(Factory* factory, DMX::DataDispatcher* dispatcher, std::vector<DMX::DemuxerPinOutput*> pins)
        : factory_(factory), dispatcher_(dispatcher), pins_(std::move(pins)) {}

    SPL::ParserProcessorBase& Processor() override { return *this; }

    bool Process(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity, bool) override {
        if (discontinuity) k_ = 0;
        processed_ = 0;
        while (size - processed_ >= ScriptSize(k_)) {
            const int32_t n = ScriptSize(k_);
            DeliverOne(static_cast<int64_t>(position) + processed_, data + processed_, n);
            processed_ += n;
        }
        return true;
    }
    bool ProcessEndOfInput(uint64_t position, const uint8_t* data, int32_t size, bool discontinuity,
                           bool) override {
        if (discontinuity) k_ = 0;
        processed_ = 0;
        while (processed_ < size) {
            const int32_t n = std::min(ScriptSize(k_), size - processed_);
            DeliverOne(static_cast<int64_t>(position) + processed_, data + processed_, n);
            processed_ += n;
        }
        return true;
    }
    void Reset() override {
        k_ = 0;
        processed_ = 0;
    }
    void Close() override {}
    int64_t GetProcessedSize() const override { return processed_; }
    int64_t GetSkipSize() const override { return 0; }
    int64_t GetConsumedEnd() const override { return 0; }

private:
    void DeliverOne(int64_t position, const uint8_t* data, int32_t size);

    Factory* const factory_;
    DMX::DataDispatcher* const dispatcher_;
    std::vector<DMX::DemuxerPinOutput*> pins_;
    uint64_t k_ = 0;
    int32_t processed_ = 0;
};

class Factory : public DMX::ParseLoopFactory {
public:
    // pins: 1 to 3; type: each pin's one media type.
    Factory(int pins, const CMediaType& type) : pins_(std::clamp(pins, 1, 3)), type_(type) {}

    DMX::ParseLoop* Create(const DMX::DetectedSource&, DMX::DataDispatcher* dispatcher) override {
        DMX::DemuxerFilter* filter = dispatcher->GetFilter();
        std::vector<DMX::DemuxerPinOutput*> pins;
        if (dispatcher->IsOpening()) {
            if (openBitRate_ != 0) filter->GetSRRoot()->Settings().bitRate = openBitRate_;
            for (int i = 0; i < pins_; ++i) {
                HRESULT hr = S_OK;
                auto* pin = new DMX::DemuxerPinOutputSimple(filter, filter->FilterLock(), &hr, WSTR("Out"), filter,
                                                            StreamId(i), 0);
                pin->AddMediaType(type_);
                filter->OnStreamAdded(pin, new FramedRecord(StreamId(i), 0));
                pins.push_back(pin);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& list : pointers_) list.clear();
        }
        return new Loop(this, dispatcher, std::move(pins));
    }

    // The data pointers delivered to each pin, in order, since the last open.
    std::vector<const uint8_t*> Pointers(size_t pin) {
        std::lock_guard<std::mutex> lock(mutex_);
        return pointers_[pin];
    }
    void Record(size_t pin, const uint8_t* data) {
        std::lock_guard<std::mutex> lock(mutex_);
        pointers_[pin].push_back(data);
    }
    int PinCount() const { return pins_; }
    // The source bit rate the open finds (as a detector's would), 0: none.
    void SetOpenBitRate(uint32_t bitRate) { openBitRate_ = bitRate; }

private:
    const int pins_;
    const CMediaType type_;
    uint32_t openBitRate_ = 0;
    std::mutex mutex_;
    std::vector<const uint8_t*> pointers_[3];
};

inline void Loop::DeliverOne(int64_t position, const uint8_t* data, int32_t size) {
    if (pins_.empty()) return;
    const size_t pin = k_ % pins_.size();
    DMX::DeliveryRecord record;
    record.position = position;
    record.data = data;
    record.size = size;
    record.timed = ScriptTimed(k_) ? 1 : 0;
    record.start = ScriptTimed(k_) ? ScriptStart(position) : kNone;
    factory_->Record(pin, data);
    dispatcher_->Deliver(pins_[pin], record, kNone);
    ++k_;
}

}  // namespace ScriptedAdapter
