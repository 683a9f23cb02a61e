// The ".inx" index file against fixtures that tests/data/index/make-index.py
// writes independently: the saved bytes, loading 1.1 and 1.0 files, the
// distances rebuilt on loading, how stream headers find their streams, and
// that a failed load changes no stream and a failed save keeps the old file.

#include "navigation/index/IDXIndexReader10X.h"
#include "navigation/SRRoot.h"
#include "navigation/index/IDXStreamBase.h"
#include "platform/WideString.h"
#include "tests/navigation/RegistryTestSupport.h"
#include "tests/support/TestData.h"
#include "tests/support/UniqueName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using DMX::IDXIndexReader10X;
using DMX::SRRoot;
using DMX::SRStream;
using DMX::UnitEntry;

constexpr int64_t kNone = DMX::TimeLine::kNone;

// Goes through UTF-8 so that it works whether the platform's native path characters are narrow or
// wide. u8string returns char8_t text in C++20, hence the cast to char for the string_view.
Platform::WString Wide(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return Platform::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// The arguments are program, stream_id, substream, PID and PID mode. The TS identifiers in these
// tests use mode 1 and a real PID, the PS ones mode 0 and PID 0.
SPL::StreamIdentifier Id(uint32_t program, uint8_t streamId, uint8_t substreamId, uint32_t pid, uint8_t pidMode) {
    SPL::StreamIdentifier id;
    id.Set(program, streamId, substreamId, pid, pidMode);
    return id;
}

// The fixtures' TS video stream: program 1, PID 0x100, stream_id 0xE0.
const SPL::StreamIdentifier kTsVideo = Id(1, 0xE0, 0, 0x100, 1);
const SPL::StreamIdentifier kPsVideo = Id(0, 0xE0, 0, 0, 0);
const SPL::StreamIdentifier kPsAc3 = Id(0, 0xBD, 0x80, 0, 0);

// video3.inx's entries: I B B in decode order.
std::vector<UnitEntry> Video3() {
    return {UnitEntry(0, kNone, 2, 564, DMX::IDXPictureType_I), UnitEntry(-800800, kNone, 0, 4136, DMX::IDXPictureType_B),
            UnitEntry(-400400, kNone, 1, 6016, DMX::IDXPictureType_B)};
}

// The fields of an entry that the tests compare. The timestamp is left out, because it does not
// come back from a file, so rows of saved and loaded entries can be compared directly.
struct Row {
    int64_t time;
    uint32_t number;
    int64_t position;
    uint32_t type;
    uint32_t distance;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const std::vector<UnitEntry>& entries) {
    std::vector<Row> rows;
    for (const UnitEntry& e : entries) {
        rows.push_back({e.time, e.number, e.position, e.pictureType, e.distance});
    }
    return rows;
}

// Found by argument-dependent lookup when GoogleTest prints a mismatch. Without it a failure would
// show the rows as raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << "{" << r.time << " " << r.number << " " << r.position << " " << r.type << " " << r.distance << "}";
}

// A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
// comparison. Binary mode keeps Windows from translating line endings.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Truncation matters where a test writes the same path again: a shorter file must not keep the
    // tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class IDXIndexReader10XTest : public ::testing::Test {
