/*
 * Checks the samples that CMemAllocator hands out: times, lengths, flags, media type, the property
 * block of IMediaSample2, and the way back to the allocator. The fixture prepares an allocator
 * with a single buffer and already holds its only sample in sample_. Teardown releases that
 * sample, so a test that releases it has to store a newly fetched one there.
 */
#include <gtest/gtest.h>

#include "platform/DShow.h"
#include "tests/platform/dshow/LiveObjects.h"

namespace {

// An allocator with one sample over a buffer of 64 bytes.
class CMediaSampleTest : public LiveObjectsTest {
protected:
    // The order is fixed: properties before Commit, and Commit before GetBuffer. The request reads
    // as one buffer of 64 bytes, alignment 1, no prefix.
    void SetUp() override {
        HRESULT hr = S_OK;
        allocator_ = new CMemAllocator("test", nullptr, &hr);
        allocator_->AddRef();
        ALLOCATOR_PROPERTIES request{1, 64, 1, 0}, actual{};
        ASSERT_EQ(allocator_->SetProperties(&request, &actual), S_OK);
        ASSERT_EQ(allocator_->Commit(), S_OK);
        IMediaSample* sample = nullptr;
        ASSERT_EQ(allocator_->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        // Assigned only after GetBuffer succeeded, so teardown finds null if an earlier step
        // failed.
        sample_ = sample;
    }
    void TearDown() override {
        if (sample_ != nullptr) sample_->Release();
        // A committed allocator holds a reference to itself, so without Decommit the Release below
        // would not be the last one.
        allocator_->Decommit();
        allocator_->Release();
        LiveObjectsTest::TearDown();
    }

    CMemAllocator* allocator_ = nullptr;
    IMediaSample* sample_ = nullptr;
};

TEST_F(CMediaSampleTest, TimesReportWhatWasSet) {
    REFERENCE_TIME start = 1, stop = 2;
    EXPECT_EQ(sample_->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME s = 100;
    // With a start but no stop, GetTime reports the stop as start plus one, here 100 and 101, and
    // says so through its return code.
    EXPECT_EQ(sample_->SetTime(&s, nullptr), S_OK);
    EXPECT_EQ(sample_->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(stop, 101);
    REFERENCE_TIME e = 250;
    sample_->SetTime(&s, &e);
    EXPECT_EQ(sample_->GetTime(&start, &stop), S_OK);
    EXPECT_EQ(stop, 250);
    // A null start clears both times.
    sample_->SetTime(nullptr, nullptr);
    EXPECT_EQ(sample_->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);

    LONGLONG m0 = 0, m1 = 0;
    EXPECT_EQ(sample_->GetMediaTime(&m0, &m1), VFW_E_MEDIA_TIME_NOT_SET);
    // The span of 2 to the power of 40 does not fit in 32 bits, so a narrowed stop or length would
    // show up here.
    LONGLONG a = 5000, b = 5000 + (LONGLONG{1} << 40);
    EXPECT_EQ(sample_->SetMediaTime(&a, &b), S_OK);
    EXPECT_EQ(sample_->GetMediaTime(&m0, &m1), S_OK);
    EXPECT_EQ(m0, a);
    EXPECT_EQ(m1, b);
}

TEST_F(CMediaSampleTest, FlagsAndLengths) {
    EXPECT_EQ(sample_->GetSize(), 64);
    // A fresh sample counts as full: the data length equals the buffer size until it is set. Hence
    // 65 is one byte too many.
    EXPECT_EQ(sample_->GetActualDataLength(), 64);
    EXPECT_EQ(sample_->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample_->SetActualDataLength(-1), E_INVALIDARG);
    EXPECT_EQ(sample_->SetActualDataLength(10), S_OK);
    EXPECT_EQ(sample_->GetActualDataLength(), 10);

    // Pairs each getter with its setter through member pointers, so one loop runs the same off,
    // on, off sequence for the three flags.
    struct Flag {
        HRESULT (STDMETHODCALLTYPE IMediaSample::*is)();
        HRESULT (STDMETHODCALLTYPE IMediaSample::*set)(BOOL);
    };
    const Flag flags[] = {{&IMediaSample::IsSyncPoint, &IMediaSample::SetSyncPoint},
                          {&IMediaSample::IsPreroll, &IMediaSample::SetPreroll},
                          {&IMediaSample::IsDiscontinuity, &IMediaSample::SetDiscontinuity}};
    for (const Flag& flag : flags) {
        EXPECT_EQ((sample_->*flag.is)(), S_FALSE);
        (sample_->*flag.set)(TRUE);
        EXPECT_EQ((sample_->*flag.is)(), S_OK);
        (sample_->*flag.set)(FALSE);
        EXPECT_EQ((sample_->*flag.is)(), S_FALSE);
    }
}

TEST_F(CMediaSampleTest, MediaTypeIsReportedOnlyWhenChanged) {
    AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_EQ(sample_->GetMediaType(&type), S_FALSE);
    EXPECT_EQ(type, nullptr);
    CMediaType changed(&MEDIATYPE_Video);
    const BYTE format[] = {9, 8, 7};
    changed.SetFormat(format, 3);
    EXPECT_EQ(sample_->SetMediaType(&changed), S_OK);
    // The type handed back is a copy owned by the caller, which is why it is deleted below.
    ASSERT_EQ(sample_->GetMediaType(&type), S_OK);
    EXPECT_TRUE(CMediaType(*type) == changed);
    DeleteMediaType(type);
    // Null withdraws the type, so the sample reports "no change" again.
    EXPECT_EQ(sample_->SetMediaType(nullptr), S_OK);
    EXPECT_EQ(sample_->GetMediaType(&type), S_FALSE);
}

TEST_F(CMediaSampleTest, PropertiesMirrorTheSample) {
    IMediaSample2* sample2 = nullptr;
    ASSERT_EQ(sample_->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)), S_OK);
    REFERENCE_TIME s = 10, e = 20;
    sample_->SetTime(&s, &e);
    sample_->SetSyncPoint(TRUE);
    sample_->SetActualDataLength(33);
    AM_SAMPLE2_PROPERTIES props{};
    ASSERT_EQ(sample2->GetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(props.cbData, sizeof props);
    EXPECT_EQ(props.lActual, 33);
    EXPECT_EQ(props.tStart, 10);
    EXPECT_EQ(props.tStop, 20);
    EXPECT_EQ(props.dwSampleFlags & (AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID),
              static_cast<DWORD>(AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID));
    EXPECT_EQ(props.cbBuffer, 64);

    props.lActual = 12;
    // The flags are replaced as a whole. The splice point bit is missing here, so the sync point
    // set earlier goes away.
    props.dwSampleFlags = AM_SAMPLE_PREROLL | AM_SAMPLE_TIMEVALID;
    ASSERT_EQ(sample2->SetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(sample_->GetActualDataLength(), 12);
    EXPECT_EQ(sample_->IsPreroll(), S_OK);
    EXPECT_EQ(sample_->IsSyncPoint(), S_FALSE);
    // One byte over the buffer size again, but this path answers E_INVALIDARG where
    // SetActualDataLength answers VFW_E_BUFFER_OVERFLOW.
    props.lActual = 65;
    EXPECT_EQ(sample2->SetProperties(sizeof props, reinterpret_cast<BYTE*>(&props)), E_INVALIDARG);
    sample2->Release();
}

TEST_F(CMediaSampleTest, LastReleaseClearsTheSampleAndReturnsItToTheAllocator) {
    sample_->SetDiscontinuity(TRUE);
    CMediaType changed(&MEDIATYPE_Audio);
    sample_->SetMediaType(&changed);
    LONG free = -1;
    allocator_->GetFreeCount(&free);
    EXPECT_EQ(free, 0);
    sample_->AddRef();
    // The count goes from 1 to 2 and back to 1, so the sample stays out; only the next Release
    // returns it.
    EXPECT_EQ(sample_->Release(), 1u);
    EXPECT_EQ(sample_->Release(), 0u);
    allocator_->GetFreeCount(&free);
    EXPECT_EQ(free, 1);

    IMediaSample* again = nullptr;
    ASSERT_EQ(allocator_->GetBuffer(&again, nullptr, nullptr, 0), S_OK);
    // The sample object survives a count of zero because the allocator keeps it for reuse, so the
    // same address comes back with its flags and type cleared.
    EXPECT_EQ(again, sample_);
    EXPECT_EQ(again->IsDiscontinuity(), S_FALSE);
    AM_MEDIA_TYPE* type = nullptr;
    EXPECT_EQ(again->GetMediaType(&type), S_FALSE);
    // Passes the new reference to teardown.
    sample_ = again;
}

}  // namespace
