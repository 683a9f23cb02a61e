// A host's index handed in through IIndexConfig, over a test host object
// that counts calls and references: what SetIndex reads (duration, last
// number, stream) and how it fails, the interpolation searches, the seek
// from the target record backed up to the random-access picture, reverse
// stepping one group at a time until nothing is before, and that every
// reference taken is released. The real-stream cases index the pictures of
// mpeg2_mp2_30s.ts as ffprobe reports them.

#include "navigation/index/NavIndexProcessor.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamH264.h"
#include "navigation/TimeLine.h"
#include "tests/navigation/RegistryTestSupport.h"
#include "tests/navigation/index/support/ProbeHostEntries.h"
#include "tests/navigation/index/support/TestHostIndex.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using DMX::NavIndex;
using DMX::NavIndexProcessor;
using DMX::NavIndexRecord;
using DMX::NavSeekPosition;
using TestSupport::HostEntry;
using TestSupport::ProbeHostEntries;
using TestSupport::TestHostIndex;

constexpr int64_t kNone = DMX::TimeLine::kNone;

// Entries k = 0..count-1: number k, time k * 400000, position k * 1000,
// types from the pattern (repeated).
std::vector<HostEntry> Regular(uint32_t count, const std::vector<std::string>& types = {"I"}) {
    std::vector<HostEntry> entries;
    for (uint32_t k = 0; k < count; ++k) {
        entries.push_back({int64_t{k} * 400000, k, int64_t{k} * 1000, types[k % types.size()]});
    }
    return entries;
}

struct Durations {
    std::vector<std::pair<int64_t, bool>> told;
    NavIndexProcessor::DurationSink Sink() {
        return [this](int64_t d, bool fromIndex) { told.emplace_back(d, fromIndex); };
    }
};

TEST(NavIndexTest, SetIndexReadsDurationLastNumberAndStream) {
    TestHostIndex host(Regular(100));
    NavIndex index;
    ASSERT_TRUE(index.SetIndex(&host));
    EXPECT_EQ(index.GetDuration(), 39600000);
    EXPECT_EQ(index.GetLastFrameNumber(), 99u);
    EXPECT_EQ(index.GetEntryCount(), 100u);
    EXPECT_TRUE(index.GetStreamId().pidMode);
    EXPECT_EQ(index.GetStreamId().pid, 0x100u);
    EXPECT_EQ(index.GetStreamId().program, 1u);
    EXPECT_EQ(index.GetStreamId().streamId, 0xE0);
    EXPECT_EQ(host.references, 2);
    // The first guess for 10,000,000 is index 24 (98 * 1e7 / 3.96e7); the
    // target does not exceed the next record's time, so record 24 answers.
    EXPECT_EQ(index.FindByTime(10000000).index, 24u);
    // The same on numbers: 57 does not exceed the next record's number.
    EXPECT_EQ(index.FindByNumber(57).index, 56u);
    EXPECT_EQ(index.FindByNumber(57).number, 56u);

    // The greatest number among the last ten entries gives the duration.
    std::vector<HostEntry> entries = Regular(20);
    entries[14].number = 30;
    entries[14].time = 77;
    entries[5].number = 40;  // not among the last ten
    TestHostIndex shuffled(entries);
    ASSERT_TRUE(index.SetIndex(&shuffled));
    EXPECT_EQ(host.references, 1);
    EXPECT_EQ(index.GetDuration(), 77);
    EXPECT_EQ(index.GetLastFrameNumber(), 30u);

    // Without a PID, program or stream_id the identifier keeps zeros.
    TestHostIndex bare(Regular(3));
    bare.pid = -1;
    bare.program = -1;
    bare.streamId = -1;
    ASSERT_TRUE(index.SetIndex(&bare));
    EXPECT_FALSE(index.GetStreamId().pidMode);
    EXPECT_EQ(index.GetStreamId().program, 0u);
    EXPECT_EQ(index.GetStreamId().streamId, 0);
    EXPECT_EQ(bare.calls["GetPID"], 0);
    ASSERT_TRUE(index.SetIndex(nullptr));
    EXPECT_EQ(bare.references, 1);
    EXPECT_EQ(shuffled.entryReferences, 0);
}

