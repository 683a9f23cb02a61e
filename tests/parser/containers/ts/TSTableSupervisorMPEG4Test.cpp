// MPEG-4 systems content through the table supervisor: the PMT's initial
// object descriptor registers the object-descriptor stream's PID, whose
// ISO/IEC 14496 sections then carry the ES descriptors of an AAC and an
// H.264 SL-packetised PID. Laid out once by hand and once by the writers.
#include "parser/containers/ts/TSTableSupervisor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"
#include "tests/parser/containers/mpeg4/MPEG4TestBytes.h"
#include "tests/parser/containers/ts/SupervisorTestSupport.h"

namespace {

using MPEG4Test::Bytes;
using TSTest::RecordingSupervisor;
using SPL_MPEG4::MPEG4DescriptorES;

constexpr uint16_t kPMTPID = 0x0100;
constexpr uint16_t kODPID = 0x0101;
constexpr uint16_t kAACPID = 0x0102;
constexpr uint16_t kAVCPID = 0x0103;
constexpr uint16_t kODESID = 0x0065;
constexpr uint16_t kAACESID = 0x0101;
constexpr uint16_t kAVCESID = 0x0201;

Bytes SLDescriptor(uint16_t esId) { return {0x1E, 0x02, static_cast<uint8_t>(esId >> 8), static_cast<uint8_t>(esId)}; }

// The long SPS makes the object-descriptor section span two packets.
const Bytes kLongSPS = [] {
    Bytes sps(200);
    sps[0] = 0x67;
    for (size_t i = 1; i < sps.size(); ++i) sps[i] = static_cast<uint8_t>(i);
    return sps;
}();

struct Layout {
    Bytes iod;                // the IOD_descriptor
    Bytes objectDescriptors;  // the update command's content
    Bytes slHeader;           // of the object-descriptor stream's sections
};

Layout HandLaid() {
    Layout l;
    l.iod = MPEG4Test::IOD(MPEG4Test::ES(kODESID, MPEG4Test::Join({MPEG4Test::DecoderConfig(0x01, 1, {}),
                                                                   MPEG4Test::kSLConfigExplicit})));
    const Bytes avcInfo = MPEG4Test::Framed(0x05, MPEG4Test::AVCRecord(kLongSPS, MPEG4Test::kPPS));
    l.objectDescriptors = MPEG4Test::Join(
        {MPEG4Test::OD(1, MPEG4Test::ES(kAACESID, MPEG4Test::Join({MPEG4Test::AACDecoderConfig(),
                                                                   MPEG4Test::kSLConfigPredefined2}))),
         MPEG4Test::OD(2, MPEG4Test::ES(kAVCESID, MPEG4Test::Join({MPEG4Test::DecoderConfig(0x21, 4, avcInfo),
                                                                   MPEG4Test::kSLConfigExplicit})))});
    // Start, end and random access flags, a composition time stamp.
    l.slHeader = {0xE8, 0x00, 0x05, 0x7E, 0x40};
    return l;
}

// The same content built field by field and written by the descriptor
// classes, its SL configurations explicit.
Layout Written() {
    SPL_MPEG4::MPEG4DescriptorSLConfig sl;
    sl.useAccessUnitStartFlag = 1;
    sl.useAccessUnitEndFlag = 1;
    sl.useTimeStampsFlag = 1;
    sl.timeStampResolution = 90000;
    sl.timeStampLength = 33;
    sl.valid = 1;

    MPEG4DescriptorES odStream;
    odStream.ES_ID = kODESID;
    odStream.decoderConfig.objectTypeIndication = 0x01;
    odStream.decoderConfig.streamType = 1;
    odStream.decoderConfig.valid = 1;
    odStream.slConfig = sl;
    odStream.valid = 1;
    SPL_MPEG4::MPEG4DescriptorIOD iod;
    iod.ObjectDescriptorID = 1;
    iod.includeInlineProfileLevelFlag = 1;
    iod.audioProfileLevelIndication = 0x29;
    iod.OnESDescriptor(odStream);

    MPEG4DescriptorES aac;
    aac.ES_ID = kAACESID;
    aac.decoderConfig.objectTypeIndication = 0x40;
    aac.decoderConfig.streamType = 5;
    aac.decoderConfig.avgBitrate = 96000;
    aac.decoderConfig.valid = 1;
    auto& asc = aac.decoderConfig.decoderSpecificInfo.audio;
    asc.audioObjectType = 2;
    asc.samplingFrequencyIndex = 3;
    asc.channelConfiguration = 1;
    asc.present = 1;
    aac.decoderConfig.decoderSpecificInfo.valid = 1;
    aac.slConfig = sl;
    aac.valid = 1;

    MPEG4DescriptorES avc;
    avc.ES_ID = kAVCESID;
    avc.decoderConfig.objectTypeIndication = 0x21;
    avc.decoderConfig.streamType = 4;
    avc.decoderConfig.valid = 1;
    auto& record = avc.decoderConfig.decoderSpecificInfo.avc;
    record.configurationVersion = 1;
    record.AVCProfileIndication = 0x4D;
    record.AVCLevelIndication = 0x1F;
    record.lengthSizeMinusOne = 3;
    record.sequenceParameterSets = {kLongSPS};
    record.pictureParameterSets = {MPEG4Test::kPPS};
    record.present = 1;
    avc.decoderConfig.decoderSpecificInfo.valid = 1;
    avc.slConfig = sl;
    avc.valid = 1;

    SPL_MPEG4::MPEG4DescriptorOD od1, od2;
    od1.ObjectDescriptorID = 1;
    od1.OnESDescriptor(aac);
    od2.ObjectDescriptorID = 2;
    od2.OnESDescriptor(avc);

    Layout l;
    l.iod = MPEG4Test::Written(iod);
    l.objectDescriptors = MPEG4Test::Join({MPEG4Test::Written(od1), MPEG4Test::Written(od2)});
    // Start and end flags, no time stamps.
    l.slHeader = {0xC0};
    return l;
}

std::vector<Bytes> Stream(const Layout& l) {
    // The IOD is not the first descriptor of the program loop, and the one
    // after it would read as an ES descriptor if the IOD's walk ran on.
    const Bytes programInfo = MPEG4Test::Join({{0x05, 0x04, 'M', 'P', '4', 'S'}, l.iod, {0x03, 0x03, 0x00, 0x77, 0x00}});
    const Bytes pmt = TSTest::PMTSection(1, kAVCPID, programInfo,
                                         {{0x13, kODPID, SLDescriptor(kODESID)},
                                          {0x12, kAACPID, SLDescriptor(kAACESID)},
                                          {0x12, kAVCPID, SLDescriptor(kAVCESID)}});
    const Bytes section = TSTest::Section(
        0x05, kODESID, 0, MPEG4Test::Join({l.slHeader, MPEG4Test::Framed(0x01, l.objectDescriptors)}));
    uint8_t patCounter = 0, pmtCounter = 0, odCounter = 0;
    std::vector<Bytes> packets = TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}}), patCounter);
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, pmt, pmtCounter)) packets.push_back(p);
    for (const Bytes& p : TSTest::PacketizeSection(kODPID, section, odCounter)) packets.push_back(p);
    return packets;
}

