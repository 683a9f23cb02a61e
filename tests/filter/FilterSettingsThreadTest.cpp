// The settings' locks under contention: paths committed while other
// threads copy the record, the registry's flags committed while navigation
// reads them, callbacks installed while navigation calls them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "config/DemuxerSettingIds.h"
#include "config/ScopedVariant.h"
#include "tests/filter/FilterTestSupport.h"

namespace FilterTest {
namespace {

using ModuleConfig::ScopedVariant;
namespace Id = DMX::ParamId;

// Enough repetitions for the threads to overlap, while keeping each test short.
constexpr int kRounds = 300;

// The frame number is simply the time cut to 32 bits, so time 5 gives frame 5.
uint32_t WINAPI FrameOf(int64_t time, void*) { return static_cast<uint32_t>(time); }
// Reports success without writing the record; the test looks only at the result code.
bool WINAPI Fill(uint32_t, void*, void*) { return true; }

class FilterSettingsThreadTest : public FilterFixture {
protected:
    void SetUp() override {
        filter_ = Create(DMX::CLSID_MpegDemultiplexer);
        ASSERT_NE(filter_, nullptr);
        impl_ = Impl(filter_);
    }
    // The release comes before the base class compares the count of live objects. The null check
    // matters because TearDown also runs when SetUp failed to create the filter.
    void TearDown() override {
        if (filter_ != nullptr) filter_->Release();
        FilterFixture::TearDown();
    }

    IBaseFilter* filter_ = nullptr;
    // Borrowed from filter_ without a reference of its own, so it must not be used after the
    // release in TearDown.
    DMX::DemuxerFilter* impl_ = nullptr;
};

TEST_F(FilterSettingsThreadTest, PathsCommittedWhileCopied) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        size_t seen = 0;
        while (!done.load()) {
            // A fresh copy in each pass, so that memory of the copied strings is taken and freed
            // all the time while the other thread replaces the originals.
            DMX::EConfig copy(false);
            impl_->CopyConfig(&copy);
            const std::wstring load = Text(copy.indexToLoad);
            const std::wstring save = Text(copy.indexToSave);
            // Empty is right until the first path is committed. After that, a string without the
            // prefix would mean that the copy caught a path while it was being replaced.
            EXPECT_TRUE(load.empty() || load.rfind(L"Z:\\index-", 0) == 0) << load.size();
            seen += load.size() + save.size();
        }
        EXPECT_GE(seen, 0u);
    });
    for (int i = 0; i < kRounds; ++i) {
        // The length changes from round to round: round 39 adds 39 letters and round 40 none, so a
        // path is rarely replaced by one of equal size.
        const std::string text = "Z:\\index-" + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x');
        ScopedVariant path;
        (*path).vt = VT_BSTR;
        (*path).bstrVal = SysAllocString(Wide(std::wstring(text.begin(), text.end())).c_str());
        // The result is not checked: with no source connected it is an error, yet the value stays
        // pending and the commit below applies it.
        impl_->SetValue(i % 2 == 0 ? &Id::IndexToLoad : &Id::IndexToSave, path.get());
        EXPECT_EQ(impl_->CommitChanges(nullptr), S_OK);
        // Every seventh round also replaces both paths through the direct setter, a second way
        // into the same fields.
        if (i % 7 == 0) impl_->SetIndexNames(Wide(std::wstring(text.begin(), text.end())).c_str());
    }
    // Must be set before the join, as the reader loops until it sees it.
    done = true;
    reader.join();
}

TEST_F(FilterSettingsThreadTest, RegistryFlagsCommittedWhileNavigationReadsThem) {
    IModuleConfig* config = nullptr;
    ASSERT_EQ(filter_->QueryInterface(IID_IModuleConfig, reinterpret_cast<void**>(&config)), S_OK);
    std::atomic<bool> done{false};
    std::thread navigation([&] {
        while (!done.load()) {
            // Navigation reads the flags with its own lock held, which is what a commit has to
            // respect when it changes them.
            CAutoLock lock(impl_->Navigation());
            const DMX::SRRootSettings& settings = impl_->GetSRRoot()->Settings();
            // Each flag is 0 or 1, so a larger sum would mean a value that was never committed.
            EXPECT_LE(settings.h264SliceTest + settings.alwaysPTSNavigation, 2);
            // Changes the record while the navigation lock is held. A commit that took the two
            // locks in the opposite order could hang the test here.
            impl_->SetStreamType(3);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ScopedVariant on;
        (*on).vt = VT_BOOL;
        (*on).boolVal = i % 2 == 0 ? VARIANT_TRUE : VARIANT_FALSE;
        config->SetValue(&Id::DisableIDRSearch, on.get());
        config->SetValue(&Id::AlwaysPTSNavigation, on.get());
        EXPECT_EQ(config->CommitChanges(nullptr), S_OK);
        ScopedVariant streamType;
        // Reads the value that the other thread is setting at the same moment.
        config->GetValue(&Id::StreamType, streamType.get());
    }
    done = true;
    navigation.join();
    config->Release();
}

TEST_F(FilterSettingsThreadTest, CallbacksInstalledWhileNavigationCallsThem) {
    IMPEGSplitterSeeking* seeking = nullptr;
    ASSERT_EQ(filter_->QueryInterface(IID_IMPEGSplitterSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
    DMX::NavOutsideSeeking* outside = impl_->GetSRRoot()->OutsideSeeking();
    std::atomic<bool> done{false};
    std::thread navigation([&] {
        uint8_t record[DMX::kOutsidePositionRecordSize];
        while (!done.load()) {
            // A lookup needs both callbacks, so either result is right depending on the moment;
            // what matters is that no call goes through a pointer just removed.
            const HRESULT hr = outside->LookupPosition(5, record);
            EXPECT_TRUE(hr == S_OK || hr == E_FAIL);
            outside->HasPositionCallbacks();
            outside->GetExternalDuration();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        // The periods of two and three give all combinations: rounds 2 and 4 install both
        // callbacks, round 3 neither, and rounds 0 and 1 just one of them.
        seeking->SetTimeToFrameCallback(i % 2 == 0 ? &FrameOf : nullptr, nullptr);
        seeking->SetFrameToPositionCallback(i % 3 == 0 ? nullptr : &Fill, nullptr);
    }
    done = true;
    navigation.join();
    seeking->Release();
}

}  // namespace
}  // namespace FilterTest