TEST(NavIndexTest, RecordsFromEntryObjects) {
    TestHostIndex host({{int64_t{5} << 32 | 7, 3, int64_t{1} << 33, "idr"},
                        {1, 1, 2, "IDR"},
                        {1, 2, 2, "X"},
                        {1, 3, 2, "null"},
                        {1, 4, 2, "p"},
                        {1, 5, 2, "b"},
                        {1, 6, 2, "i"}});
    NavIndex index;
    ASSERT_TRUE(index.SetIndex(&host));
    const uint32_t types[] = {5, 5, 0, 0, 2, 3, 1};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(index.GetEntry(i).pictureType, types[i]) << i;
    }
    const NavIndexRecord first = index.GetEntry(0);
    EXPECT_EQ(first.time, int64_t{5} << 32 | 7);
    EXPECT_EQ(first.position, int64_t{1} << 33);
    EXPECT_EQ(first.number, 3u);
    EXPECT_FALSE(index.GetEntry(7).Exists());
    // A failing entry call makes the record absent.
    for (const char* call : {"time", "number", "position", "type", "GetEntry"}) {
        host.failCall = call;
        host.failEntry = 4;
        EXPECT_FALSE(index.GetEntry(4).Exists()) << call;
        EXPECT_TRUE(index.GetEntry(5).Exists()) << call;
    }
    // Copies hold their own reference.
    {
        const NavIndexRecord copy = first;
        NavIndexRecord assigned;
        assigned = copy;
        EXPECT_EQ(host.entryReferences, 3);
    }
    EXPECT_EQ(host.entryReferences, 1);
    // Without an object every record is absent, whatever the count says.
    index.Release();
    EXPECT_EQ(index.GetEntryCount(), 7u);
    EXPECT_FALSE(index.GetEntry(0).Exists());
}

