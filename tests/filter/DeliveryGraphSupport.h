#pragma once
// The data road from the file source to recording sinks: a scripted adapter
// cuts the received bytes into records for three output pins, whose samples
// must carry exactly the file's bytes of their records, in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/PinTestFilter.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"

namespace DeliveryGraph {

inline constexpr int64_t kNone = DMX::DeliveryRecord::kNone;
inline constexpr int64_t kJumpAt = 2 * 1024 * 1024;
inline constexpr int64_t kJump = 500000000;  // 50 s

// The script: record k of a pass has this size (1 to 65,539: records cross
// buffers and leave tails pending), goes to pin k mod pins, and has a start
// time unless k mod 5 is 1.
inline int32_t ScriptSize(uint64_t k) { return static_cast<int32_t>(1 + (k * 7919 + k * k * 13) % 65539); }
inline bool ScriptTimed(uint64_t k) { return k % 5 != 1; }
// Start times follow the positions, with a jump half way.
inline int64_t ScriptStart(int64_t position) { return position * 3 + (position >= kJumpAt ? kJump : 0); }

struct Expected {
    std::vector<uint8_t> bytes;
    std::vector<int64_t> positions;
    std::vector<int64_t> starts;  // kNone for an untimed record
};

// What each pin must receive when a pass starts at start.
inline std::vector<Expected> ExpectedFrom(const std::vector<uint8_t>& file, int64_t start, int pins) {
    std::vector<Expected> expected(static_cast<size_t>(pins));
    std::vector<bool> started(static_cast<size_t>(pins), false);
    int64_t position = start;
    for (uint64_t k = 0; position < static_cast<int64_t>(file.size()); ++k) {
        const int64_t size = std::min<int64_t>(ScriptSize(k), static_cast<int64_t>(file.size()) - position);
        const size_t pin = k % static_cast<uint64_t>(pins);
        if (ScriptTimed(k)) {
            started[pin] = true;
        }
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

// The adapter under test's control: whole records by the script, the rest
// left pending; the end of input delivers what is left.
class ScriptedAdapter : public DMX::ParseStage {
public:
    ScriptedAdapter(DMX::DataDispatcher* dispatcher, std::vector<DMX::DemuxerPinOutput*> pins)
        : dispatcher_(dispatcher), pins_(std::move(pins)) {}

    HRESULT Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) override {
        if (discontinuity) {
            k_ = 0;
        }
        int64_t done = 0;
        while (*count - done >= ScriptSize(k_)) {
            const int32_t size = ScriptSize(k_);
            DeliverOne(position + done, data + done, size);
            done += size;
        }
        *count = done;
        return S_OK;
    }
    HRESULT EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) override {
        if (discontinuity) {
            k_ = 0;
        }
        int64_t done = 0;
        while (done < count) {
            const int32_t size = static_cast<int32_t>(std::min<int64_t>(ScriptSize(k_), count - done));
            DeliverOne(position + done, data + done, size);
            done += size;
        }
        return S_OK;
    }

    // The data pointers delivered to each pin, in order.
    std::vector<const uint8_t*> Pointers(size_t pin) {
        std::lock_guard<std::mutex> lock(mutex_);
        return pointers_[pin];
    }

private:
    void DeliverOne(int64_t position, BYTE* data, int32_t size) {
        const size_t pin = k_ % pins_.size();
        DMX::DeliveryRecord record;
        record.position = position;
        record.data = data;
        record.size = size;
        record.timed = ScriptTimed(k_) ? 1 : 0;
        record.start = ScriptTimed(k_) ? ScriptStart(position) : kNone;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pointers_[pin].push_back(data);
        }
        dispatcher_->Deliver(pins_[pin], record, kNone);
        ++k_;
    }

    DMX::DataDispatcher* const dispatcher_;
    std::vector<DMX::DemuxerPinOutput*> pins_;
    uint64_t k_ = 0;
    std::mutex mutex_;
    std::vector<const uint8_t*> pointers_[3];
};

class DeliveryGraphTest : public FilterTest::FilterFixture {
protected:
    static constexpr int kPins = 3;

