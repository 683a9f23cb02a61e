// The ground the graph tests stand on: Wine's File Source (Async) reads the
// committed test streams through the Z: drive, and announces them with the
// subtypes its byte patterns give.

#include <gtest/gtest.h>

#include "platform/com/CUnknown.h"
#include "tests/support/TestData.h"
#include "tests/wine/WineGraph.h"

namespace WineTest {
namespace {

struct SubtypeCase {
    const char* file;
    const GUID* subtype;
};

class FileSourceTest : public ::testing::TestWithParam<SubtypeCase> {
protected:
    // The test body's local pointers and graph are gone by the time this runs, so a count above
    // zero means a leaked reference. com_ is a fixture member and outlives this check.
    void TearDown() override { EXPECT_EQ(CUnknown::LiveObjectCount(), 0); }
    ComApartment com_;
};

TEST_P(FileSourceTest, ReaderOffersTheWholeFile) {
    const SubtypeCase& c = GetParam();
    // The expected bytes are read directly from disk, independently of the filter, and must not be
    // empty or the comparison would hold trivially.
    const std::vector<uint8_t> expected = TestData::ReadFile(c.file);
    ASSERT_FALSE(expected.empty());

    WineGraph graph;
    ASSERT_EQ(graph.Result(), S_OK);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(graph.AddFileSource(TestDataPath(c.file), source), S_OK);
    ComPtr<IPin> out = FindPin(source.Get(), PINDIR_OUTPUT);
    ASSERT_TRUE(out);

    ComPtr<IAsyncReader> reader;
    ASSERT_EQ(out.As(&reader), S_OK);
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(reader->Length(&total, &available), S_OK);
    EXPECT_EQ(total, static_cast<LONGLONG>(expected.size()));
    std::vector<uint8_t> bytes(expected.size());
    // The file is fetched in a single read whose length is a LONG, so a test stream must stay
    // below 2 GiB.
    ASSERT_EQ(reader->SyncRead(0, static_cast<LONG>(bytes.size()), bytes.data()), S_OK);
    EXPECT_TRUE(bytes == expected);

    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(out->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    // Only the first type offered is examined. The fetched count may be null because just one is
    // requested.
    ASSERT_EQ(types->Next(1, &type, nullptr), S_OK);
    EXPECT_TRUE(type->majortype == MEDIATYPE_Stream);
    EXPECT_TRUE(type->subtype == *c.subtype);
    // The caller owns the returned type: its format block, its pUnk reference and the structure
    // itself are each released separately.
    CoTaskMemFree(type->pbFormat);
    if (type->pUnk != nullptr) type->pUnk->Release();
    CoTaskMemFree(type);
}

INSTANTIATE_TEST_SUITE_P(Streams, FileSourceTest,
                         ::testing::Values(SubtypeCase{"mpeg2_ac3_lpcm.vob", &MEDIASUBTYPE_MPEG2_PROGRAM},
                                           SubtypeCase{"mpeg1_mp2.mpg", &MEDIASUBTYPE_MPEG1System}));

}  // namespace
}  // namespace WineTest
