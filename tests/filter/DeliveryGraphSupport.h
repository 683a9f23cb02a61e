/*
 * Plays a 4 MiB video stream from a file source through the demuxer into a recording sink, and
 * checks the recordings against the same bytes kept in memory. A test calls Build, may then change
 * stream, rate or sink state, runs the graph, and hands ExpectPass the byte position where the
 * pass began. ExpectPass works out the expected records afresh from file_ and lines them up with
 * the last samples of each pin, so leftovers of an earlier pass do not disturb it. TearDown stops
 * the graph before it gives up the filters.
 */
#pragma once
// The data road from the file source to recording sinks: the scripted test
// adapter, installed as the bare MPEG-2 video loop of the data parser, makes
// three output pins when the connection opens the dispatcher and cuts the
// received bytes into records for them; their samples must carry exactly
// the file's bytes of their records, in place.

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
#include "config/SettingEnums.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "platform/host/FileSourceFilter.h"
#include "platform/host/FilterGraph.h"
#include "platform/host/RecordingSinkFilter.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/PinTestFilter.h"
#include "tests/filter/support/ScriptedAdapter.h"
#include "tests/platform/host/TempFile.h"
#include "tests/support/TestData.h"

namespace DeliveryGraph {

using ScriptedAdapter::Expected;
using ScriptedAdapter::ExpectedFrom;
using ScriptedAdapter::kNone;

class DeliveryGraphTest : public FilterTest::FilterFixture {
protected:
    static constexpr int kPins = 3;

    // Connecting the source opens the dispatcher and makes the output pins, so settings and
    // factory must be in place before it, and the sink's pins can be connected only after it. A
    // failing ASSERT returns from Build alone and leaves the later members null.
    void Build(bool usePts = false, uint32_t initDataLength = 0x100000, uint32_t openBitRate = 0) {
        // mpeg2.m2v repeated to 4 MiB: through a 1 MiB block the run wraps four times.
        const std::vector<uint8_t> clip = TestData::ReadFile("mpeg2.m2v");
        // With an empty clip the loop below would never end.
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
        // Committed before the connection, because connecting sizes the input buffers.
        SetSetting(DMX::ParamId::InitDataLength, initDataLength);
        if (usePts) {
            SetSetting(DMX::ParamId::UsePTSAsMediaTime, 1);
        }
        sink_ = new Host::RecordingSinkFilter(kPins);
        sink_->AddRef();
        ASSERT_EQ(graph_->AddFilter(source_, WSTR("Source")), S_OK);
        ASSERT_EQ(graph_->AddFilter(demuxer_, WSTR("Demultiplexer")), S_OK);
        ASSERT_EQ(graph_->AddFilter(sink_, WSTR("Sink")), S_OK);
        factory_ = std::make_unique<ScriptedAdapter::Factory>(kPins, DMX::test::VideoType());
        factory_->SetOpenBitRate(openBitRate);
        // The parser gets a bare pointer; factory_ remains the owner and outlives TearDown.
        impl_->Dispatcher()->GetDataParser()->SetLoopFactory(ZM_COMMON::ST_MPEG2_VIDEO, factory_.get());
        ASSERT_EQ(graph_->ConnectDirect(source_->GetPin(0), impl_->InputPin(), nullptr), S_OK);
        ASSERT_EQ(impl_->OutputPins()->GetCount(), static_cast<uint32_t>(kPins));
        for (int i = 0; i < kPins; ++i) {
            DMX::DemuxerPinOutput* pin = impl_->OutputPins()->GetPin(i);
            ASSERT_NE(pin, nullptr);
            pins_.push_back(pin);
            ASSERT_EQ(graph_->ConnectDirect(pin, sink_->GetPin(i), nullptr), S_OK);
        }
    }
    void SetSetting(const GUID& id, uint32_t value) {
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_UI4;
        variant.ulVal = value;
        // This setting is a boolean: VARIANT_TRUE is -1, so the plain value 1 will not do, and
        // boolVal overwrites ulVal in the same union.
        if (IsEqualGUID(id, DMX::ParamId::UsePTSAsMediaTime)) {
            variant.vt = VT_BOOL;
            variant.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        }
        FilterTest::CommitSetting(demuxer_, id, variant);
    }
    // Each pointer is tested because a test may never call Build, or Build may have returned
    // early.
    void TearDown() override {
        if (graph_ != nullptr) {
            graph_->Stop();
            graph_->Release();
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
                // Lines both lists up at their ends: with 10 samples recorded and 7 expected,
                // shift is 3 and sample 3 is compared with expected 0. With too few samples it is
                // 0.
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
            // The subtraction would wrap if there were too few samples; the ASSERT_LE stops the
            // check before first is used.
            const size_t first = record.samples.size() - expected[i].positions.size();
            ASSERT_LE(expected[i].positions.size(), record.samples.size());
            const std::vector<const uint8_t*> pointers = factory_->Pointers(static_cast<size_t>(i));
            const size_t firstPointer = pointers.size() - expected[i].positions.size();
            int64_t lastTime = 0;
            for (size_t s = 0; s < expected[i].positions.size(); ++s) {
                const Host::SampleRecord& sample = record.samples[first + s];
                const int64_t inputStart = expected[i].starts[s];
                ASSERT_EQ(sample.timeValid, inputStart != kNone) << s;
                if (usePts) {
                    ASSERT_EQ(sample.mediaTimeValid, inputStart != kNone) << s;
                    if (inputStart != kNone) {
                        // Turns 100 ns units into 90 kHz ticks, rounded to the nearest: 10000000
                        // (one second) gives 90000, and 333333 gives 3000.
                        EXPECT_EQ(sample.mediaStart, (inputStart * 9 + 500) / 1000) << s;
                    }
                } else {
                    // File positions are expected on each sample, even on those without a start
                    // time.
                    ASSERT_TRUE(sample.mediaTimeValid) << s;
                    EXPECT_EQ(sample.mediaStart, expected[i].positions[s]) << s;
                }
                // Zero copy: the sample is the record's bytes where they were received.
                EXPECT_EQ(sample.address, pointers[firstPointer + s]) << s;
                EXPECT_NE(impl_->InputPin()->SequentialAllocator()->SampleAt(sample.address), nullptr) << s;
                if (sample.timeValid) {
                    // Continuous across the jump: never more than the pass's own span.
                    EXPECT_GE(sample.start, lastTime - 15000000) << s;
                    // For 4194304 bytes the limit is 12582912 + 15000000 = 27582912, about 2.8 s.
                    // The slack of 15000000 is 1.5 s, also allowed as a step back from the
                    // previous timed sample.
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
    // The object behind demuxer_, with no reference of its own, so it must not be used after
    // demuxer_ is released.
    DMX::DemuxerFilter* impl_ = nullptr;
    Host::RecordingSinkFilter* sink_ = nullptr;
    // Bare pointers in pin order, valid only while the input stays connected.
    std::vector<DMX::DemuxerPinOutput*> pins_;
    std::unique_ptr<ScriptedAdapter::Factory> factory_;
};

}  // namespace DeliveryGraph
