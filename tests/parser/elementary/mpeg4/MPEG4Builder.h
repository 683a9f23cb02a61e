/*
 * Turns a set of options into the bytes of an MPEG-4 video object layer for the parser under test.
 * VolBytes appends pairs of value and bit count to a list in bitstream order, then passes the list
 * to StartCodeWith together with the start code. Switching a tool on also adds the fields that
 * belong to it, so the order of the branches is the layout itself and cannot be rearranged.
 * AddMatrix and WidthOf handle the parts whose length depends on the options.
 */
#pragma once
// Builds MPEG-4 Part 2 video headers bit by bit for the header tests.

#include "tests/parser/elementary/BitBuilder.h"

#include <cstdint>
#include <vector>

namespace VideoTest {

// The defaults give a 720x480 rectangular layer in the version 1 layout with the optional tools
// off. Values enter the bit list without a range check, so a test has to pick ones that fit: width
// has 13 bits and can be at most 8191.
struct VolOptions {
    uint32_t typeIndication = 1;
    bool identifier = false;
    // Written when identifier is true; otherwise the version 1 layout is used whatever this says.
    uint32_t verid = 1;
    uint32_t aspect = 1;
    uint32_t parWidth = 0;
    uint32_t parHeight = 0;
    bool control = false;
    bool vbv = false;
    uint32_t shape = 0;  // rectangular
    uint32_t shapeExtension = 0;
    uint32_t resolution = 30000;
    bool fixedRate = false;
    uint32_t fixedIncrement = 1001;
    uint32_t width = 720;
    uint32_t height = 480;
    uint32_t interlaced = 0;
    // A value of 2 needs the version 2 layout, where the field has two bits instead of one.
    uint32_t sprite = 0;
    bool quantType = false;
    int intraValues = -1;  // -1: no intra matrix; else that many non-zero values, then 0 when below 64
    int nonIntraValues = -1;
    bool complexity = false;
    uint32_t newpred = 0;
    uint32_t reducedResolution = 0;
    bool scalability = false;
    uint32_t enhancementType = 0;
    uint32_t firstMarker = 1;  // the marker before vop_time_increment_resolution
};

// Entries run from 16 to at most 79, so none of them is a 0 that would end the matrix early. A
// short matrix gets one closing 0: 5 values take 6 bytes, and 0 values take a single byte.
inline void AddMatrix(std::vector<Field>& f, int values) {
    for (int i = 0; i < values; ++i) f.push_back({static_cast<uint64_t>(16 + i), 8});
    if (values < 64) f.push_back({0, 8});
}

// Counts the bits of the largest increment, resolution - 1: 30000 gives 29999 and so 15 bits.
// Resolution 1 would need no bits and is raised to 1, while 0 wraps round to 0xFFFFFFFF and gives
// 32.
inline uint32_t WidthOf(uint32_t resolution) {
    uint32_t largest = resolution - 1u;
    uint32_t width = 0;
    for (; largest != 0; largest >>= 1) ++width;
    return width == 0 ? 1 : width;
}

// A video_object_layer with the options' coding tools, then trailing bits.
inline std::vector<uint8_t> VolBytes(const VolOptions& o, uint8_t code = 0x20) {
    std::vector<Field> f = {{0, 1}, {o.typeIndication, 8}, {o.identifier ? 1u : 0u, 1}};
    if (o.identifier) {
        f.push_back({o.verid, 4});
        f.push_back({3, 3});
    }
    const bool v1 = !o.identifier || o.verid == 1;
    f.push_back({o.aspect, 4});
    if (o.aspect == 15) {
        f.push_back({o.parWidth, 8});
        f.push_back({o.parHeight, 8});
    }
    f.push_back({o.control ? 1u : 0u, 1});
    if (o.control) {
        f.insert(f.end(), {{1, 2}, {1, 1}, {o.vbv ? 1u : 0u, 1}});
        if (o.vbv) {
            f.insert(f.end(), {{1000, 15}, {1, 1}, {2000, 15}, {1, 1}, {300, 15}, {1, 1}, {5, 3}, {700, 11},
                               {1, 1}, {800, 15}, {1, 1}});
        }
    }
    f.push_back({o.shape, 2});
    if (o.shape == 3 && !v1) f.push_back({o.shapeExtension, 4});
    f.insert(f.end(), {{o.firstMarker, 1}, {o.resolution, 16}, {1, 1}, {o.fixedRate ? 1u : 0u, 1}});
    if (o.fixedRate) f.push_back({o.fixedIncrement, static_cast<uint8_t>(WidthOf(o.resolution))});
    // A binary-only layer ends here, so the size, sprite, matrix, complexity and scalability
    // options have no effect on it.
    if (o.shape == 2) {
        if (!v1) f.push_back({0, 1});
        f.push_back({1, 1});
        return StartCodeWith(code, f, 8);
    }
    if (o.shape == 0) f.insert(f.end(), {{1, 1}, {o.width, 13}, {1, 1}, {o.height, 13}, {1, 1}});
    f.insert(f.end(), {{o.interlaced, 1}, {1, 1}, {o.sprite, static_cast<uint8_t>(v1 ? 1 : 2)}});
    if (o.sprite == 1) {
        f.insert(f.end(), {{100, 13}, {1, 1}, {200, 13}, {1, 1}, {10, 13}, {1, 1}, {20, 13}, {1, 1}});
    }
    if (o.sprite == 1 || o.sprite == 2) {
        f.insert(f.end(), {{3, 6}, {2, 2}, {1, 1}});
        if (o.sprite == 1) f.push_back({1, 1});
    }
    if (!v1 && o.shape != 0) f.push_back({1, 1});
    f.push_back({0, 1});  // not_8_bit
    if (o.shape == 3) f.insert(f.end(), {{1, 1}, {0, 1}, {1, 1}});
    f.push_back({o.quantType ? 1u : 0u, 1});
    if (o.quantType) {
        f.push_back({o.intraValues >= 0 ? 1u : 0u, 1});
        if (o.intraValues >= 0) AddMatrix(f, o.intraValues);
        f.push_back({o.nonIntraValues >= 0 ? 1u : 0u, 1});
        if (o.nonIntraValues >= 0) AddMatrix(f, o.nonIntraValues);
        // Gray shapes carry two full matrices for each auxiliary component. An extension of 4
        // gives 3 components, hence 3 * 2 * (1 + 512) = 3078 bits. The extension indexes the
        // table, so it must stay below 16.
        if (o.shape == 3) {
            const uint32_t counts[16] = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};
            for (uint32_t i = 0; i < counts[o.shapeExtension]; ++i) {
                f.push_back({1, 1});
                AddMatrix(f, 64);
                f.push_back({1, 1});
                AddMatrix(f, 64);
            }
        }
    }
    if (!v1) f.push_back({1, 1});  // quarter_sample
    f.push_back({o.complexity ? 0u : 1u, 1});
    // The groups hold alternating bits, so a parser that is one bit off reads inverted flags. 0x2A
    // is 101010: its first flag, opaque, is 1 and its last, upsampling, is 0.
    if (o.complexity) {
        // method 1, every group enabled
        f.insert(f.end(), {{1, 2}, {0, 1}, {0x2A, 6}, {0, 1}, {0xA, 4}, {1, 1}, {0, 1}, {0x5, 4}, {0, 1}, {0x15, 6},
                           {1, 1}, {0, 1}, {2, 2}});
    }
    f.insert(f.end(), {{1, 1}, {1, 1}, {1, 1}});  // resync_marker_disable, data_partitioned, reversible_vlc
    if (!v1) {
        f.push_back({o.newpred, 1});
        if (o.newpred) f.insert(f.end(), {{2, 2}, {1, 1}});
        f.push_back({o.reducedResolution, 1});
    }
    f.push_back({o.scalability ? 1u : 0u, 1});
    if (o.scalability) {
        // The sampling factors count up from 1 to 4, and from 5 to 8 for the shape, so that two
        // swapped fields show up in a test.
        f.insert(f.end(), {{0, 1}, {5, 4}, {1, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {o.enhancementType, 1}});
        if (o.shape == 1) f.insert(f.end(), {{1, 1}, {1, 1}, {5, 5}, {6, 5}, {7, 5}, {8, 5}});
    }
    return StartCodeWith(code, f, 8);
}

}  // namespace VideoTest
