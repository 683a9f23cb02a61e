// A hand-made program stream with every header kind this code reads (pack
// headers with stuffing, a system header, a program stream map, bounded and
// unbounded PES packets, private streams 1 and 2, padding), run through a
// parse loop in many chunkings: every header is seen once at its position
// and every stream's payload comes out whole.

#include "parser/framework/ParserProcessor.h"

#include "tests/parser/containers/ps/PSTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using PSTest::Bytes;
using PSTest::PayloadCollector;
using Key = PSTest::Container::Key;
using Loop = SPL::ParserProcessor<PSTest::Parser, PSTest::Consumer, PSTest::Container>;

Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
        if (bytes[i] == 0x01) {
            bytes[i] = 0x02;  // no start codes inside payloads
        }
    }
    return bytes;
}

struct Source {
    Bytes bytes;
    std::map<Key, Bytes> payloads;
    std::vector<uint64_t> packs;
    std::vector<uint64_t> systemHeaders;
    std::vector<uint64_t> maps;
    std::map<Key, std::vector<uint64_t>> packets;

    void Pack(uint64_t scr, uint8_t stuffing) {
        packs.push_back(bytes.size());
        Append(PSTest::PackHeader(scr, 0, 25200, stuffing));
    }
    void System() {
        systemHeaders.push_back(bytes.size());
        Append(PSTest::SystemHeader(25200, 1, 1, {{0xE0, 1, 230}, {0xC0, 0, 32}, {0xBD, 0, 58}}));
    }
    void Map(const Bytes& descriptors) {
        maps.push_back(bytes.size());
        Append(PSTest::ProgramStreamMap(1, {}, {{0x02, 0xE0, descriptors}, {0x03, 0xC0, {}}}));
    }
    void Pes(const PSTest::PesFields& fields, uint8_t substream = 0) {
        const Key key(fields.streamId, substream);
        packets[key].push_back(bytes.size());
        Bytes& payload = payloads[key];
        payload.insert(payload.end(), fields.payload.begin() + (substream ? 4 : 0), fields.payload.end());
        Append(PSTest::PesPacket(fields));
    }
    void Plain(uint8_t streamId, const Bytes& payload) {
        const Key key(streamId, streamId == 0xBF ? payload[0] : 0);
        packets[key].push_back(bytes.size());
        payloads[key].insert(payloads[key].end(), payload.begin(), payload.end());
        Append(PSTest::PlainPesPacket(streamId, payload));
    }
    void Append(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};

// mapDescriptors: how many 242-byte descriptors the map's video entry has.
Source Build(int mapDescriptors) {
    Source s;
    Bytes ac3 = Pattern(700, 3);
    ac3[0] = 0x80;
    Bytes largeDescriptors;
    for (int i = 0; i < mapDescriptors; ++i) {
        largeDescriptors.push_back(0x80);
        largeDescriptors.push_back(240);
        const Bytes body = Pattern(240, static_cast<uint8_t>(i));
        largeDescriptors.insert(largeDescriptors.end(), body.begin(), body.end());
    }
    s.Pack(1000, 0);
    s.System();
    s.Map(largeDescriptors);
    s.Pes({0xE0, 48600, 45000, Pattern(3000, 1)});
    s.Pes({0xC0, 48120, std::nullopt, Pattern(500, 2)});
    s.Pack(4000, 3);
    s.Pes({0xBD, 48130, std::nullopt, ac3}, 0x80);
    s.Plain(0xBF, Bytes{0x01, 0x55, 0x66, 0x77});
    s.Plain(0xBE, Bytes(100, 0xFF));
    // An unbounded video packet ended by the next pack, one ended by a PES
    // packet right behind it.
    s.Pes({0xE0, 52200, 48600, Pattern(5000, 4), true});
    s.Pack(8000, 7);
    s.Pes({0xE0, 55800, std::nullopt, Pattern(333, 5), true});
    s.Pes({0xC0, 50280, std::nullopt, Pattern(500, 6)});
    s.Pack(9000, 0);
    s.Pes({0xE0, std::nullopt, std::nullopt, Pattern(40, 7)});
    return s;
}

TEST(PSHandMadeStreamTest, EveryHeaderAndPayloadInAnyChunking) {
    // A header is refused until all of it is there, and the parse loop
    // examines a refused sync again only when something after it was
    // accepted in the same input, or when more than its minimum remaining
    // bytes follow it: so a map of 1 KiB is presented in pieces of at least
    // its size, the small map in pieces of any size.
    struct Chunking {
        std::string label;
        std::function<size_t()> chunks;
        int mapDescriptors;
    };
    const std::vector<Chunking> chunkings = {
        {"whole", [] { return size_t{1} << 30; }, 4},     {"1", [] { return size_t{1}; }, 0},
        {"3", [] { return size_t{3}; }, 0},               {"35", [] { return size_t{35}; }, 0},
        {"188", [] { return size_t{188}; }, 0},           {"random small", PSTest::RandomChunks(99, 40), 0},
        {"random", PSTest::RandomChunks(5, 3000), 0},     {"1100", [] { return size_t{1100}; }, 4},
        {"random large", [r = PSTest::RandomChunks(8, 4900)]() mutable { return 1100 + r(); }, 4}};
    for (const auto& [label, chunks, mapDescriptors] : chunkings) {
        SCOPED_TRACE(label);
        const Source source = Build(mapDescriptors);
        std::map<Key, std::unique_ptr<PayloadCollector>> collectors;
        Loop loop;
        loop.GetStream().onNewStream = [&](const Key& key, SPL_PS::PSPESStream& stream) {
            collectors[key] = std::make_unique<PayloadCollector>(key.first == 0xBD ? 4 : 0);
            collectors[key]->source = &source.bytes;
            stream.AddListener(collectors[key].get());
        };
        PSTest::Feed(loop, source.bytes, chunks);

        const PSTest::Container& c = loop.GetStream();
        std::vector<uint64_t> packs, systems, maps;
        for (const auto& [position, h] : c.packs) packs.push_back(position);
        for (const auto& [position, h] : c.systemHeaders) systems.push_back(position);
        for (const auto& [position, h] : c.maps) maps.push_back(position);
        EXPECT_EQ(packs, source.packs);
        EXPECT_EQ(systems, source.systemHeaders);
        EXPECT_EQ(maps, source.maps);
        ASSERT_EQ(c.maps.size(), 1u);
        EXPECT_EQ(c.maps[0].second.GetEntries().size(), 2u);
        EXPECT_EQ(c.maps[0].second.GetEntries()[0].GetDescriptors().GetCount(), static_cast<uint32_t>(mapDescriptors));
        ASSERT_EQ(c.packs.size(), 4u);
        EXPECT_EQ(c.packs[3].second.GetSCRBase(), 9000u);

        ASSERT_EQ(collectors.size(), source.payloads.size());
        for (const auto& [key, expected] : source.payloads) {
            SCOPED_TRACE(std::to_string(key.first) + "/" + std::to_string(key.second));
            ASSERT_TRUE(collectors.count(key));
            const PayloadCollector& got = *collectors[key];
            std::vector<uint64_t> positions;
            for (const auto& h : got.headers) positions.push_back(h.position);
            EXPECT_EQ(positions, source.packets.at(key));
            EXPECT_EQ(got.payload, expected);
            EXPECT_EQ(got.misplaced, 0u);
        }
        const auto& video = collectors[Key(0xE0, 0)]->headers;
        ASSERT_EQ(video.size(), 4u);
        EXPECT_EQ(video[1].pts, 52200u);
        EXPECT_EQ(video[1].dts, 48600u);
        EXPECT_FALSE(video[3].pts.has_value());
    }
}

// A source that ends inside an unbounded video packet: its last bytes,
// which no start code follows, are payload too, wherever the source is cut
// in them (zero bytes that could begin a start code included), and however
// it is presented.
TEST(PSHandMadeStreamTest, UnboundedPacketRunningToTheEndOfTheSource) {
    Bytes last = Pattern(1500, 9);
    const Bytes tail = {0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00};
    last.insert(last.end(), tail.begin(), tail.end());
    const std::vector<std::pair<std::string, std::function<size_t()>>> chunkings = {
        {"whole", [] { return size_t{1} << 30; }},
        {"1", [] { return size_t{1}; }},
        {"188", [] { return size_t{188}; }},
        {"random", PSTest::RandomChunks(17, 700)}};
    for (size_t cut = 0; cut < tail.size(); ++cut) {
        for (const auto& [label, chunks] : chunkings) {
            SCOPED_TRACE(label + ", the last " + std::to_string(cut) + " bytes cut off");
            Source source;
            source.Pack(1000, 0);
            source.Pes({0xE0, 48600, 45000, Pattern(600, 1), true});
            source.Pes({0xC0, 48120, std::nullopt, Pattern(300, 2)});
            source.Pes({0xE0, 52200, 48600, last, true});
            source.bytes.resize(source.bytes.size() - cut);
            Bytes& expected = source.payloads[Key(0xE0, 0)];
            expected.resize(expected.size() - cut);

            std::map<Key, std::unique_ptr<PayloadCollector>> collectors;
            Loop loop;
            loop.GetStream().onNewStream = [&](const Key& key, SPL_PS::PSPESStream& stream) {
                collectors[key] = std::make_unique<PayloadCollector>();
                collectors[key]->source = &source.bytes;
                stream.AddListener(collectors[key].get());
            };
            PSTest::Feed(loop, source.bytes, chunks);
            for (const auto& [key, payload] : source.payloads) {
                ASSERT_TRUE(collectors.count(key));
                EXPECT_EQ(collectors[key]->payload, payload) << int(key.first);
                EXPECT_EQ(collectors[key]->misplaced, 0u);
            }
        }
    }
}

}  // namespace
