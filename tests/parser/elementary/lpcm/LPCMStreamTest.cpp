/*
 * Feeds built and real DVD LPCM packets to the stream parser and checks which pieces raise a
 * header event. Packet supplies the synthetic bytes, while the program stream test cuts its
 * packets out of .vob files and compares them with probe data. In each case the recorder is
 * attached as a listener before the first Process call, since its seen list is what the checks
 * read afterwards. The last argument of Process marks a packet start, and a return of true goes
 * with one recorded header. The final test covers the descriptor, which counts as detected once it
 * holds a reference header.
 */
#include <gtest/gtest.h>

#include "parser/elementary/lpcm/LPCMStream.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/LoopDriver.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/parser/elementary/support/ProbeOracle.h"
#include "tests/support/TestData.h"

namespace {

using Recorder = LoopDriver::HeaderRecorder<SPL_LPCM::LPCMStream, SPL_LPCM::LPCMHdr>;

// The substream id 0xA0 goes before the six header bytes, so the result is 7 bytes plus filler.
// The samples argument counts filler bytes, not audio samples, and with 0 the packet is the
// shortest one Process accepts.
std::vector<uint8_t> Packet(const AudioFixtures::DvdLpcm& f, size_t samples) {
    std::vector<uint8_t> bytes = {0xA0};
    AudioFixtures::Append(bytes, AudioFixtures::DvdLpcmHeader(f));
    bytes.resize(bytes.size() + samples, 0x12);
    return bytes;
}

TEST(LPCMStreamTest, OneEventPerPacketStartAndNoneForContinuations) {
    SPL_LPCM::LPCMStream stream;
    Recorder recorder;
    stream.AddListener(&recorder);
    // One id byte, 6 header bytes and 2000 filler bytes make 2007, which is why the continuation
    // is handed over at position 3007.
    std::vector<uint8_t> packet = Packet(AudioFixtures::DvdLpcm{}, 2000);
    // A continuation piece that happens to look like a header.
    const std::vector<uint8_t> continuation = Packet(AudioFixtures::DvdLpcm{}, 100);
    EXPECT_TRUE(stream.Process(1000, packet.data(), static_cast<int32_t>(packet.size()), false, true));
    // These bytes would parse as a header if they opened a packet, so the refusal has to come from
    // the packet start flag being false.
    EXPECT_FALSE(stream.Process(3007, continuation.data(), static_cast<int32_t>(continuation.size()), false, false));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].position, 1000u);
    EXPECT_EQ(recorder.seen[0].header.GetFrameHeaderCount(), 7);
    EXPECT_EQ(recorder.seen[0].header.GetChannelCount(), 1);
    // The event lived for that call only.
    EXPECT_EQ(stream.GetEvent(), nullptr);
    EXPECT_EQ(stream.GetState(), SPL_LPCM::LPCMStreamState_FrameHeader);
}

