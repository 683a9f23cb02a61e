// Every audio detector over every audio fixture: real streams made by
// ffmpeg and hand-built runs of the frames ffmpeg does not write. Only the
// detector of the fixture's own format may accept it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMHdr.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMHdr.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "tests/parser/elementary/support/AudioFixtures.h"
#include "tests/parser/elementary/support/PesPayloads.h"
#include "tests/support/TestData.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A fixture as a byte stream and as packets (for the formats that carry one
// header per packet; byte streams are cut into 184-byte packets as a
// transport stream would).
struct Fixture {
    // Used in failure messages only; the verdict depends on format.
    std::string name;
    // Compared as text with Detector::format, so both must be spelled alike.
    std::string format;
    Bytes bytes;
    std::vector<Bytes> packets;
};

// The last packet takes what is left: 400 bytes cut by 184 give 184, 184 and 32. Empty input gives
// no packets. A size of 0 would never advance the loop.
std::vector<Bytes> Cut(const Bytes& bytes, size_t size) {
    std::vector<Bytes> packets;
    for (size_t at = 0; at < bytes.size(); at += size) {
        packets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + size)));
    }
    return packets;
}

Bytes Join(const std::vector<Bytes>& packets) {
    Bytes bytes;
    for (const Bytes& p : packets) {
        AudioFixtures::Append(bytes, p);
    }
    return bytes;
}

Fixture ByteStream(std::string name, std::string format, Bytes bytes) {
    // Must come before the return, which moves bytes away.
    std::vector<Bytes> packets = Cut(bytes, 184);
    return {std::move(name), std::move(format), std::move(bytes), std::move(packets)};
}

// Pieces are first joined to whole packets, because the packet detectors expect a header at the
// front of each entry. The same packets run together become the byte stream for the other
// detectors.
Fixture PacketStream(std::string name, std::string format, const std::vector<PesPayloads::Piece>& pieces) {
    std::vector<Bytes> packets;
    for (const auto& piece : PesPayloads::JoinPackets(pieces)) {
        packets.push_back(piece.bytes);
    }
    Bytes bytes = Join(packets);
    return {std::move(name), std::move(format), std::move(bytes), std::move(packets)};
}

