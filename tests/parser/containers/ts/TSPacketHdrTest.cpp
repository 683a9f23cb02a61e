/*
 * Lays out transport-stream packets byte by byte and checks what the header parser reports about
 * them. Field and ClockReference build an adaptation field, Packet puts it behind the four header
 * bytes and pads to 188, and the result goes to Parse or ParseWithField. The tests pin three
 * things: how sizes and clock values are derived, which lengths make a header invalid, and who
 * owns the adaptation field after parsing, copying and resetting. Headers are sometimes parsed
 * twice on purpose, to show that old state does not survive a failure.
 */
#include "parser/containers/ts/TSPacketHdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using SPL_TS::TSAdaptationField;
using SPL_TS::TSPacketHdr;
using Bytes = std::vector<uint8_t>;

// A 188-byte packet: header bytes, then the adaptation field bytes given,
// then 0xFF.
Bytes Packet(uint16_t pid, uint8_t control, uint8_t counter, const Bytes& field = {}, bool unitStart = false) {
    // Nothing is masked here, so pid must stay below 0x2000 and control below 4, or they would
    // spill into the flag and scrambling bits. PID 0x1ABC with unitStart gives 0x5A 0xBC; control
    // 1 with counter 9 gives 0x19.
    Bytes p = {0x47, static_cast<uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8)), static_cast<uint8_t>(pid),
               static_cast<uint8_t>((control << 4) | counter)};
    p.insert(p.end(), field.begin(), field.end());
    // The 0xFF fill serves both as payload and as the rest of a field whose declared length
    // exceeds the bytes supplied.
    p.resize(188, 0xFF);
    return p;
}