    void Build(bool usePts = false) {
        // mpeg2.m2v repeated to 4 MiB: through a 1 MiB block the run wraps four times.
        const std::vector<uint8_t> clip = TestData::ReadFile("mpeg2.m2v");
        ASSERT_FALSE(clip.empty());
        while (file_.size() < 4 * 1024 * 1024) {
            file_.insert(file_.end(), clip.begin(), clip.end());
        }
        file_.resize(4 * 1024 * 1024);
        temp_ = std::make_unique<TestFiles::TempFile>("delivery.m2v", file_);
        graph_ = new Host::FilterGraph;
        graph_->AddRef();
        source_ = new Host::FileSourceFilter;
        source_->AddRef();
        ASSERT_EQ(source_->Load(temp_->WidePath(), nullptr), S_OK);
        demuxer_ = Create(DMX::CLSID_MpegDemultiplexer);
        ASSERT_NE(demuxer_, nullptr);
        impl_ = Impl(demuxer_);
        SetSetting(DMX::ParamId::InitDataLength, 0x100000);
        if (usePts) {
            SetSetting(DMX::ParamId::UsePTSAsMediaTime, 1);
        }
        sink_ = new Host::RecordingSinkFilter(kPins);
        sink_->AddRef();
        ASSERT_EQ(graph_->AddFilter(source_, WSTR("Source")), S_OK);
        ASSERT_EQ(graph_->AddFilter(demuxer_, WSTR("Demultiplexer")), S_OK);
        ASSERT_EQ(graph_->AddFilter(sink_, WSTR("Sink")), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(source_->GetPin(0), impl_->InputPin(), nullptr), S_OK);
        const uint8_t ids[kPins] = {0xC0, 0xC1, 0xE0};
        for (int i = 0; i < kPins; ++i) {
            SPL::StreamIdentifier id;
            id.Set(1, ids[i], 0, 0, 0);
            HRESULT hr = S_OK;
            auto* pin = new DMX::DemuxerPinOutputSimple(impl_, impl_->FilterLock(), &hr, WSTR("Out"), impl_, id, 0);
            pin->AddMediaType(DMX::test::VideoType());
            impl_->OutputPins()->Add(pin);
            pins_.push_back(pin);
            ASSERT_EQ(graph_->ConnectDirect(pin, sink_->GetPin(i), nullptr), S_OK);
        }
        adapter_ = std::make_unique<ScriptedAdapter>(impl_->Dispatcher(), pins_);
        impl_->SetParseStage(adapter_.get());
    }
    void SetSetting(const GUID& id, uint32_t value) {
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_UI4;
        variant.ulVal = value;
        if (IsEqualGUID(id, DMX::ParamId::UsePTSAsMediaTime)) {
            variant.vt = VT_BOOL;
            variant.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        }
        FilterTest::CommitSetting(demuxer_, id, variant);
    }
    void TearDown() override {
        if (graph_ != nullptr) {
            graph_->Stop();
            graph_->Release();
        }
        if (impl_ != nullptr) {
            impl_->SetParseStage(nullptr);
        }
        if (sink_ != nullptr) {
            sink_->Release();
        }
        if (demuxer_ != nullptr) {
            demuxer_->Release();
        }
        if (source_ != nullptr) {
            source_->Release();
        }
        temp_.reset();
        FilterFixture::TearDown();
    }
    // Every pin has its expected bytes in place, with their positions and times.
    void ExpectPass(int64_t start, bool usePts, bool sinceFlush) {
        const std::vector<Expected> expected = ExpectedFrom(file_, start, kPins);
        for (int i = 0; i < kPins; ++i) {
            SCOPED_TRACE(testing::Message() << "pin " << i);
            const Host::PinRecord record = sink_->Record(i);
            const std::vector<BYTE> bytes = sinceFlush ? record.DataSinceLastFlush() : record.data;
            if (bytes.size() != expected[i].bytes.size()) {
                std::vector<int64_t> got;
                for (const Host::SampleRecord& sample : record.samples) {
                    got.push_back(sample.mediaStart);
                }
                size_t shift = got.size() - std::min(got.size(), expected[i].positions.size());
                for (size_t s = 0; s < expected[i].positions.size() && s + shift < got.size(); ++s) {
                    if (got[s + shift] != expected[i].positions[s]) {
                        ADD_FAILURE() << "first differing sample " << s << ": " << got[s + shift] << " expected "
                                      << expected[i].positions[s] << " (" << got.size() << " vs "
                                      << expected[i].positions.size() << ")";
                        break;
                    }
                }
            }
            ASSERT_EQ(bytes.size(), expected[i].bytes.size());
            EXPECT_EQ(TestData::Sha256Hex(bytes.data(), bytes.size()), TestData::Sha256Hex(expected[i].bytes));
            const size_t first = record.samples.size() - expected[i].positions.size();
            ASSERT_LE(expected[i].positions.size(), record.samples.size());
            const std::vector<const uint8_t*> pointers = adapter_->Pointers(static_cast<size_t>(i));
            const size_t firstPointer = pointers.size() - expected[i].positions.size();
            int64_t lastTime = 0;
            for (size_t s = 0; s < expected[i].positions.size(); ++s) {
                const Host::SampleRecord& sample = record.samples[first + s];
                const int64_t inputStart = expected[i].starts[s];
                ASSERT_EQ(sample.timeValid, inputStart != kNone) << s;
                if (usePts) {
                    ASSERT_EQ(sample.mediaTimeValid, inputStart != kNone) << s;
                    if (inputStart != kNone) {
                        EXPECT_EQ(sample.mediaStart, (inputStart * 9 + 500) / 1000) << s;
                    }
                } else {
                    ASSERT_TRUE(sample.mediaTimeValid) << s;
                    EXPECT_EQ(sample.mediaStart, expected[i].positions[s]) << s;
                }
                // Zero copy: the sample is the record's bytes where they were received.
                EXPECT_EQ(sample.address, pointers[firstPointer + s]) << s;
                EXPECT_NE(impl_->InputPin()->SequentialAllocator()->SampleAt(sample.address), nullptr) << s;
                if (sample.timeValid) {
                    // Continuous across the jump: never more than the pass's own span.
                    EXPECT_GE(sample.start, lastTime - 15000000) << s;
                    EXPECT_LT(sample.start, static_cast<int64_t>(file_.size()) * 3 + 15000000) << s;
                    lastTime = sample.start;
                }
            }
            EXPECT_TRUE(record.samples[first].discontinuity);
        }
    }

    std::vector<uint8_t> file_;
    std::unique_ptr<TestFiles::TempFile> temp_;
    Host::FilterGraph* graph_ = nullptr;
    Host::FileSourceFilter* source_ = nullptr;
    IBaseFilter* demuxer_ = nullptr;
    DMX::DemuxerFilter* impl_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
    std::vector<DMX::DemuxerPinOutput*> pins_;
    std::unique_ptr<ScriptedAdapter> adapter_;
};

}  // namespace DeliveryGraph
