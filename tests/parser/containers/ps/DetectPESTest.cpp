// The program-stream and PES-stream tests, on hand-made probes and on every
// test stream beside the other container tests.

#include "parser/containers/ps/DetectPES.h"
#include "parser/containers/pva/PVAStreamDescriptor.h"
#include "parser/containers/ss/SSSystemStreamDescriptor.h"
#include "parser/containers/ts/TSStreamDescriptor.h"

#include "tests/parser/containers/ps/PSTestSupport.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PSTest::Bytes;

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The payload byte 0x42 cannot form a 00 00 01 start code, so the only start codes in a probe are
// those of the packets and pack headers joined into it. An unbounded packet states no length, and
// its end shows only in what follows it.
Bytes Pes(uint8_t streamId, size_t payload, bool unbounded = false) {
    PSTest::PesFields fields;
    fields.streamId = streamId;
    fields.pts = 9000;
    fields.payload = Bytes(payload, 0x42);
    fields.unbounded = unbounded;
    return PSTest::PesPacket(fields);
}

// Filler without a start code. It gives a detector bytes to look at behind the last packet; the
// case with too little after the pack header fails just because this is missing.
const Bytes kTail(40, 0x55);

bool IsProgramStream(const Bytes& b) {
    return SPL_PS::DetectPES::DetectProgramStream(b.data(), static_cast<uint32_t>(b.size()));
}
bool IsPESStream(const Bytes& b) { return SPL_PS::DetectPES::DetectPESStream(b.data(), static_cast<uint32_t>(b.size())); }

TEST(DetectPESTest, ProgramStream) {
    const Bytes pack = PSTest::PackHeader(1000, 0, 5000);
    const Bytes bounded = Pes(0xE0, 200);
    struct Case {
        const char* name;
        Bytes probe;
        bool expected;
    };
    // A match takes both a pack header and a PES packet confirmed by what comes after it, in
    // either order. A bounded packet leads by its length to the next start code, while an
    // unbounded one needs a later pack header. Packets without a pack header, or a pack header
    // without packets, are not enough. In the MPEG-1 case the length 20 is right (0x0F and 19
    // zeros), but an MPEG-2 PES header has 10 as the top two bits after the length, and 0x0F has
    // 00.
    const Case cases[] = {
        // An unbounded packet counts when a pack header follows it.
        {"a pack header, then an unbounded PES packet", Join({pack, Pes(0xE0, 100, true), kTail}), false},
        {"a pack header, an unbounded PES packet, a pack header", Join({pack, Pes(0xE0, 100, true), pack, kTail}),
         true},
        {"an unbounded PES packet, then a pack header", Join({Pes(0xE0, 100, true), pack, kTail}), true},
        {"only unbounded PES packets", Join({Pes(0xE0, 100, true), Pes(0xC0, 100, true), Pes(0xE0, 100, true), kTail}),
         false},
        {"a bounded PES packet followed by a pack header", Join({bounded, pack, kTail}), true},
        {"a bounded PES packet followed by a pack header with too little after it", Join({bounded, pack}), false},
        {"a pack, a bounded PES packet and another at its end", Join({pack, bounded, Pes(0xC0, 50), kTail}), true},
        {"bounded PES packets alone", Join({bounded, Pes(0xC0, 50), bounded, kTail}), false},
        {"a pack header alone", Join({pack, kTail, kTail}), false},
        {"MPEG-1 style packets are no PES packets", Join({Bytes{0, 0, 1, 0xE0, 0, 20, 0x0F}, Bytes(19, 0), pack, kTail}),
         false},
        {"nothing", Bytes(1000, 0x00), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsProgramStream(c.probe), c.expected);
    }
    // A null probe is refused even when the size claims 100 bytes.
    EXPECT_FALSE(SPL_PS::DetectPES::DetectProgramStream(nullptr, 100));
}