// frmsiz is the frame length in 16-bit words less one, so 127, 255 and 383 mean frames of 256, 512
// and 768 bytes, growing with the one, two and three blocks of numblkscod 0, 1 and 2. acmod 7 with
// lfeon is 5.1.
Bytes Eac3Run(uint32_t numblkscod, uint32_t frmsiz) {
    AudioFixtures::Eac3 f;
    f.numblkscod = numblkscod;
    f.frmsiz = frmsiz;
    f.acmod = 7;
    f.lfeon = 1;
    return AudioFixtures::Repeat(AudioFixtures::Eac3Frame(f), 40);
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> all;
    for (const char* name :
         {"audio.mp2", "mp2_24000_64k_mono.mp2", "mp3_44100_128k_stereo.mp3", "mp3_22050_64k_mono.mp3"}) {
        all.push_back(ByteStream(name, "mpegaudio", TestData::ReadFile(name)));
    }
    AudioFixtures::MpegAudio layer1;
    // The header's layer code counts backwards, so 3 is Layer I. In MPEG-1, bitrate index 12 is
    // 384 kbit/s and sampling index 1 is 48 kHz: 12 * 384000 / 48000 = 96 slots of 4 bytes, a
    // frame of 384 bytes.
    layer1.layer = 3;
    layer1.bitrateIndex = 12;
    layer1.samplingIndex = 1;
    all.push_back(
        ByteStream("layer I run", "mpegaudio", AudioFixtures::Repeat(AudioFixtures::MpegAudioFrame(layer1, 384), 40)));
    // AC-3 and E-AC-3 share one label because the same descriptor has to accept both.
    for (const char* name : {"ac3_448k_6ch.ac3", "audio.ac3", "ac3_44100_192k_mono.ac3", "eac3_384k_6ch.eac3"}) {
        all.push_back(ByteStream(name, "ac3", TestData::ReadFile(name)));
    }
    all.push_back(ByteStream("E-AC-3 one block", "ac3", Eac3Run(0, 127)));
    all.push_back(ByteStream("E-AC-3 two blocks", "ac3", Eac3Run(1, 255)));
    all.push_back(ByteStream("E-AC-3 three blocks", "ac3", Eac3Run(2, 383)));
    for (const char* name : {"aac_44100_stereo.aac", "audio.aac"}) {
        all.push_back(ByteStream(name, "adts", TestData::ReadFile(name)));
    }
    all.push_back(ByteStream("aac_latm.loas", "loas", TestData::ReadFile("aac_latm.loas")));
    all.push_back(ByteStream("LOAS run", "loas", AudioFixtures::Repeat(AudioFixtures::LoasFrame({}), 30)));
    all.push_back(ByteStream("dts_48000_768k.dts", "dts", TestData::ReadFile("dts_48000_768k.dts")));
    all.push_back(ByteStream("DTS core run", "dts", AudioFixtures::Repeat(AudioFixtures::DtsCoreFrame({}), 12)));
    AudioFixtures::DtsHd hd;
    std::vector<uint8_t> hdRun;
    for (int i = 0; i < 12; ++i) {
        // Every third substream (i = 2, 5, 8, 11) leaves out the static fields, so the detector
        // must hold on through a mix of both header forms. hd is reused between passes, which is
        // why the flag and its header size are both set each time.
        hd.staticFields = i % 3 != 2;
        hd.headerSize = hd.staticFields ? 16 : 12;
        AudioFixtures::Append(hdRun, AudioFixtures::DtsHdSubstream(hd));
    }
    all.push_back(ByteStream("DTS-HD run", "dtshd", hdRun));
    all.push_back(
        PacketStream("s302m.ts", "aes3", PesPayloads::FromTransportStream(TestData::ReadFile("s302m.ts"), 0x100)));
    all.push_back(PacketStream("pcm_bluray.m2ts", "bluray",
                               PesPayloads::FromTransportStream(TestData::ReadFile("pcm_bluray.m2ts"), 0x1100)));
    // The same file also supplies the AC-3 and MPEG audio of the payload tests; substream 0xA0
    // picks out its LPCM. The packets still begin with the substream id byte, which the lpcm
    // detector steps over.
    all.push_back(PacketStream("dvd_ac3_lpcm_mp2.vob LPCM", "lpcm",
                               PesPayloads::FromProgramStream(TestData::ReadFile("dvd_ac3_lpcm_mp2.vob"), 0xBD, 0xA0)));
    return all;
}

// The detectors, each over what it judges. The packet formats are judged
// as the detection set does: a second packet whose header agrees with the
// first (LPCM headers also plausible), or AES3's own run of four.
struct Detector {
    // Need not be unique: "ac3" is listed twice, with different last arguments to Detect, and both
    // entries must give the same verdicts.
    std::string format;
    // Takes the whole fixture so that each detector can choose between bytes and packets.
    std::function<bool(const Fixture&)> accepts;
};

uint32_t Size(const Bytes& b) { return static_cast<uint32_t>(b.size()); }

// The first header that parses becomes the reference and stays it, even when later ones differ.
// Formats A, B, A are accepted, while A, B, B are not. Packets that do not parse are passed over,
// so the agreeing two need not be neighbours.
template <typename Hdr, typename Parse>
bool TwoAgreeingPackets(const Fixture& f, Parse parse) {
    Hdr reference;
    for (const Bytes& p : f.packets) {
        // A new header for each packet, so nothing left by a failed parse reaches the next.
        Hdr h;
        if (!parse(h, p)) {
            continue;
        }
        // Relies on a default-constructed header being invalid, which marks that no reference has
        // been taken yet.
        if (!reference.IsValid()) {
            reference = h;
        } else if (reference.IsSameFormat(h)) {
            return true;
        }
    }
    return false;
}