protected:
    // GoogleTest runs this before each test of the fixture, so every test starts with its own
    // folder and cannot see files of another.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / TestSupport::UniqueName("dmx-inx");
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A registry of the given streams (video or audio records), stream type.
    static std::unique_ptr<SRRoot> Registry(const std::vector<std::pair<SPL::StreamIdentifier, bool>>& streams,
                                            uint32_t streamType) {
        // The registry gets a pointer to the owner, and the owner must still exist after this
        // function returns. One static object serves all registries made here.
        static RegistryTest::TestOwner owner;
        auto root = std::make_unique<SRRoot>(&owner);
        for (const auto& [id, video] : streams) {
            if (video) {
                // The streams are added in the order given, which lets a case put a near match in
                // front of the right stream. The flag in each pair selects a video record when
                // true and an audio record when false.
                root->AddStream(new DMX::SRStreamVES(id, 0, 400000, RegistryTest::VesDetector(0xFFFF)));
            } else {
                root->AddStream(new DMX::SRStreamAudio(id, 0));
            }
        }
        // Saving turns this into the container code in the file header: 3 gives "M2TR". Loading
        // does not require a match, since video3.inx also loads into a registry of type 2.
        root->settings.streamType = streamType;
        return root;
    }
    // Returns the stream's own list by reference, so it is valid as long as the registry is. The
    // stream must exist, because the result of FindStream is used without a check.
    static std::vector<UnitEntry>& Entries(SRRoot& root, const SPL::StreamIdentifier& id) {
        return root.FindStream(id)->GetIndexStream()->Entries();
    }
    static HRESULT Load(SRRoot& root, const std::filesystem::path& path) {
        // A new reader for each call, so nothing one load or save leaves in the reader can
        // influence the next.
        return IDXIndexReader10X(&root).Load(Wide(path).c_str());
    }
    static HRESULT Save(SRRoot& root, const Platform::WString& name, const std::filesystem::path& path) {
        // The two strings are easily swapped: the first is the source name stored inside the file,
        // the second the path of the index file to write.
        return IDXIndexReader10X(&root).Save(name.c_str(), Wide(path).c_str());
    }

    std::filesystem::path dir_;
};

// The accented letters are given as UTF-8 bytes, so the value does not depend on the encoding of
// this source file. They also check that names outside ASCII are stored correctly.
const Platform::WString kName = Platform::WideFromUtf8("C:\\Media\\clip \xC3\xA9t\xC3\xA9.ts");

TEST_F(IDXIndexReader10XTest, SavesTheFixtureBytes) {
    auto root = Registry({{kTsVideo, true}}, 3);
    root->FindStream(kTsVideo)->GetIndexStream()->SetEntries(Video3());
    const auto path = dir_ / "clip.inx";
    ASSERT_EQ(Save(*root, kName, path), S_OK);
    const std::vector<uint8_t> saved = ReadAll(path);
    // 524 bytes of file header, 40 of stream header and 3 entries of 24 bytes make 636.
    EXPECT_EQ(saved.size(), 636u);
    EXPECT_EQ(saved, TestData::ReadFile("index/video3.inx"));
    // The save goes through a temporary file beside the target, which must be gone once the save
    // has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "clip.inx.tmp"));
}

TEST_F(IDXIndexReader10XTest, LoadsBothFileVersions) {
    for (const char* name : {"index/video3.inx", "index/video3_v10.inx"}) {
        SCOPED_TRACE(name);
        auto root = Registry({{kTsVideo, true}}, 3);
        ASSERT_EQ(Load(*root, TestData::Path(name)), S_OK);
        const std::vector<Row> expected = {{0, 2, 564, 1, 0}, {-800800, 0, 4136, 3, 1}, {-400400, 1, 6016, 3, 2}};
        EXPECT_EQ(Rows(Entries(*root, kTsVideo)), expected);
        for (const UnitEntry& e : Entries(*root, kTsVideo)) {
            // The loaded entries have no timestamp, so this field must hold the sentinel and not
            // 0, which would be a valid time.
            EXPECT_EQ(e.timestamp, kNone);
        }
    }
}