void ExpectStreams(const RecordingSupervisor& s, uint32_t sampleRate, uint8_t channels, uint8_t profile) {
    ASSERT_NE(s.FindSectionPID(kODPID), nullptr);
    EXPECT_EQ(s.FindSectionPID(kODPID)->kind, SPL_TS::TSTableSupervisor::SectionKind_14496);
    EXPECT_EQ(s.FindSectionPID(kAACPID), nullptr);
    EXPECT_EQ(s.FindSectionPID(kAVCPID), nullptr);

    ASSERT_EQ(s.GetIOD().GetESDescriptorCount(), 1u);
    EXPECT_EQ(s.GetIOD().GetESDescriptor(0).ES_ID, kODESID);
    EXPECT_EQ(s.GetIOD().FindESDescriptor(0x77), nullptr);

    const SPL_TS::TSSection14496& sections = s.GetSection14496();
    ASSERT_EQ(sections.GetObjectDescriptorCount(), 2u);
    const SPL_TS::TSTablePMT::EntryPMT* aacEntry = s.FindPMTEntry(kAACPID);
    ASSERT_NE(aacEntry, nullptr);
    const MPEG4DescriptorES* aac = sections.FindESDescriptor(aacEntry->GetSLESId());
    ASSERT_NE(aac, nullptr);
    EXPECT_EQ(aac->decoderConfig.streamType, 5);
    EXPECT_EQ(aac->decoderConfig.avgBitrate, 96000u);
    const auto& asc = aac->decoderConfig.decoderSpecificInfo.audio;
    ASSERT_TRUE(asc.IsPresent());
    EXPECT_EQ(asc.audioObjectType, 2);
    EXPECT_EQ(asc.samplingFrequency, sampleRate);
    EXPECT_EQ(asc.channelConfiguration, channels);
    EXPECT_TRUE(aac->slConfig.IsValid());
    EXPECT_EQ(aac->slConfig.useTimeStampsFlag, 1);

    const MPEG4DescriptorES* avc = sections.FindESDescriptor(s.FindPMTEntry(kAVCPID)->GetSLESId());
    ASSERT_NE(avc, nullptr);
    EXPECT_EQ(avc->decoderConfig.streamType, 4);
    const auto& record = avc->decoderConfig.decoderSpecificInfo.avc;
    ASSERT_TRUE(record.IsPresent());
    EXPECT_EQ(record.AVCProfileIndication, profile);
    EXPECT_EQ(record.lengthSizeMinusOne, 3);
    ASSERT_EQ(record.GetSequenceParameterSetCount(), 1u);
    EXPECT_EQ(record.GetSequenceParameterSet(0), kLongSPS);
    ASSERT_EQ(record.GetPictureParameterSetCount(), 1u);
    EXPECT_EQ(record.GetPictureParameterSet(0), MPEG4Test::kPPS);
    EXPECT_EQ(avc->slConfig.timeStampLength, 33);
    EXPECT_EQ(avc->slConfig.timeStampResolution, 90000u);
}