// Each call builds its descriptor anew, so no state passes from one fixture to the next and the
// order of the matrix does not matter.
std::vector<Detector> Detectors() {
    return {
        {"mpegaudio",
         [](const Fixture& f) { return SPL_AES::AESStreamDescriptor{}.Detect(f.bytes.data(), Size(f.bytes), 1); }},
        {"ac3",
         [](const Fixture& f) { return SPL_AC3::AC3StreamDescriptor{}.Detect(f.bytes.data(), Size(f.bytes), 1); }},
        {"ac3",
         [](const Fixture& f) { return SPL_AC3::AC3StreamDescriptor{}.Detect(f.bytes.data(), Size(f.bytes), 0); }},
        {"adts",
         [](const Fixture& f) { return SPL_AAC::AACStreamDescriptor{}.Detect(f.bytes.data(), Size(f.bytes), 1); }},
        {"loas",
         [](const Fixture& f) { return SPL_AAC::AACStreamDescriptor{}.DetectLOAS(f.bytes.data(), Size(f.bytes)); }},
        {"dts",
         [](const Fixture& f) {
             return SPL_DTS::DTSStreamDescriptor{}.Detect(f.bytes.data(), static_cast<int32_t>(f.bytes.size()), false);
         }},
        {"dtshd",
         [](const Fixture& f) {
             return SPL_DTS::DTSHDStreamDescriptor{}.Detect(f.bytes.data(), static_cast<int32_t>(f.bytes.size()),
                                                            false);
         }},
        {"aes3",
         [](const Fixture& f) {
             // One descriptor for all packets of the fixture: its run builds up across calls, so
             // constructing it inside the loop would lose the count.
             SPL_AES3::AES3StreamDescriptor d;
             for (const Bytes& p : f.packets) {
                 if (d.Detect(p.data(), static_cast<int32_t>(p.size()))) {
                     return true;
                 }
             }
             return false;
         }},
        {"bluray",
         [](const Fixture& f) {
             return TwoAgreeingPackets<SPL_AVCHDLPCM::AVCHDLPCMHdr>(
                 f, [](SPL_AVCHDLPCM::AVCHDLPCMHdr& h, const Bytes& p) {
                     // The Blu-ray header starts at the packet's first byte, unlike the DVD one
                     // below, which starts at the second.
                     return h.Parse(p.data(), static_cast<int32_t>(p.size()));
                 });
         }},
        {"lpcm",
         [](const Fixture& f) {
             return TwoAgreeingPackets<SPL_LPCM::LPCMHdr>(f, [](SPL_LPCM::LPCMHdr& h, const Bytes& p) {
                 // The order matters: the size test guards both the pointer step and the
                 // subtraction, and IsPlausible looks at fields that Parse must have filled first.
                 // A packet of one byte is refused without being parsed.
                 return p.size() > 1 && h.Parse(p.data() + 1, static_cast<int32_t>(p.size() - 1)) && h.IsPlausible();
             });
         }},
    };
}

// The one pair no header test can tell apart: every Blu-ray LPCM packet
// header also reads as a valid SMPTE 302M header (its fourth byte's low bits
// are reserved zeros). Neither is ever guessed from the payload: AES3 is
// tried only on a PID registered "BSSD", Blu-ray LPCM only on stream_type
// 0x80 registered "HDMV".
bool KnownCollision(const std::string& detector, const std::string& fixture) {
    // Holds in one direction only: the Blu-ray detector must still refuse the AES3 fixture.
    return detector == "aes3" && fixture == "bluray";
}

TEST(DetectorMatrixTest, OnlyTheRightDetectorAccepts) {
    const std::vector<Fixture> fixtures = Fixtures();
    const std::vector<Detector> detectors = Detectors();
    for (const Fixture& f : fixtures) {
        // An empty fixture would be refused by detectors of other formats without testing
        // anything.
        ASSERT_FALSE(f.bytes.empty()) << f.name;
        for (const Detector& d : detectors) {
            // Compared for equality, so a missed acceptance fails like a false one. That includes
            // the known collision: should the AES3 detector begin to refuse Blu-ray LPCM, this
            // test fails and KnownCollision has to change with it.
            const bool expected = d.format == f.format || KnownCollision(d.format, f.format);
            EXPECT_EQ(d.accepts(f), expected) << d.format << " detector on " << f.name;
        }
    }
}

}  // namespace