TEST(LPCMStreamTest, RefusedPieces) {
    SPL_LPCM::LPCMStream stream;
    Recorder recorder;
    stream.AddListener(&recorder);
    const std::vector<uint8_t> packet = Packet(AudioFixtures::DvdLpcm{}, 0);
    // Substream id plus a cut header.
    for (int32_t size = 0; size < 7; ++size) {
        const std::vector<uint8_t> cut(packet.begin(), packet.begin() + size);
        // Size 0 comes with a null pointer, so the parser has to look at the size before it reads.
        // Sizes 1 to 6 each lack at least one header byte.
        EXPECT_FALSE(stream.Process(0, size == 0 ? nullptr : cut.data(), size, false, true)) << size;
    }
    // Exactly the id and the header, without a single sample byte, is enough for an event.
    EXPECT_TRUE(stream.Process(0, packet.data(), 7, false, true));
    AudioFixtures::DvdLpcm reserved;
    reserved.samplingCode = 3;
    // The 100 filler bytes rule out length as the reason for the refusal; the sampling code is
    // what differs from an accepted packet.
    const std::vector<uint8_t> bad = Packet(reserved, 100);
    EXPECT_FALSE(stream.Process(0, bad.data(), static_cast<int32_t>(bad.size()), false, true));
    // Nine calls were made and the 7-byte one alone left a header.
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(LPCMStreamTest, StreamAndLoopInterfaces) {
    SPL_LPCM::LPCMStream stream(SPL::StreamIdentifier{});
    EXPECT_EQ(stream.GetStream(), &stream);
    EXPECT_EQ(stream.GetElementaryStream(), nullptr);
    EXPECT_EQ(stream.GetProcessedSize(), 0);
    EXPECT_EQ(stream.GetSkipSize(), 0);
    EXPECT_EQ(stream.GetConsumedEnd(), 0);
    SPL::BaseEvent plain;
    SPL::ConsumeInfo info;
    EXPECT_FALSE(stream.OnEvent(&plain, &info));
    EXPECT_TRUE(stream.OnData(0, nullptr, 0, &info, false));
    // The two interfaces each offer a Reset, so the calls go through a reference to the base that
    // is meant. No expectation follows them: they have to return normally.
    SPL::ParserProcessorBase& loop = stream;
    loop.Reset();
    loop.Close();
    SPL::BaseEventConsumer& consumer = stream;
    consumer.Reset();
}

TEST(LPCMStreamTest, DvdProgramStreamPackets) {
    for (const char* name : {"dvd_ac3_lpcm_mp2.vob", "mpeg2_ac3_lpcm.vob"}) {
        const std::vector<uint8_t> file = TestData::ReadFile(name);
        // The substream id stays at index 0 of each piece, as Process expects, so the frame count
        // is found at index 1 further down.
        const std::vector<PesPayloads::Piece> packets = PesPayloads::FromProgramStream(file, 0xBD, 0xA0);
        const ProbeOracle::Probe probe = ProbeOracle::Read(name);
        const ProbeOracle::Stream* lpcm = nullptr;
        for (const auto& s : probe.streams) {
            if (s.codecName == "pcm_dvd") {
                lpcm = &s;
            }
        }
        ASSERT_NE(lpcm, nullptr) << name;
        const std::vector<ProbeOracle::Packet> oracle = probe.PacketsOf(lpcm->index);
        // The loop below indexes both lists with the same i, so a difference in length has to end
        // the test here.
        ASSERT_EQ(packets.size(), oracle.size()) << name;

        SPL_LPCM::LPCMStream stream;
        Recorder recorder;
        stream.AddListener(&recorder);
        for (size_t i = 0; i < packets.size(); ++i) {
            const auto& p = packets[i].bytes;
            // ffmpeg's packet is the payload after the substream id, frame
            // count and access-unit pointer.
            EXPECT_EQ(p.size() - 4, oracle[i].size) << name << " packet " << i;
            // As the container hands it: the first piece with the packet
            // start, the rest as continuation.
            const auto first = static_cast<int32_t>(std::min<size_t>(p.size(), 184));
            EXPECT_TRUE(stream.Process(packets[i].position, p.data(), first, false, true));
            // A packet of 184 bytes or fewer leaves a remainder of size 0, which must be refused
            // like any other continuation.
            EXPECT_FALSE(stream.Process(packets[i].position + first, p.data() + first,
                                        static_cast<int32_t>(p.size()) - first, false, false));
        }
        ASSERT_EQ(recorder.seen.size(), packets.size()) << name;
        for (size_t i = 0; i < recorder.seen.size(); ++i) {
            const SPL_LPCM::LPCMHdr& h = recorder.seen[i].header;
            EXPECT_EQ(recorder.seen[i].position, packets[i].position);
            EXPECT_EQ(h.GetSamplingFrequency(), lpcm->sampleRate) << name;
            EXPECT_EQ(h.GetChannelCount(), lpcm->channels) << name;
            EXPECT_EQ(h.GetBitsPerSample(), 16) << name;
            EXPECT_TRUE(h.IsPlausible()) << name << " packet " << i;
            // Seven frame headers, for example, give 7 * 16666 = 116662.
            EXPECT_EQ(h.GetDuration(), h.GetFrameHeaderCount() * 16666u);
            // ffmpeg writes 7 frame headers in every packet, short or long.
            EXPECT_EQ(h.GetFrameHeaderCount(), packets[i].bytes[1]) << name << " packet " << i;
            EXPECT_GE(h.GetFirstAccessUnitPointer(), 4) << name << " packet " << i;
        }
    }
}

TEST(LPCMStreamDescriptorTest, DetectedWithAValidReference) {
    SPL_LPCM::LPCMStreamDescriptor d;
    EXPECT_FALSE(d.IsDetected());
    const std::vector<uint8_t> bytes = AudioFixtures::DvdLpcmHeader(AudioFixtures::DvdLpcm{});
    SPL_LPCM::LPCMHdr h;
    // Parse starts at the header itself, so the bytes come without the substream id that Process
    // needs in front.
    ASSERT_TRUE(h.Parse(bytes.data(), 6));
    d.SetReferenceHeader(h);
    EXPECT_TRUE(d.IsDetected());
    SPL_LPCM::LPCMStreamDescriptor fromHeader(h);
    EXPECT_TRUE(fromHeader.IsDetected());
    SPL_LPCM::LPCMStreamDescriptor copy(fromHeader);
    EXPECT_TRUE(copy.IsDetected());
    EXPECT_EQ(copy.GetReferenceHeader().GetFrameHeaderCount(), 7);
    d.Reset();
    EXPECT_TRUE(d.IsDetected());  // a reset leaves the reference
}

}  // namespace
