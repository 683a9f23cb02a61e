// A pass that fails leaves no index: a read failure halfway through the
// source returns the failure and clears every stream's entries, those of an
// earlier whole pass included, so that nothing partial can be saved as an
// index.

#include <gtest/gtest.h>

#include <vector>

#include "navigation/InputStreamReader.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamVES.h"
#include "navigation/index/IDXIndexator.h"
#include "navigation/index/IDXStreamBase.h"
#include "tests/navigation/support/LoggingReader.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/support/TestData.h"

namespace {

HRESULT Pass(NavTest::LoggingReader* reader, const std::vector<uint8_t>& bytes, DMX::SRRoot& root) {
    DMX::IDXIndexator indexator;
    std::vector<SPL::StreamIdentifier> ids;
    auto loop = NavTest::MakeLoop(NavTest::Kind::MpegVideo, bytes, indexator.Listener(), 188, &ids);
    if (root.FindStream(ids.at(0)) == nullptr) {
        root.AddStream(new DMX::SRStreamVES(ids.at(0), 0, 400000, SPL_VES::VESStreamDetector{}));
    }
    return indexator.Indexate(DMX::InputStreamReader(reader), loop.release(), 0, root);
}

TEST(IndexatorFailure, AReadFailureClearsEveryEntry) {
    const std::vector<uint8_t> bytes = TestData::ReadFile("mpeg2_timecode_10s.m2v");
    ASSERT_GT(bytes.size(), 3u * 65536);
    auto* reader = new NavTest::LoggingReader(bytes.data(), bytes.size());
    DMX::SRRoot root(nullptr);
    ASSERT_EQ(Pass(reader, bytes, root), S_OK);
    std::list<DMX::SRStream*> streams;
    root.GetStreams(streams);
    ASSERT_EQ(streams.size(), 1u);
    const DMX::IDXStreamBase* index = streams.front()->GetIndexStream();
    const int32_t whole = index->GetEntryCount();
    EXPECT_GT(whole, 100);
    for (const NavTest::LoggingReader::Read& r : reader->reads) EXPECT_LE(r.length, 65536);

    reader->failFrom = 2 * 65536 + 100;
    reader->failure = E_UNEXPECTED;
    EXPECT_EQ(Pass(reader, bytes, root), E_UNEXPECTED);
    EXPECT_EQ(index->GetEntryCount(), 0);
    reader->Release();
}

}  // namespace