TEST(NavIndexTest, SearchesStayWithinTheEntries) {
    struct Case {
        const char* name;
        int64_t count;  // entries the host reports
        uint32_t lastNumber;
        int64_t t;
        bool exists;
        uint32_t index;
    };
    const Case cases[] = {
        {"negative target: the first", 100, 99, -400000, true, 0},
        {"past the duration: near the end", 100, 99, int64_t{1} << 60, true, 98},
        {"exact time answered by the record before", 100, 99, 400000 * 50, true, 49},
        {"numbers far past the count", 10, 4000000000u, 400000 * 5, true, 5},
        {"one entry", 1, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HostEntry> entries = Regular(static_cast<uint32_t>(c.count));
        entries.back().number = c.lastNumber;
        TestHostIndex host(entries);
        NavIndex index;
        ASSERT_TRUE(index.SetIndex(&host));
        host.calls.clear();
        const NavIndexRecord r = index.FindByTime(c.t);
        EXPECT_EQ(r.Exists(), c.exists);
        if (c.exists) {
            EXPECT_EQ(r.index, c.index);
        }
        EXPECT_LE(host.calls["GetEntry"], 2 * (c.count + 1));
        index.FindByNumber(c.lastNumber);
        index.FindByNumber(UINT64_MAX);
    }
}

TEST(NavIndexTest, RecordListSearches) {
    TestHostIndex host({{0, 2, 0, "I"},
                        {-2, 0, 1, "B"},
                        {-1, 1, 2, "B"},
                        {3, 5, 3, "P"},
                        {1, 3, 4, "B"},
                        {2, 4, 5, "B"},
                        {6, 8, 6, "I"},
                        {4, 6, 7, "B"},
                        {5, 7, 8, "B"},
                        // A gap of numbers: the walk follows the list's numbers.
                        {100, 1000000, 9, "P"}});
    TestHostIndex groups(Regular(40, {"I", "B", "B", "P", "B", "B"}));
    NavIndex index;
    ASSERT_TRUE(index.SetIndex(&host));
    NavIndexProcessor::RecordList list;
    for (uint32_t i = 0; i < 10; ++i) {
        list.push_back(index.GetEntry(i));
    }
    struct Case {
        int64_t target;
        uint32_t byTime;    // entry index
        uint32_t byNumber;  // entry index
        uint32_t firstKept;  // after dropping before the random-access picture (by time)
    };
    // Before the smallest: the smallest (not the largest). The leading B
    // pictures 6 and 7 go back to the I of number 2; below the gap's P no
    // number is present, so nothing is dropped.
    const Case cases[] = {
        {-2, 1, 1, 0}, {-5, 1, 1, 0}, {0, 0, 1, 0}, {3, 3, 4, 0},   {5, 8, 3, 0},
        {6, 6, 7, 6},  {7, 6, 8, 6},  {99, 6, 6, 6}, {100, 9, 6, 0}, {2000000, 9, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const NavIndexRecord* byTime = NavIndexProcessor::FindRecordByTime(list, c.target);
        const NavIndexRecord* byNumber = NavIndexProcessor::FindRecordByNumber(list, c.target);
        ASSERT_NE(byTime, nullptr);
        ASSERT_NE(byNumber, nullptr);
        EXPECT_EQ(byTime->index, c.byTime);
        EXPECT_EQ(byNumber->index, c.byNumber);
        NavIndexProcessor::RecordList kept = list;
        NavIndexProcessor::DropBeforeRandomAccess(kept, &kept[byTime->index], DMX::NavIndexPicture_I);
        EXPECT_EQ(kept.front().index, c.firstKept);
    }
    EXPECT_EQ(NavIndexProcessor::FindRecordByTime({}, 0), nullptr);

    // Collected around a record: back to the second random-access picture,
    // forward to the third I.
    NavIndexProcessor::RecordList around;
    ASSERT_TRUE(index.SetIndex(&groups));
    NavIndexProcessor::CollectAround(index, index.GetEntry(20), around, DMX::NavIndexPicture_I);
    EXPECT_EQ(around.front().index, 12u);
    EXPECT_EQ(around.back().index, 36u);
    around.clear();
    NavIndexProcessor::CollectAround(index, index.GetEntry(18), around, DMX::NavIndexPicture_I);
    EXPECT_EQ(around.front().index, 12u);
    EXPECT_EQ(around.back().index, 30u);
}

class OutsideIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::make_unique<DMX::SRRoot>(&owner_);
        root_->AddStream(new DMX::SRStreamVES(RegistryTest::PidId(1, 0x100), 0, 400000,
                                              RegistryTest::VesDetector(0xFFFF)));
        processor_ = std::make_unique<NavIndexProcessor>(root_.get(), nullptr, &lock_, durations_.Sink());
    }

    HRESULT SeekTo(int64_t t) {
        NavSeekPosition start;
        start.time = t;
        return processor_->Seek(start, NavSeekPosition(), [this](const NavSeekPosition& target) {
            scans_.push_back(target);
            return S_OK;
        });
    }

    RegistryTest::TestOwner owner_;
    CCritSec lock_;
    std::unique_ptr<DMX::SRRoot> root_;
    Durations durations_;
    std::unique_ptr<NavIndexProcessor> processor_;
    std::vector<NavSeekPosition> scans_;
};

TEST_F(OutsideIndexTest, SetIndexTellsTheDurationAndFailsCleanly) {
    EXPECT_EQ(processor_->HasNoIndex(), 1);
    TestHostIndex host(Regular(100));
    ASSERT_EQ(processor_->SetIndex(&host), S_OK);
    EXPECT_EQ(processor_->HasNoIndex(), 0);
    ASSERT_EQ(processor_->SetIndex(nullptr), S_OK);
    EXPECT_EQ(host.references, 1);
    EXPECT_EQ(processor_->HasNoIndex(), 1);
    processor_->SetIndexed(true);
    EXPECT_EQ(processor_->HasNoIndex(), 0);
    processor_->SetIndexed(false);
    const std::vector<std::pair<int64_t, bool>> told = {
        {39600000, true}, {kNone, false}, {kNone, true}, {kNone, false}};
    EXPECT_EQ(durations_.told, told);

    // A failing identifier call drops the object: no index, unknown duration.
    for (const char* call : {"HasPID", "GetPID", "HasProgram", "GetProgram", "HasStreamId", "GetStreamId"}) {
        SCOPED_TRACE(call);
        durations_.told.clear();
        host.failCall = call;
        EXPECT_EQ(processor_->SetIndex(&host), E_FAIL);
        EXPECT_EQ(host.references, 1);
        EXPECT_EQ(processor_->HasNoIndex(), 1);
        EXPECT_EQ(durations_.told, (std::vector<std::pair<int64_t, bool>>{{kNone, false}}));
        EXPECT_EQ(processor_->StepBack(), S_FALSE);
    }
}

