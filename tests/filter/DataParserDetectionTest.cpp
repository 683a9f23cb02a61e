// What the data parser's open makes of every committed stream, in both
// variants and with "Support TS without PSI /*limited*/" off and on: the
// "Stream type" read back through IModuleConfig, or VFW_E_UNSUPPORTED_STREAM.
// The expected kind comes from ffprobe's format and codec names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/DemuxerSettingIds.h"
#include "config/SettingEnums.h"
#include "parser/framework/ForeignContainer.h"
#include "tests/filter/FilterTestSupport.h"
#include "tests/filter/support/FlatOracle.h"
#include "tests/filter/support/MediaTypeRecords.h"
#include "tests/filter/support/OpenHarness.h"
#include "tests/support/TestData.h"

namespace {

using namespace ZM_COMMON;
using OpenHarness::Opened;

constexpr uint32_t kRefused = ~0u;

// Every stream of tests/data and tests/data/foreign, as make-flat.sh lists them.
std::vector<std::string> CommittedStreams() {
    std::vector<std::string> names;
    for (const char* folder : {"", "foreign/"}) {
        for (const auto& entry : std::filesystem::directory_iterator(TestData::Path(folder))) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (ext == ".csv" || ext == ".txt" || ext == ".sh" || ext == ".py" || ext == ".md" || ext == ".seeds") {
                continue;
            }
            names.push_back(folder + name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The demultiplexer's kind for what ffprobe calls the file; kRefused for
// bare audio and what it does not read.
uint32_t ExpectedKind(const FlatOracle::Flat& flat, const std::string& name, bool withoutPSI) {
    if (name.rfind("foreign/", 0) == 0) return kRefused;
    const std::string format = flat.Get("format.format_name");
    const std::string codec0 = flat.Stream(0, "codec_name");
    if (format == "mpegts") {
        // No PSI, or a PMT whose only entry has no kind the classification
        // knows (E-AC-3 as 0x87): only the pass without PSI finds the streams.
        if (name == "mpeg2_mp2_nopsi.ts" || name == "eac3.ts") return withoutPSI ? ST_TRANSPORT : kRefused;
        // Blu-ray LPCM alone (0x80): no stream either way.
        if (name == "pcm_bluray.m2ts") return kRefused;
        return ST_TRANSPORT;
    }
    if (format == "mpeg") return flat.StreamOfCodec("mpeg1video") >= 0 ? ST_SYSTEM : ST_PROGRAM;
    if (format == "pva") return ST_PVA;
    if (format == "mpegvideo") return codec0 == "mpeg1video" ? ST_MPEG1_VIDEO : ST_MPEG2_VIDEO;
    if (format == "h264") return ST_H264_VIDEO;
    if (format == "m4v") return ST_MPEG4_VIDEO;
    if (format == "h263") return ST_H263_VIDEO;
    return kRefused;
}

// The stream parser's: bare MPEG audio, AC-3 and ADTS AAC only.
uint32_t ExpectedStreamParserKind(const FlatOracle::Flat& flat, const std::string& name) {
    if (name.rfind("foreign/", 0) == 0) return kRefused;
    const std::string format = flat.Get("format.format_name");
    if (format == "mp3") return ST_MPEG2_AUDIO;
    if (format == "ac3" || format == "eac3") return ST_AC3;
    if (format == "aac") return ST_AAC;
    return kRefused;
}

class DataParserDetection : public FilterTest::FilterFixture {
protected:
    // The kind Open gives, or kRefused after VFW_E_UNSUPPORTED_STREAM.
    uint32_t KindOf(REFCLSID clsid, const std::vector<uint8_t>& bytes, bool withoutPSI,
                    const std::string& fileName = "source.bin") {
        Opened opened(clsid, bytes, fileName);
        EXPECT_TRUE(opened.Ready());
        if (!opened.Ready()) return 0;
        opened.SetWithoutPSI(withoutPSI);
        const HRESULT hr = opened.Open();
        if (hr == VFW_E_UNSUPPORTED_STREAM) {
            EXPECT_EQ(opened.StreamType(), 0u) << fileName;
            return kRefused;
        }
        EXPECT_EQ(hr, S_OK) << fileName;
        EXPECT_EQ(opened.Parser()->GetKind(), opened.StreamType()) << fileName;
        EXPECT_NE(opened.Parser()->GetParseLoop(), nullptr) << fileName;
        return opened.StreamType();
    }
};

class CommittedStreamKinds : public DataParserDetection, public testing::WithParamInterface<std::string> {};

TEST_P(CommittedStreamKinds, InBothVariants) {
    const std::string name = GetParam();
    const FlatOracle::Flat flat = FlatOracle::Read(name);
    const std::vector<uint8_t> bytes = TestData::ReadFile(name);
    for (bool withoutPSI : {false, true}) {
        EXPECT_EQ(KindOf(DMX::CLSID_MpegDemultiplexer, bytes, withoutPSI), ExpectedKind(flat, name, withoutPSI))
            << name << (withoutPSI ? " (without PSI on)" : " (without PSI off)");
        EXPECT_EQ(KindOf(DMX::CLSID_StreamParser, bytes, withoutPSI), ExpectedStreamParserKind(flat, name))
            << name << " in the stream parser" << (withoutPSI ? " (without PSI on)" : "");
    }
}

std::string TestNameOf(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, CommittedStreamKinds, testing::ValuesIn(CommittedStreams()), TestNameOf);

TEST(DataParserDetectionList, CoversTheCommittedStreams) { EXPECT_GT(CommittedStreams().size(), 80u); }

}  // namespace