TEST_F(IDXIndexReader10XTest, StreamHeadersFindTheirStreams) {
    struct Case {
        const char* name;
        const char* file;
        std::vector<std::pair<SPL::StreamIdentifier, bool>> streams;
        HRESULT result;
    };
    // One stream header without a match fails the whole load. In the case with the other substream
    // the video stream is there, but 0x81 does not stand in for 0x80, so the result is E_FAIL.
    const Case cases[] = {
        // By PID alone: another program and stream_id still match.
        {"TS by PID", "index/video3.inx", {{Id(7, 0xE1, 0, 0x100, 1), true}}, S_OK},
        {"TS other PID", "index/video3.inx", {{Id(1, 0xE0, 0, 0x101, 1), true}}, E_FAIL},
        {"PS", "index/ps_video_ac3.inx", {{Id(0, 0xBD, 0x81, 0, 0), false}, {kPsAc3, false}, {kPsVideo, true}}, S_OK},
        {"PS other program", "index/ps_video_ac3.inx", {{Id(1, 0xE0, 0, 0, 0), true}, {kPsAc3, false}}, E_FAIL},
        {"PS other substream", "index/ps_video_ac3.inx", {{kPsVideo, true}, {Id(0, 0xBD, 0x81, 0, 0), false}},
         E_FAIL},
        {"PS other stream_id", "index/ps_video_ac3.inx", {{Id(0, 0xE1, 0, 0, 0), true}, {kPsAc3, false}}, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = Registry(c.streams, 2);
        // A failed load leaves every stream as it was: the first stream of
        // the file may be found before the second fails.
        const std::vector<UnitEntry> before = {UnitEntry(5, kNone, 9, 99, DMX::IDXPictureType_P)};
        for (const auto& [id, video] : c.streams) {
            root->FindStream(id)->GetIndexStream()->SetEntries(before);
        }
        EXPECT_EQ(Load(*root, TestData::Path(c.file)), c.result);
        if (c.result != S_OK) {
            for (const auto& [id, video] : c.streams) {
                EXPECT_EQ(Rows(Entries(*root, id)), Rows(before));
            }
        }
    }
    // Substream 0x81 comes first among the streams, so a search that looked at stream_id 0xBD
    // alone would stop there. The checks below find the audio entries under 0x80 and nothing under
    // 0x81.
    auto root = Registry({{Id(0, 0xBD, 0x81, 0, 0), false}, {kPsAc3, false}, {kPsVideo, true}}, 2);
    ASSERT_EQ(Load(*root, TestData::Path("index/ps_video_ac3.inx")), S_OK);
    // With an IDR record only IDR records reset the distance; "X" is no type.
    const std::vector<Row> video = {{0, 0, 0, 1, 0},           {400000, 3, 2048, 2, 1},  {133333, 1, 4096, 3, 2},
                                    {266666, 2, 6144, 3, 3},   {533333, 4, 8192, 4, 0}, {666666, 5, 10240, 0, 1}};
    EXPECT_EQ(Rows(Entries(*root, kPsVideo)), video);
    // Audio entries have no picture type and their distance stays 0. Counted like video records,
    // the second one would have distance 1.
    const std::vector<Row> audio = {{0, 0, 1024, 0, 0}, {320000, 1, 3072, 0, 0}};
    EXPECT_EQ(Rows(Entries(*root, kPsAc3)), audio);
    EXPECT_TRUE(Entries(*root, Id(0, 0xBD, 0x81, 0, 0)).empty());
}

TEST_F(IDXIndexReader10XTest, EveryTruncationIsRefusedAndChangesNothing) {
    for (const char* name : {"index/video3.inx", "index/video3_v10.inx", "index/ps_video_ac3.inx"}) {
        const std::vector<uint8_t> whole = TestData::ReadFile(name);
        // The registry holds the streams of all three fixtures, so a load cannot fail because a
        // stream is absent and each refusal comes from the cut.
        auto root = Registry({{kTsVideo, true}, {kPsVideo, true}, {kPsAc3, false}}, 3);
        const std::vector<UnitEntry> before = {UnitEntry(5, kNone, 9, 99, DMX::IDXPictureType_P)};
        for (const auto& id : {kTsVideo, kPsVideo, kPsAc3}) {
            root->FindStream(id)->GetIndexStream()->SetEntries(before);
        }
        const auto path = dir_ / "cut.inx";
        // Tries each length from 0 to one byte short of the whole. Some cuts fall between two
        // streams, where the remaining data is well formed and just the stream count in the file
        // header tells that more should follow.
        for (size_t size = 0; size < whole.size(); ++size) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(size));
            WriteAll(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
            ASSERT_EQ(Load(*root, path), E_FAIL);
            for (const auto& id : {kTsVideo, kPsVideo, kPsAc3}) {
                ASSERT_EQ(Rows(Entries(*root, id)), Rows(before));
            }
        }
        WriteAll(path, whole);
        // The uncut file loads into the same registry, which shows that the refusals above were
        // not caused by the setup.
        EXPECT_EQ(Load(*root, path), S_OK) << name;
    }
}