TEST(TSTableSupervisorMPEG4Test, HandLaidObjectDescriptorStream) {
    const std::vector<Bytes> packets = Stream(HandLaid());
    ASSERT_EQ(packets.size(), 4u);  // PAT, PMT, two packets of the section
    RecordingSupervisor s;
    for (const Bytes& p : packets) s.Feed(p);
    ExpectStreams(s, 44100, 2, 0x64);
}

TEST(TSTableSupervisorMPEG4Test, WrittenObjectDescriptorStream) {
    const Layout written = Written();
    // The writers' AVC descriptor is longer than 127 bytes: its size field
    // takes two bytes.
    ASSERT_GT(written.objectDescriptors.size(), 200u);
    RecordingSupervisor s;
    for (const Bytes& p : Stream(written)) s.Feed(p);
    ExpectStreams(s, 48000, 1, 0x4D);
    EXPECT_EQ(s.GetIOD().audioProfileLevelIndication, 0x29);
}

TEST(TSTableSupervisorMPEG4Test, SectionsBeforeTheirPMTAreIgnored) {
    std::vector<Bytes> packets = Stream(HandLaid());
    RecordingSupervisor s;
    s.Feed(packets[0]);
    EXPECT_FALSE(s.Feed(packets[2]));
    EXPECT_FALSE(s.Feed(packets[3]));
    s.Feed(packets[1]);
    EXPECT_EQ(s.GetSection14496().GetObjectDescriptorCount(), 0u);
    // A repetition after the PMT is read.
    s.Feed(packets[2]);
    s.Feed(packets[3]);
    EXPECT_EQ(s.GetSection14496().GetObjectDescriptorCount(), 2u);
}

TEST(TSTableSupervisorMPEG4Test, SectionPIDWithoutKnownSLConfiguration) {
    // A new PMT version names another ES_ID for the object-descriptor PID,
    // one the IOD does not know: its sections are passed over.
    const std::vector<Bytes> packets = Stream(HandLaid());
    RecordingSupervisor s;
    s.Feed(packets[0]);
    s.Feed(packets[1]);
    const Bytes pmt = TSTest::PMTSection(1, kAVCPID, HandLaid().iod, {{0x13, kODPID, SLDescriptor(0x0066)}}, 1);
    uint8_t counter = 1;
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, pmt, counter)) s.Feed(p);
    ASSERT_NE(s.FindSectionPID(kODPID), nullptr);
    EXPECT_TRUE(s.Feed(packets[2]));
    EXPECT_EQ(s.GetSection14496().GetObjectDescriptorCount(), 0u);
}

TEST(TSTableSupervisorMPEG4Test, NoSLStreamsNoIODParse) {
    // Without a stream_type 0x12 or 0x13 entry the IOD is not looked at.
    RecordingSupervisor s;
    uint8_t c0 = 0, c1 = 0;
    for (const Bytes& p : TSTest::PacketizeSection(0, TSTest::PATSection(1, {{1, kPMTPID}}), c0)) s.Feed(p);
    const Bytes pmt = TSTest::PMTSection(1, kAVCPID, HandLaid().iod, {{0x1B, kODPID, SLDescriptor(kODESID)}});
    for (const Bytes& p : TSTest::PacketizeSection(kPMTPID, pmt, c1)) s.Feed(p);
    EXPECT_EQ(s.GetIOD().GetESDescriptorCount(), 0u);
    EXPECT_EQ(s.FindSectionPID(kODPID), nullptr);
}

}  // namespace