// The six bytes of a clock reference: 33-bit base, 6 reserved bits, 9-bit extension.
Bytes ClockReference(uint64_t base, uint32_t extension) {
    // The reserved bits are set to one, so a reader that fails to mask them gets a wrong value.
    // Base 100 with extension 1 stands for 100 * 300 + 1 = 30001.
    const uint64_t v = (base << 15) | (0x3Full << 9) | extension;
    return {static_cast<uint8_t>(v >> 40), static_cast<uint8_t>(v >> 32), static_cast<uint8_t>(v >> 24),
            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The length is taken as given and not derived from rest, so a test can declare a field too short
// or too long for its contents. It counts the flags byte but not itself: flags plus one clock
// reference is 7.
Bytes Field(uint8_t length, uint8_t flags, const Bytes& rest = {}) {
    Bytes f = {length, flags};
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

TEST(TSPacketHdrTest, PlainHeader) {
    const Bytes p = Packet(0x1ABC, 1, 9, {}, true);
    TSPacketHdr h;
    ASSERT_TRUE(h.Parse(p.data(), 188));
    EXPECT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetPID(), 0x1ABC);
    EXPECT_TRUE(h.IsPayloadUnitStart());
    EXPECT_FALSE(h.GetTransportErrorIndicator());
    EXPECT_FALSE(h.GetTransportPriority());
    EXPECT_EQ(h.GetScramblingControl(), 0);
    EXPECT_EQ(h.GetAdaptationFieldControl(), 1);
    EXPECT_EQ(h.GetContinuityCounter(), 9);
    EXPECT_TRUE(h.HasPayload());
    EXPECT_FALSE(h.HasAdaptationField());
    EXPECT_EQ(h.GetHeaderSize(), 4);
    EXPECT_EQ(h.GetPayloadSize(), 184);
    EXPECT_EQ(h.GetPacketSize(), 188u);
}

// An error indicator or scrambling does not make Parse fail; the caller has to look at the flags.
// The priority bit 0x20 sits directly above the PID's five high bits, so the unchanged PID shows
// that it is masked off.
TEST(TSPacketHdrTest, FlagsKeptAsRead) {
    Bytes p = Packet(0x100, 1, 0);
    p[1] |= 0xA0;  // transport_error_indicator, transport_priority
    p[3] |= 0xC0;  // scrambled
    TSPacketHdr h;
    ASSERT_TRUE(h.Parse(p.data(), 188));
    EXPECT_TRUE(h.GetTransportErrorIndicator());
    EXPECT_TRUE(h.GetTransportPriority());
    EXPECT_EQ(h.GetScramblingControl(), 3);
    EXPECT_EQ(h.GetPID(), 0x100);
}

TEST(TSPacketHdrTest, AdaptationFieldControlZeroCountsAsNoPayload) {
    const Bytes p = Packet(0x100, 0, 0);
    TSPacketHdr h;
    ASSERT_TRUE(h.Parse(p.data(), 188));
    EXPECT_EQ(h.GetHeaderSize(), 4);
    EXPECT_FALSE(h.HasPayload());
}

TEST(TSPacketHdrTest, AdaptationFields) {
    // The largest clock value is maxBase * 300 + 299 = 2576980377599, which needs 42 bits, so
    // arithmetic in 32 bits would fail that case.
    const uint64_t maxBase = (1ull << 33) - 1;
    struct Case {
        const char* name;
        uint8_t control;
        Bytes field;
        bool valid;
        uint8_t headerSize;
        // Flags after parsing, not as sent: 0x10 (PCR) and 0x08 (OPCR) are cleared when their
        // clock was not taken. Length 0 thus turns 0xFF into 0xE7.
        uint8_t storedFlags;
        bool pcr;
        uint64_t pcrValue;
        bool opcr;
        uint64_t opcrValue;
    };
    // The header size is 4 + 1 + length, so length 7 gives 12 and 183 fills the packet at 188; 184
    // would end at 189 and is refused. A PCR needs length 7 and a PCR with OPCR needs 13, which is
    // why lengths 7 and 12 with both flags keep the PCR alone.
    const Case cases[] = {
        {"only field, 183 bytes", 2, Field(183, 0x00), true, 188, 0x00, false, 0, false, 0},
        {"length 0 clears the clock flags", 3, Field(0, 0xFF), true, 5, 0xE7, false, 0, false, 0},
        {"length 1", 3, Field(1, 0x40), true, 6, 0x40, false, 0, false, 0},
        {"PCR", 3, Field(7, 0x50, ClockReference(1234567, 89)), true, 12, 0x50, true, 1234567ull * 300 + 89, false, 0},
        {"largest PCR", 2, Field(7, 0x10, ClockReference(maxBase, 299)), true, 12, 0x10, true, maxBase * 300 + 299,
         false, 0},
        {"PCR and OPCR", 3, Field(13, 0x18, Concat(ClockReference(100, 1), ClockReference(50, 2))), true, 18, 0x18,
         true, 30001, true, 15002},
        {"OPCR alone", 3, Field(7, 0x08, ClockReference(7, 7)), true, 12, 0x08, false, 0, true, 2107},
        {"length 184", 2, Field(184, 0x00), false, 4, 0, false, 0, false, 0},
        {"length 255", 3, Field(255, 0x10), false, 4, 0, false, 0, false, 0},
        // Clock references the field is too short for are not taken.
        {"PCR flag, length 1", 3, Field(1, 0x10, ClockReference(5, 5)), true, 6, 0x00, false, 0, false, 0},
        {"PCR flag, length 6", 3, Field(6, 0x10, ClockReference(5, 5)), true, 11, 0x00, false, 0, false, 0},
        {"PCR and OPCR flags, length 7", 3, Field(7, 0x18, Concat(ClockReference(9, 9), ClockReference(8, 8))),
         true, 12, 0x10, true, 2709, false, 0},
        {"PCR and OPCR flags, length 12", 3, Field(12, 0x18, Concat(ClockReference(9, 9), ClockReference(8, 8))),
         true, 17, 0x10, true, 2709, false, 0},
    };
    for (const Case& c : cases) {
        const Bytes p = Packet(0x100, c.control, 0, c.field);
        TSPacketHdr h;
        EXPECT_EQ(h.Parse(p.data(), 188), c.valid) << c.name;
        EXPECT_EQ(h.IsValid(), c.valid) << c.name;
        // A refused packet has no field object, so the checks below would go through a null
        // pointer.
        if (!c.valid) {
            EXPECT_EQ(h.GetAdaptationField(), nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(h.HasAdaptationField()) << c.name;
        const TSAdaptationField* f = h.GetAdaptationField();
        EXPECT_EQ(h.GetHeaderSize(), c.headerSize) << c.name;
        // The size is plain subtraction and says nothing about whether a payload exists: the
        // largest-PCR case has control 2 and still reports 188 - 12 = 176, while HasPayload is
        // false.
        EXPECT_EQ(h.GetPayloadSize(), 188 - c.headerSize) << c.name;
        EXPECT_EQ(f->GetFlags(), c.storedFlags) << c.name;
        EXPECT_EQ(f->HasPCR(), c.pcr) << c.name;
        EXPECT_EQ(f->HasOPCR(), c.opcr) << c.name;
        if (c.pcr) {
            EXPECT_EQ(f->GetPCR(), c.pcrValue) << c.name;
        }
        if (c.opcr) {
            EXPECT_EQ(f->GetOPCR(), c.opcrValue) << c.name;
        }
        EXPECT_EQ(h.HasPayload(), c.control == 3) << c.name;
    }
}

TEST(TSPacketHdrTest, RandomAccessAndDiscontinuityFlags) {
    // 0x80 is the discontinuity flag and 0x40 the random access flag; length 1 is just enough to
    // hold them.
    const Bytes p = Packet(0x100, 3, 0, Field(1, 0xC0));
    TSPacketHdr h;
    ASSERT_TRUE(h.Parse(p.data(), 188));
    EXPECT_TRUE(h.GetAdaptationField()->IsRandomAccess());
    EXPECT_TRUE(h.GetAdaptationField()->IsDiscontinuity());
}

// Nothing outside the bytes given is read: a field that runs past them makes
// the header invalid, as does a header shorter than four bytes.
TEST(TSPacketHdrTest, StaysInsideTheBytesGiven) {
    // The packet needs 4 header bytes, the length byte and 20 field bytes, so parsing must fail up
    // to size 24 and succeed from 25 on, although the payload is still cut short.
    const Bytes p = Packet(0x100, 3, 0, Field(20, 0x10, ClockReference(1, 1)));
    for (uint32_t size = 0; size < 188; ++size) {
        // A copy of exactly size bytes lets a memory checker notice a read past the end, which the
        // full packet would hide.
        const Bytes exact(p.begin(), p.begin() + size);
        TSPacketHdr h;
        const bool ok = h.Parse(exact.empty() ? nullptr : exact.data(), size);
        EXPECT_EQ(ok, size >= 4 + 21) << size;
    }
    const Bytes plain = Packet(0x100, 1, 0);
    TSPacketHdr h;
    EXPECT_TRUE(h.Parse(plain.data(), 4));
    EXPECT_FALSE(h.Parse(plain.data(), 3));

    TSAdaptationField f;
    // A field of length 0 has no flags byte, so a single byte is enough and the flags read as 0.
    const uint8_t lengthOnly[] = {0x00};
    EXPECT_TRUE(f.Parse(lengthOnly, 1));
    EXPECT_EQ(f.GetFlags(), 0);
    EXPECT_FALSE(f.Parse(nullptr, 4));
}

TEST(TSPacketHdrTest, NoSyncByteIsNoHeader) {
    Bytes p = Packet(0x100, 1, 0);
    TSPacketHdr h;
    ASSERT_TRUE(h.Parse(p.data(), 188));
    // The header was valid a moment ago; the failed second Parse must also make IsValid false.
    p[0] = 0x48;
    EXPECT_FALSE(h.Parse(p.data(), 188));
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(TSPacketHdr::IsSyncByte(p.data()));
}

TEST(TSPacketHdrTest, PIDClasses) {
    struct Case {
        uint16_t pid;
        SPL_TS::E_PIDClass pidClass;
    };
    // The values sit on both sides of each class boundary, such as 0x000F and 0x0010.
    const Case cases[] = {
        {0x0000, SPL_TS::PIDClass_PAT},      {0x0001, SPL_TS::PIDClass_CAT},      {0x0002, SPL_TS::PIDClass_Reserved},
        {0x000F, SPL_TS::PIDClass_Reserved}, {0x0010, SPL_TS::PIDClass_Ordinary}, {0x1FFE, SPL_TS::PIDClass_Ordinary},
        {0x1FFF, SPL_TS::PIDClass_Null},
    };
    for (const Case& c : cases) {
        const Bytes p = Packet(c.pid, 1, 0);
        TSPacketHdr h;
        ASSERT_TRUE(h.Parse(p.data(), 188));
        EXPECT_EQ(h.GetPIDClass(), c.pidClass) << c.pid;
    }
}

// The header only points at the caller's field, so that object has to outlive the header's use of
// it. The clock is 3 * 300 + 0 = 900.
TEST(TSPacketHdrTest, ParseWithFieldAttachesTheCallersObject) {
    const Bytes p = Packet(0x100, 3, 0, Field(7, 0x10, ClockReference(3, 0)));
    TSAdaptationField field;
    TSPacketHdr h;
    ASSERT_TRUE(h.ParseWithField(p.data(), 188, &field));
    EXPECT_EQ(h.GetAdaptationField(), &field);
    EXPECT_EQ(field.GetPCR(), 900u);
    h.Reset();
    EXPECT_EQ(h.GetAdaptationField(), nullptr);
    EXPECT_TRUE(field.IsValid());  // not owned, not touched

    // This packet carries an adaptation field, and without an object to put it in the parse is
    // refused.
    EXPECT_FALSE(h.ParseWithField(p.data(), 188, nullptr));
}

TEST(TSPacketHdrTest, CopiesOwnTheirField) {
    const Bytes p = Packet(0x100, 3, 5, Field(7, 0x10, ClockReference(3, 0)));
    TSAdaptationField field;
    TSPacketHdr h;
    // Set before parsing to show that the packet size outlasts ParseWithField and is then copied
    // along.
    h.SetPacketSize(192);
    ASSERT_TRUE(h.ParseWithField(p.data(), 188, &field));

    const TSPacketHdr copy(h);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.GetPacketSize(), 192u);
    EXPECT_EQ(copy.GetContinuityCounter(), 5);
    ASSERT_NE(copy.GetAdaptationField(), nullptr);
    // The source merely borrowed its field, yet the copy holds a separate one and so does not
    // depend on the local object.
    EXPECT_NE(copy.GetAdaptationField(), &field);
    EXPECT_EQ(copy.GetAdaptationField()->GetPCR(), 900u);

    TSPacketHdr assigned;
    // Gives the target a field of its own first, so that the assignment has one to replace.
    ASSERT_TRUE(assigned.Parse(p.data(), 188));
    assigned = copy;
    EXPECT_NE(assigned.GetAdaptationField(), copy.GetAdaptationField());
    EXPECT_EQ(assigned.GetHeaderSize(), 12);

    // Assigning a header without a field must drop the old one, not leave it attached.
    assigned = TSPacketHdr();
    EXPECT_EQ(assigned.GetAdaptationField(), nullptr);
}

}  // namespace