TEST_F(IDXIndexReader10XTest, MalformedFilesAreRefused) {
    const std::vector<uint8_t> good = TestData::ReadFile("index/video3.inx");
    // Bytes to write over the good file at an offset. The first stream header starts at 524, with
    // its version first, the GUID 4 bytes in and the entry count 36 bytes in. Numbers are
    // little-endian: {0x04, 0, 0, 0} claims 4 entries where 3 are present.
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"file version", 0, {0x02, 0x01}},
        {"stream header version", 524, {0x02, 0x01}},
        {"kind GUID", 524 + 4, {0x7A}},
        {"count beyond the file", 524 + 36, {0x04, 0, 0, 0}},
        {"count far beyond the file", 524 + 36, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"more stream headers counted", 2, {0x02, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case patches a new copy, so exactly one thing is wrong at a time. The patch
        // overwrites bytes and never changes the file's length.
        std::vector<uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        WriteAll(dir_ / "bad.inx", bytes);
        auto root = Registry({{kTsVideo, true}}, 3);
        EXPECT_EQ(Load(*root, dir_ / "bad.inx"), E_FAIL);
        EXPECT_TRUE(Entries(*root, kTsVideo).empty());
    }
    // Extra bytes after the last stream read as a stream header that is not one.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    WriteAll(dir_ / "bad.inx", longer);
    auto root = Registry({{kTsVideo, true}}, 3);
    EXPECT_EQ(Load(*root, dir_ / "bad.inx"), E_FAIL);
    // A file that cannot be opened reports the system's own error, so callers can tell it from
    // E_FAIL, which stands for bad content.
    EXPECT_EQ(Load(*root, dir_ / "missing.inx"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(IDXIndexReader10XTest, TwoChunksRoundTrip) {
    auto root = Registry({{kTsVideo, true}, {Id(1, 0xC0, 0, 0x101, 1), false}}, 3);
    std::vector<UnitEntry> video;
    for (uint32_t k = 0; k < 2731; ++k) {
        const uint32_t type = k % 12 == 0 ? DMX::IDXPictureType_I : (k % 3 == 0 ? DMX::IDXPictureType_P : DMX::IDXPictureType_B);
        // The times start at -2^40 and the positions at 2^33. Both lie outside 32 bits, so a
        // narrowing anywhere on the way to the file and back would change the rows.
        video.emplace_back(int64_t{k} * 400000 - (int64_t{1} << 40), int64_t{k}, k, int64_t{k} * 188 + (int64_t{1} << 33),
                           type);
    }
    std::vector<UnitEntry> audio = {UnitEntry(0, 0, 0, 376), UnitEntry(240000, 0, 1, 940)};
    root->FindStream(kTsVideo)->GetIndexStream()->SetEntries(video);
    root->FindStream(Id(1, 0xC0, 0, 0x101, 1))->GetIndexStream()->SetEntries(audio);
    const auto path = dir_ / "two.inx";
    ASSERT_EQ(Save(*root, kName, path), S_OK);
    // One file header, then for each stream a 40-byte header followed by its entries of 24 bytes:
    // 524 + 40 + 65544 + 40 + 48 = 66196.
    EXPECT_EQ(std::filesystem::file_size(path), 524u + 40 + 2731 * 24 + 40 + 2 * 24);

    // Loading goes into a second registry with the same streams, so the rows compared below can
    // come from nowhere but the file.
    auto loaded = Registry({{kTsVideo, true}, {Id(1, 0xC0, 0, 0x101, 1), false}}, 3);
    ASSERT_EQ(Load(*loaded, path), S_OK);
    // The entries were made without distances, while loading fills them in. The expected video
    // list needs the same pass before the two can be compared; the audio list does not, as its
    // distances stay 0.
    IDXIndexReader10X::RebuildDistances(video);
    EXPECT_EQ(Rows(Entries(*loaded, kTsVideo)), Rows(video));
    EXPECT_EQ(Rows(Entries(*loaded, Id(1, 0xC0, 0, 0x101, 1))), Rows(audio));
}

TEST(IDXIndexReader10XRules, DistancesAfterLoading) {
    using T = DMX::IDXPictureType;
    struct Case {
        std::vector<uint32_t> types;
        std::vector<uint32_t> distances;
    };
    const Case cases[] = {
        // The B after the second I counts from the first I.
        {{T::IDXPictureType_I, T::IDXPictureType_B, T::IDXPictureType_B, T::IDXPictureType_P, T::IDXPictureType_I,
          T::IDXPictureType_B},
         {0, 1, 2, 3, 0, 5}},
        // With an IDR record, I records do not reset.
        {{T::IDXPictureType_I, T::IDXPictureType_P, T::IDXPictureType_IDR, T::IDXPictureType_B, T::IDXPictureType_I,
          T::IDXPictureType_P},
         {0, 1, 0, 1, 2, 3}},
        {{T::IDXPictureType_B, T::IDXPictureType_P, T::IDXPictureType_None}, {0, 1, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<UnitEntry> entries;
        for (uint32_t type : c.types) {
            // Just the type varies; the rebuilt distances depend on the order of the types and not
            // on times or positions.
            entries.emplace_back(0, kNone, 0, 0, type);
        }
        IDXIndexReader10X::RebuildDistances(entries);
        std::vector<uint32_t> distances;
        for (const UnitEntry& e : entries) {
            distances.push_back(e.distance);
        }
        EXPECT_EQ(distances, c.distances);
    }
}

TEST(IDXIndexReader10XRules, PictureTypeTextsAndContainerCodes) {
    struct Text {
        std::vector<uint8_t> bytes;
        uint32_t type;
    };
    // The text must match exactly, in upper case, and end with a zero byte: "IX", "i" and "IDRX"
    // all give 0. What follows the first zero is ignored, so 'I', 0, 'X', 'X' still counts as I.
    const Text texts[] = {
        {{'I', 0, 0, 0}, 1}, {{'P', 0, 0, 0}, 2}, {{'B', 0, 0, 0}, 3},   {{'I', 'D', 'R', 0}, 4},
        {{'I', 'X', 0, 0}, 0}, {{'i', 0, 0, 0}, 0}, {{'I', 'D', 'R', 'X'}, 0}, {{0, 0, 0, 0}, 0},
        {{'I', 0, 'X', 'X'}, 1},
    };
    for (const Text& t : texts) {
        uint8_t record[24] = {};
        // The type text takes 4 bytes at offset 12 of the 24-byte record. The rest stays zero.
        std::copy(t.bytes.begin(), t.bytes.end(), record + 12);
        EXPECT_EQ(IDXIndexReader10X::ParsePictureType(record), t.type) << std::string(t.bytes.begin(), t.bytes.end());
    }
    // The mapping cannot be reversed: 1 and 9 share a code, as do 4 and 19, and 15 and 20. Values
    // without a code of their own, such as 22 and 1000, give "UNK".
    const std::pair<uint32_t, std::string> codes[] = {{0, "UNK"},   {1, "M1SS"},  {2, "M2PR"}, {3, "M2TR"},
                                                      {4, "MVOS"},  {5, "MPVA"},  {7, "MAC3"}, {8, "MAVC"},
                                                      {9, "M1SS"},  {10, "MVC1"}, {11, "M263"}, {12, "M4MP"},
                                                      {13, "MAAC"}, {15, "MAOS"}, {19, "MVOS"}, {20, "MAOS"},
                                                      {21, "MSUB"}, {22, "UNK"},  {1000, "UNK"}};
    for (const auto& [type, code] : codes) {
        EXPECT_EQ(IDXIndexReader10X::ContainerCode(type), code) << type;
    }
}

TEST_F(IDXIndexReader10XTest, SourceNameFieldKeeps255UnitsWithoutSplittingAPair) {
    auto root = Registry({{kTsVideo, true}}, 3);
    root->FindStream(kTsVideo)->GetIndexStream()->SetEntries(Video3());
    const WCHAR high = static_cast<WCHAR>(0xD83D);
    const WCHAR low = static_cast<WCHAR>(0xDE00);
    struct Case {
        const char* name;
        Platform::WString source;
        size_t stored;
    };
    // 254 letters and a surrogate pair make 256 units, with the high half at index 254 and the low
    // half at 255. Keeping 255 units would leave the high half alone, so the name is cut to 254.
    // With 253 letters the pair ends exactly at the limit and is kept.
    Platform::WString paired(254, static_cast<WCHAR>('a'));
    paired += high;
    paired += low;
    const Case cases[] = {
        {"300 units", Platform::WString(300, static_cast<WCHAR>('a')), 255},
        {"255 units", Platform::WString(255, static_cast<WCHAR>('b')), 255},
        {"pair across the limit", paired, 254},
        {"pair before the limit", paired.substr(0, 253) + high + low, 255},
        {"empty", Platform::WString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_ / "name.inx";
        ASSERT_EQ(Save(*root, c.source, path), S_OK);
        const std::vector<uint8_t> bytes = ReadAll(path);
        // The name field has a fixed size, so the length of the name does not change the size of
        // the file.
        ASSERT_EQ(bytes.size(), 636u);
        // The field is 256 little-endian units from byte 4, and every unit after the stored name
        // must be zero. As at most 255 are stored, the name is always terminated.
        for (size_t i = 0; i < 256; ++i) {
            const uint16_t unit = static_cast<uint16_t>(bytes[4 + 2 * i] | (bytes[5 + 2 * i] << 8));
            ASSERT_EQ(unit, i < c.stored ? static_cast<uint16_t>(c.source[i]) : 0) << i;
        }
        // The field ends at 4 + 512 = 516, and the container code follows as four UTF-16 units.
        // The literal is split because "\02" would be read as one octal escape, and the length 8
        // is passed because the text contains zero bytes.
        EXPECT_EQ(std::string(bytes.begin() + 516, bytes.begin() + 524), std::string("M\0""2\0""T\0""R\0", 8));
    }
}

TEST_F(IDXIndexReader10XTest, FailedSaveKeepsTheOldFile) {
    const auto path = dir_ / "keep.inx";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // Nothing to write: the old file stays as it was.
    auto empty = Registry({{kTsVideo, true}}, 3);
    WriteAll(path, old);
    // The stream is there but has no entries, so the save gives up before it touches the existing
    // file.
    EXPECT_EQ(Save(*empty, kName, path), E_FAIL);
    EXPECT_EQ(ReadAll(path), old);
    // A stream that is not navigated is not written.
    auto notNavigated = std::make_unique<SRRoot>(nullptr);
    notNavigated->AddStream(new DMX::SRStreamVoid(kTsVideo, 0));
    // This stream does have entries, so the failure below comes from the kind of stream and not
    // from an empty list.
    notNavigated->FindStream(kTsVideo)->GetIndexStream()->SetEntries(Video3());
    EXPECT_EQ(Save(*notNavigated, kName, path), E_FAIL);
    EXPECT_EQ(ReadAll(path), old);
    // A folder that does not exist.
    EXPECT_EQ(Save(*notNavigated, kName, dir_ / "no" / "such.inx"), E_FAIL);
    auto root = Registry({{kTsVideo, true}}, 3);
    root->FindStream(kTsVideo)->GetIndexStream()->SetEntries(Video3());
    // The same path gave E_FAIL when there was nothing to write. With entries to save, the
    // system's path error is returned instead.
    EXPECT_EQ(Save(*root, kName, dir_ / "no" / "such.inx"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
#ifndef _WIN32
    // Writes that stop short (reported or not) fail the save at every place.
    for (const bool fail : {false, true}) {
        // The limits stop the write at different places: at the start, inside the file header,
        // right after it, one byte before the stream header ends at 564, among the entries, and
        // one byte before the end at 636.
        for (int64_t budget : {0, 100, 524, 563, 600, 635}) {
            SCOPED_TRACE(std::to_string(budget) + (fail ? " failing" : " short"));
            Platform::SetWriteBudget(budget, fail);
            const HRESULT hr = Save(*root, kName, path);
            // The limit is global and has to be lifted before the next save. This happens ahead of
            // the checks, so a failing check cannot leave it in force.
            Platform::SetWriteBudget(-1, false);
            // A reported write error is passed on as disk full. A write that merely comes up short
            // has no system error to pass on and gives E_FAIL, so the save has to compare the
            // bytes written with the bytes asked for.
            EXPECT_EQ(hr, fail ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : E_FAIL);
            EXPECT_EQ(ReadAll(path), old);
            EXPECT_FALSE(std::filesystem::exists(dir_ / "keep.inx.tmp"));
        }
    }
#endif
    // After all the failures an unlimited save to the same path still works and replaces the old
    // three bytes with the full index.
    ASSERT_EQ(Save(*root, kName, path), S_OK);
    EXPECT_EQ(ReadAll(path), TestData::ReadFile("index/video3.inx"));
}

}  // namespace
