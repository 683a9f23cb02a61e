// One format block per builder equals, byte for byte, the block that an
// independent script (tests/filter/fixtures/media_type_blocks.py, Python's
// struct over the published layouts) packs from ffprobe's oracles and the
// streams' own bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "filter/MediaTypes.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "tests/filter/support/MediaTypeRecords.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/support/TestData.h"

namespace {

using namespace DMX;

// One expected block. A negative codecOffset means bytes hold the whole block; otherwise they hold
// just the part before that offset, and ExpectBlock takes the rest from the detector record that
// the test passes in.
struct Fixture {
    int codecOffset = -1;
    std::vector<uint8_t> bytes;
};

// Each line is a name, an offset and hex text split at white space, so a name cannot contain a
// blank. A file that cannot be opened fails the expectation here and leaves the map empty, after
// which the lookups in ExpectBlock fail by name.
std::map<std::string, Fixture> ReadFixtures() {
    std::map<std::string, Fixture> fixtures;
    std::ifstream in(TestData::Path("../filter/fixtures/media_type_blocks.txt"));
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string hex;
        Fixture f;
        fields >> name >> f.codecOffset >> hex;
        // Two digits make one byte. Testing i + 1 against the size, rather than i against size() -
        // 1, keeps an empty text from wrapping the unsigned size around.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            f.bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        // Assignment, not insertion: if a name comes twice, the later line wins.
        fixtures[name] = f;
    }
    return fixtures;
}

// Hex text, so that a mismatch shows where the blocks part.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        // The high half comes first, so 0x2f gives "2f". Both sides of a comparison pass through
        // here, so the letter case used in the fixture file does not matter.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<uint8_t> File(const std::string& name) { return TestData::ReadFile(name); }

// The type's block against the fixture; where the fixture leaves the codec
// bytes to the test, they must be the record's kept bytes.
void ExpectBlock(const std::string& name, const CMediaType& type, const SPL::BaseStreamDetector* record = nullptr) {
    // Read at the first call and then shared by the tests of this process, so the file is parsed
    // once.
    static const std::map<std::string, Fixture> fixtures = ReadFixtures();
    const auto it = fixtures.find(name);
    // An ASSERT leaves only this function; the calling test goes on with its next statement.
    ASSERT_NE(it, fixtures.end()) << name;
    const Fixture& f = it->second;
    const std::vector<uint8_t> block(type.Format(), type.Format() + type.FormatLength());
    // The fixture covers the block to its end, so a record passed along is not looked at.
    if (f.codecOffset < 0) {
        EXPECT_EQ(Hex(block), Hex(f.bytes)) << name;
        return;
    }
    // A fixture without codec bytes needs the record to compare with; a caller that left it out
    // fails here instead of dereferencing null.
    ASSERT_NE(record, nullptr);
    const auto offset = static_cast<size_t>(f.codecOffset);
    // This must come before the two comparisons, because it keeps begin() + offset inside the
    // block. With offset 100 and 20 kept bytes, for example, the block must be exactly 120 bytes
    // long.
    ASSERT_EQ(block.size(), offset + record->GetDataSize()) << name << " keeps " << record->GetDataSize();
    EXPECT_EQ(Hex(std::vector<uint8_t>(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(offset))),
              Hex(f.bytes))
        << name;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + static_cast<std::ptrdiff_t>(offset), block.end()),
              std::vector<uint8_t>(record->GetData(), record->GetData() + record->GetDataSize()))
        << name;
}

TEST(MediaTypesBlock, MpegVideo) {
    // The name serves both as the test file and as the fixture's key. Each pass has its own
    // detector, so nothing found in one stream carries over to the next.
    for (const char* name : {"mpeg2.m2v", "mpeg2_aspect169.m2v", "mpeg1.m1v"}) {
        const std::vector<uint8_t> file = File(name);
        SPL_VES::VESStreamDetector d;
        ASSERT_TRUE(d.Detect(file.data(), static_cast<int32_t>(file.size()), true));
        CMediaType type;
        ASSERT_EQ(BuildMediaTypeMPEGVideo(type, d), S_OK);
        ExpectBlock(name, type);
    }
}

TEST(MediaTypesBlock, H264AndAvc1) {
    const char* name = "h264_1080p.264";
    const std::vector<uint8_t> file = File(name);
    SPL_H264::H264StreamDescriptor d;
    ASSERT_TRUE(d.Detect(file.data(), static_cast<int32_t>(file.size()), true));
    CMediaType h264;
    ASSERT_EQ(BuildMediaTypeH264(h264, d), S_OK);
    ExpectBlock(name, h264);

    // The first parameter sets of types 7 and 8 in the same stream make up the configuration.
    // at(0) throws if the stream has none, which fails the test instead of reading past an empty
    // vector.
    const std::vector<uint8_t> config = MediaTypeRecords::AvcConfig(MediaTypeRecords::NalUnitsOfType(file, 7).at(0),
                                                                    MediaTypeRecords::NalUnitsOfType(file, 8).at(0));
    // Starts out empty: BuildMediaTypeAVC1 fills it from the configuration, unlike the other
    // builders here, which read a record that has already been detected.
    SPL_H264::H264StreamDescriptor record;
    CMediaType avc1;
    ASSERT_EQ(BuildMediaTypeAVC1(avc1, config.data(), static_cast<uint32_t>(config.size()), record), S_OK);
    // The prefix keeps this fixture apart from the one for the same file in its start code form.
    ExpectBlock(std::string("avc1:") + name, avc1);
    EXPECT_TRUE(record.IsDetected());
    // AvcConfig was called without a length size, and the record must report the 4 that its
    // default writes.
    EXPECT_EQ(record.GetNalLengthSize(), 4u);
}