TEST_F(OutsideIndexTest, IIndexConfigThroughTheOuterObject) {
    class Outer : public CUnknown {
    public:
        Outer() : CUnknown("Outer", nullptr) {}
    };
    auto* outer = new Outer;
    outer->NonDelegatingAddRef();
    {
        NavIndexProcessor inner(root_.get(), outer->GetOwner());
        IIndexConfig* config = nullptr;
        ASSERT_EQ(inner.NonDelegatingQueryInterface(IID_IIndexConfig, reinterpret_cast<void**>(&config)), S_OK);
        EXPECT_EQ(config->HasNoIndex(), 1);
        config->Release();
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(inner.NonDelegatingQueryInterface(IID_IUnknown, &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
    }
    outer->NonDelegatingRelease();
}

TEST_F(OutsideIndexTest, SeeksStartFromTheRandomAccessPictureOfARealStream) {
    TestHostIndex host(ProbeHostEntries("mpeg2_mp2_30s.ts.probe.csv"));
    ASSERT_EQ(host.entries.size(), 750u);
    ASSERT_EQ(processor_->SetIndex(&host), S_OK);
    const std::vector<HostEntry>& e = host.entries;
    for (const int64_t t : {int64_t{0}, int64_t{400000}, int64_t{10'000'000}, int64_t{123'456'789},
                            int64_t{150'000'000}, int64_t{299'000'000}, int64_t{-5}, kNone}) {
        SCOPED_TRACE(t);
        scans_.clear();
        ASSERT_EQ(SeekTo(t), S_OK);
        // The oracle: the picture shown at t, and the I picture at or before
        // it in display order.
        const int64_t last = std::max_element(e.begin(), e.end(), [](const auto& a, const auto& b) {
                                 return a.time < b.time;
                             })->time;
        const int64_t clamped = std::clamp<int64_t>(t, 0, last);
        size_t p = 0;
        for (size_t k = 0; k < e.size(); ++k) {
            if (e[k].time <= clamped && e[k].time >= e[p].time) {
                p = k;
            }
        }
        size_t rap = 0;
        for (size_t k = 0; k < e.size(); ++k) {
            if (e[k].type == "I" && e[k].number <= e[p].number && e[k].number >= e[rap].number) {
                rap = k;
            }
        }
        ASSERT_EQ(scans_.size(), 1u);
        EXPECT_EQ(scans_[0].unit, static_cast<uint32_t>(DMX::NavTimeUnit_Byte));
        EXPECT_EQ(scans_[0].bytePosition, e[p].position);
        EXPECT_EQ(processor_->CurrentEntry(), rap);
        EXPECT_EQ(processor_->SteppingTime(), 0);
    }
    EXPECT_EQ(host.entryReferences, 0);
    ASSERT_EQ(processor_->SetIndex(nullptr), S_OK);
    EXPECT_EQ(host.references, 1);
}

TEST_F(OutsideIndexTest, ReverseStepsBackAGroupAtATimeAndEnds) {
    TestHostIndex host(ProbeHostEntries("mpeg2_mp2_30s.ts.probe.csv"));
    ASSERT_EQ(processor_->SetIndex(&host), S_OK);
    ASSERT_EQ(SeekTo(200'000'000), S_OK);
    const std::vector<HostEntry>& e = host.entries;
    DMX::SRSeekResult& result = root_->FindStream(RegistryTest::PidId(1, 0x100))->seekResult;
    int steps = 0;
    int64_t stepping = 0;
    uint32_t current = processor_->CurrentEntry();
    HRESULT hr = S_OK;
    while ((hr = processor_->StepBack()) == S_OK) {
        ++steps;
        const uint32_t first = processor_->CurrentEntry();
        ASSERT_LT(first, current);
        ASSERT_EQ(e[first].type, "I");
        for (uint32_t k = first + 1; k < current; ++k) {
            ASSERT_NE(e[k].type, "I");
        }
        EXPECT_EQ(result.startPosition, e[first].position);
        EXPECT_EQ(result.groupStartPosition, e[first].position);
        EXPECT_EQ(result.endPosition, e[first + 1].position);
        ASSERT_EQ(result.seekPositions.size(), 1u);
        EXPECT_EQ(result.seekPositions.front().position, e[first].position);
        EXPECT_EQ(result.seekPositions.front().time, stepping);
        // The group's span from its earliest picture.
        int64_t earliest = e[first].time;
        int64_t latest = e[first].time;
        for (uint32_t k = first; k < current; ++k) {
            earliest = std::min(earliest, e[k].time);
            latest = std::max(latest, e[k].time);
        }
        stepping += latest - earliest;
        EXPECT_EQ(processor_->SteppingTime(), stepping);
        current = first;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(processor_->CurrentEntry(), 0u);
    // At the first entry nothing changes.
    EXPECT_EQ(processor_->StepBack(), S_FALSE);
    EXPECT_EQ(processor_->SteppingTime(), stepping);
    EXPECT_GT(steps, 10);
    EXPECT_EQ(host.entryReferences, 0);
    processor_.reset();
    EXPECT_EQ(host.references, 1);
}

TEST_F(OutsideIndexTest, H264SeeksBackToIdrAndStepsBackToI) {
    root_->AddStream(new DMX::SRStreamH264(RegistryTest::PidId(1, 0x200), 0, RegistryTest::TestH264Descriptor(false)));
    TestHostIndex host(Regular(36, {"IDR", "B", "B", "P", "B", "B", "I", "B", "B", "P", "B", "B", "I", "B", "B", "P",
                                    "B", "B"}));
    host.pid = 0x200;
    ASSERT_EQ(processor_->SetIndex(&host), S_OK);
    // Entry 28 (a P after the I at 24): the IDR at 18 opens the list.
    ASSERT_EQ(SeekTo(28 * 400000), S_OK);
    EXPECT_EQ(scans_.back().bytePosition, 28000);
    EXPECT_EQ(processor_->CurrentEntry(), 18u);
    // Reverse steps go to each I (or IDR: the type text of an IDR is not I).
    ASSERT_EQ(SeekTo(34 * 400000), S_OK);
    EXPECT_EQ(processor_->CurrentEntry(), 18u);
    ASSERT_EQ(processor_->StepBack(), S_OK);
    EXPECT_EQ(processor_->CurrentEntry(), 12u);
    ASSERT_EQ(processor_->StepBack(), S_OK);
    EXPECT_EQ(processor_->CurrentEntry(), 6u);
    ASSERT_EQ(processor_->StepBack(), S_OK);
    EXPECT_EQ(processor_->CurrentEntry(), 0u);
    EXPECT_EQ(processor_->StepBack(), S_FALSE);
    processor_.reset();
    EXPECT_EQ(host.references, 1);
    EXPECT_EQ(host.entryReferences, 0);
}

TEST_F(OutsideIndexTest, AStreamTheSourceDoesNotHaveFailsEverySeek) {
    TestHostIndex host(Regular(30, {"I", "P"}));
    host.pid = 0x555;
    ASSERT_EQ(processor_->SetIndex(&host), S_OK);
    EXPECT_EQ(SeekTo(0), E_FAIL);
    EXPECT_EQ(SeekTo(4'000'000), E_FAIL);
    EXPECT_EQ(processor_->StepBack(), E_FAIL);
    EXPECT_TRUE(scans_.empty());
    processor_.reset();
    EXPECT_EQ(host.references, 1);
}

}  // namespace