TEST(DetectPESTest, PESStream) {
    // The two packets differ in stream id and length, so it takes each packet's own length to land
    // on the next one.
    const Bytes a = Pes(0xE0, 300);
    const Bytes b = Pes(0xC0, 120);
    struct Case {
        const char* name;
        Bytes probe;
        bool expected;
    };
    // Five packets in an unbroken chain are needed. The stray byte splits six packets into runs of
    // 2 and 4, and the pack header splits five into 2 and 3, so neither probe matches. Leading
    // garbage is skipped. A padding packet counts inside the chain, where it makes up the fifth,
    // but a probe that opens with one is refused although five packets follow it.
    const Case cases[] = {
        {"five back-to-back bounded packets", Join({a, b, a, b, a, kTail}), true},
        {"four", Join({a, b, a, b, kTail}), false},
        {"the third one byte late", Join({a, b, Bytes{0x55}, a, b, a, b, kTail}), false},
        {"garbage before the first", Join({Bytes(77, 0x11), a, b, a, b, a, kTail}), true},
        {"padding first", Join({PSTest::PlainPesPacket(0xBE, Bytes(100, 0xFF)), a, b, a, b, a, kTail}), false},
        {"padding later", Join({a, PSTest::PlainPesPacket(0xBE, Bytes(100, 0xFF)), a, b, a, kTail}), true},
        {"unbounded packets, each followed by the next", Join({Pes(0xE0, 100, true), Pes(0xE0, 100, true),
                                                              Pes(0xE0, 100, true), Pes(0xE0, 100, true),
                                                              Pes(0xE0, 100, true), kTail}),
         true},
        {"a pack header breaks a bounded chain", Join({a, b, PSTest::PackHeader(1, 0, 1), a, b, a, kTail}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPESStream(c.probe), c.expected);
    }
}

// Every test stream through the container tests in the demultiplexer's
// order: transport stream, program stream, PES stream, MPEG-1 system stream
// by packs, then by packet chain, PVA.
std::string FirstContainerTest(const Bytes& probe) {
    // The first test to match decides, so the result depends on the order as much as on the tests
    // themselves. It has to be kept in step with the demultiplexer for the expected names to mean
    // anything.
    const auto size = static_cast<uint32_t>(probe.size());
    SPL_TS::TSStreamDescriptor ts;
    if (ts.Detect(probe.data(), size)) {
        return "ts";
    }
    // Asked before the PES test because a pack may hold five back-to-back packets, which is just
    // the chain that test looks for.
    if (SPL_PS::DetectPES::DetectProgramStream(probe.data(), size)) {
        return "ps";
    }
    if (SPL_PS::DetectPES::DetectPESStream(probe.data(), size)) {
        return "pes";
    }
    SPL_SS::SSSystemStreamDescriptor ss;
    if (ss.Detect(probe.data(), size)) {
        return "ss";
    }
    // Runs on the same object after its Detect has declined, and has its own name so that a
    // failure shows which of the two matched.
    if (ss.DetectPacketChain(probe.data(), size)) {
        return "ss-chain";
    }
    SPL_PVA::PVAStreamDescriptor pva;
    if (pva.Detect(probe.data(), size)) {
        return "pva";
    }
    return "none";
}

TEST(DetectPESTest, EveryTestStreamIsTakenForWhatItIs) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Elementary streams and foreign containers are listed as none: all six tests must decline
    // them, which guards against a chance match in compressed data.
    const Case cases[] = {
        {"mpeg2_ac3_lpcm.vob", "ps"},       {"dvd_ac3_lpcm_mp2.vob", "ps"}, {"dvd_ac3_lpcm_mp2.dvd.mpg", "ps"},
        {"dvd_dts.vob", "ps"},              {"h264_ac3.vob", "ps"},         {"mpeg4_mp2.vob", "ps"},
        {"mpeg1_mp2.mpg", "ss"},            {"mpeg1_2mp2.mpg", "ss"},       {"mpeg1_vcd.mpg", "ss"},
        {"mpeg2_mp2.ts", "ts"},             {"h264_aac.ts", "ts"},          {"mpeg2_mp2.m2ts", "ts"},
        {"mpeg2.m2v", "none"},              {"mpeg1.m1v", "none"},          {"h264.264", "none"},
        {"mpeg4.m4v", "none"},              {"h263_cif.h263", "none"},      {"audio.mp2", "none"},
        {"audio.ac3", "none"},              {"audio.aac", "none"},          {"dts_48000_768k.dts", "none"},
        {"mp3_44100_128k_stereo.mp3", "none"}, {"foreign/clip.avi", "none"}, {"foreign/clip.mkv", "none"},
        {"foreign/clip.mp4", "none"},       {"foreign/clip.wav", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes probe = TestData::ReadFile(c.name);
        // The minimum keeps a shorter file at its own size; a plain resize would pad it with zeros
        // up to 262144 bytes and change what the detectors see.
        probe.resize(std::min<size_t>(probe.size(), 0x40000));  // the demultiplexer's 256 KiB probe
        EXPECT_EQ(FirstContainerTest(probe), c.expected);
    }
}

}  // namespace