TEST(MediaTypesBlock, Mpeg4H263Vc1Avs) {
    const std::vector<uint8_t> m4v = File("mpeg4.m4v");
    SPL_MPEG4::MPEG4StreamDescriptor mpeg4;
    ASSERT_TRUE(mpeg4.Detect(m4v.data(), static_cast<int32_t>(m4v.size())));
    CMediaType t1;
    ASSERT_EQ(BuildMediaTypeMPEG4Video(t1, mpeg4), S_OK);
    // No record is passed, so this fixture has to hold the complete block; the three below hand
    // over their records for the codec bytes.
    ExpectBlock("mpeg4.m4v", t1);

    const std::vector<uint8_t> cif = File("h263_cif.h263");
    SPL_H263::H263StreamDescriptor h263;
    ASSERT_TRUE(h263.Detect(cif.data(), static_cast<int32_t>(cif.size()), 1));
    CMediaType t2;
    ASSERT_EQ(BuildMediaTypeH263(t2, h263), S_OK);
    ExpectBlock("h263_cif.h263", t2, &h263);

    const SPL_VC1::VC1StreamDescriptor vc1 = MediaTypeRecords::Vc1Record();
    CMediaType t3;
    ASSERT_EQ(BuildMediaTypeVC1(t3, vc1), S_OK);
    ExpectBlock("vc1:handbuilt", t3, &vc1);

    const SPL_AVS::AVSStreamDetector avs = MediaTypeRecords::AvsRecord();
    CMediaType t4;
    ASSERT_EQ(BuildMediaTypeAVS(t4, avs), S_OK);
    ExpectBlock("avs:handbuilt", t4, &avs);
}

TEST(MediaTypesBlock, Audio) {
    {
        const std::vector<uint8_t> f = File("audio.mp2");
        SPL_AES::AESStreamDescriptor d;
        ASSERT_TRUE(d.Detect(f.data(), static_cast<uint32_t>(f.size()), 1));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeMPEGAudio(t, d, false), S_OK);
        ExpectBlock("audio.mp2", t);
    }
    {
        const std::vector<uint8_t> f = File("mp3_48000_320k_stereo.mp3");
        SPL_AES::AESStreamDescriptor d;
        ASSERT_TRUE(d.Detect(f.data(), static_cast<uint32_t>(f.size()), 1));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeMPEGAudio(t, d, false), S_OK);
        ExpectBlock("mp3_48000_320k_stereo.mp3", t);
    }
    {
        const std::vector<uint8_t> f = File("audio.ac3");
        SPL_AC3::AC3StreamDescriptor d;
        ASSERT_TRUE(d.Detect(f.data(), static_cast<uint32_t>(f.size()), 1));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeAC3(t, d), S_OK);
        ExpectBlock("audio.ac3", t);
    }
    {
        const auto pieces = PesPayloads::FromProgramStream(File("mpeg2_ac3_lpcm.vob"), 0xBD, 0xA0);
        // An ASSERT because pieces[0] is read next.
        ASSERT_FALSE(pieces.empty());
        SPL_LPCM::LPCMHdr hdr;
        // The header starts at the second byte of the piece. The size drops by one along with the
        // pointer, so the parse still ends where the piece does.
        ASSERT_TRUE(hdr.Parse(pieces[0].bytes.data() + 1, static_cast<int32_t>(pieces[0].bytes.size() - 1)));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeDVDLPCM(t, SPL_LPCM::LPCMStreamDescriptor(hdr)), S_OK);
        ExpectBlock("mpeg2_ac3_lpcm.vob", t);
    }
    {
        const auto pieces = PesPayloads::FromTransportStream(File("pcm_bluray.m2ts"), 0x1100);
        ASSERT_FALSE(pieces.empty());
        SPL_AVCHDLPCM::AVCHDLPCMHdr hdr;
        ASSERT_TRUE(hdr.Parse(pieces[0].bytes.data(), static_cast<int32_t>(pieces[0].bytes.size())));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeHDMVLPCM(t, SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor(hdr)), S_OK);
        ExpectBlock("pcm_bluray.m2ts", t);
    }
    {
        const auto packets = PesPayloads::JoinPackets(PesPayloads::FromTransportStream(File("s302m.ts"), 0x100));
        SPL_AES3::AES3StreamDescriptor d;
        // The same descriptor is offered one joined packet after another, and the loop stops at
        // the first it accepts, so later packets cannot alter the record.
        for (const auto& p : packets) {
            if (d.Detect(p.bytes.data(), static_cast<int32_t>(p.bytes.size()))) break;
        }
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeAES3(t, d), S_OK);
        ExpectBlock("s302m.ts", t);
    }
    {
        const std::vector<uint8_t> f = File("aac_44100_stereo.aac");
        SPL_AAC::AACStreamDescriptor d;
        ASSERT_TRUE(d.Detect(f.data(), static_cast<uint32_t>(f.size()), 1));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeAAC(t, d), S_OK);
        ExpectBlock("aac_44100_stereo.aac", t);
        // A descriptor that has seen no data still builds with S_OK, and its block has a fixture
        // of its own.
        CMediaType undetected;
        ASSERT_EQ(BuildMediaTypeAAC(undetected, SPL_AAC::AACStreamDescriptor()), S_OK);
        ExpectBlock("aac:undetected", undetected);
    }
    {
        const std::vector<uint8_t> f = File("dts_48000_768k.dts");
        SPL_DTS::DTSStreamDescriptor d;
        ASSERT_TRUE(d.Detect(f.data(), static_cast<int32_t>(f.size()), true));
        CMediaType t;
        ASSERT_EQ(BuildMediaTypeDTS(t, d), S_OK);
        ExpectBlock("dts_48000_768k.dts", t);
    }
}

}  // namespace
