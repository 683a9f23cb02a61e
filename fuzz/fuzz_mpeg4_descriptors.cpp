// MPEG-4 systems descriptors and the table supervisor from hostile bytes:
// the descriptor walker and every descriptor class parsed straight from the
// input and written back, decoder configurations under each object and
// stream type, ISO/IEC 14496 sections under several SL configurations, and
// the supervisor fed the input as transport packets, as a section run on a
// PMT or 14496 section PID behind a known PAT and PMT, and raw. Every buffer
// handed to the code is an exact heap copy, so that any read past it is
// caught.

#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/containers/mpeg4/MPEG4DescriptorIOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"
#include "parser/containers/mpeg4/MPEG4DescriptorParser.h"
#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/containers/ts/TSAdaptationField.h"
#include "parser/containers/ts/TSPacketHdr.h"
#include "parser/containers/ts/TSSection14496.h"
#include "parser/containers/ts/TSTable.h"
#include "parser/containers/ts/TSTableSupervisor.h"
#include "parser/framework/BitstreamWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPacketSize = 188;
constexpr uint16_t kPMTPID = 0x0100;
constexpr uint16_t kSectionPID = 0x0101;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An empty input still gets a one-byte allocation, so callers always hold a non-null pointer. The
// copy is skipped then because the source may be null.
std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(copy.get(), data, size);
    }
    return copy;
}

// Serialises in two passes: the first runs on a null buffer just to learn the length, the second
// writes for real. Both must end at the same position, so a Write whose length depends on the
// buffer is caught here. This check also runs where callers drop the returned bytes.
template <typename T>
Bytes Written(const T& descriptor) {
    SPL::BitstreamWriter measure(nullptr, 0);
    descriptor.Write(measure);
    // The extra byte keeps out.data() usable when the descriptor writes nothing; the resize below
    // removes it again.
    Bytes out(measure.GetPosition() + 1);
    SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
    descriptor.Write(writer);
    Require(writer.GetPosition() == measure.GetPosition());
    out.resize(writer.GetPosition());
    return out;
}

// Written back and read again, a descriptor keeps what identifies it.
void CheckES(const SPL_MPEG4::MPEG4DescriptorES& es) {
    const Bytes bytes = Written(es);
    const std::unique_ptr<uint8_t[]> exact = ExactCopy(bytes.data(), bytes.size());
    SPL_MPEG4::MPEG4DescriptorES again;
    uint32_t consumed = 0;
    Require(again.Parse(exact.get(), static_cast<uint32_t>(bytes.size()), consumed));
    // The writer produced exactly one descriptor, so the second parse must use up all of it. A
    // smaller count would mean that the size field and the content disagree.
    Require(consumed == bytes.size());
    Require(again.ES_ID == es.ES_ID && again.streamDependenceFlag == es.streamDependenceFlag &&
            again.OCRstreamFlag == es.OCRstreamFlag && again.URLstring == es.URLstring);
    Require(again.decoderConfig.IsValid() == es.decoderConfig.IsValid());
    Require(again.decoderConfig.objectTypeIndication == es.decoderConfig.objectTypeIndication &&
            again.decoderConfig.streamType == es.decoderConfig.streamType);
    // Parameter sets are compared only if the first parse found an AVC configuration; other kinds
    // of decoder information are covered by the comparisons above.
    const auto& avc = es.decoderConfig.decoderSpecificInfo.avc;
    if (avc.IsPresent()) {
        const auto& back = again.decoderConfig.decoderSpecificInfo.avc;
        Require(back.IsPresent() && back.sequenceParameterSets == avc.sequenceParameterSets &&
                back.pictureParameterSets == avc.pictureParameterSets);
    }
}

// Writes the object descriptor, reads it back and expects the same ES_IDs in the same order. Each
// stream descriptor then goes through its own round trip in CheckES.
void CheckOD(const SPL_MPEG4::MPEG4DescriptorOD& od) {
    const Bytes bytes = Written(od);
    const std::unique_ptr<uint8_t[]> exact = ExactCopy(bytes.data(), bytes.size());
    SPL_MPEG4::MPEG4DescriptorOD again;
    uint32_t consumed = 0;
    Require(again.Parse(exact.get(), static_cast<uint32_t>(bytes.size()), consumed));
    Require(again.ObjectDescriptorID == od.ObjectDescriptorID);
    Require(again.GetESDescriptorCount() == od.GetESDescriptorCount());
    for (uint32_t i = 0; i < od.GetESDescriptorCount(); ++i) {
        Require(again.GetESDescriptor(i).ES_ID == od.GetESDescriptor(i).ES_ID);
        CheckES(od.GetESDescriptor(i));
    }
    // Merging descriptors that are already present must not lengthen the list, so the count after
    // the merge has to equal the count before it.
    SPL_MPEG4::MPEG4DescriptorOD merged(od);
    merged.MergeESDescriptors(again);
    Require(merged.GetESDescriptorCount() == od.GetESDescriptorCount());
}

// The parser reports what it finds through these callbacks, and each one tests the object while
// the walk is still under way. ParseDescriptors also calls OnIOD directly for an IOD that it
// parsed itself.
class Checker : public SPL_MPEG4::MPEG4DescriptorParser {
public:
    void OnIOD(const SPL_MPEG4::MPEG4DescriptorIOD& iod) override {
        const SPL_MPEG4::MPEG4DescriptorIOD copy(iod);
        Require(copy.GetESDescriptorCount() == iod.GetESDescriptorCount());
        for (uint32_t i = 0; i < iod.GetESDescriptorCount(); ++i) {
            // A lookup by ES_ID must succeed for each listed stream. It may return another entry
            // with the same ID, so only a null result fails.
            Require(iod.FindESDescriptor(iod.GetESDescriptor(i).ES_ID) != nullptr);
        }
        Written(iod);
    }
    void OnObjectDescriptor(const SPL_MPEG4::MPEG4DescriptorOD& od) override { CheckOD(od); }
    void OnESDescriptor(const SPL_MPEG4::MPEG4DescriptorES& es) override { CheckES(es); }
    void OnSLConfig(const SPL_MPEG4::MPEG4DescriptorSLConfig& config) override { Written(config); }
    void OnDecoderConfig(const SPL_MPEG4::MPEG4DescriptorDecoderConfig& config) override {
        // The copy is what gets written, so the copy constructor must carry over all that Write
        // needs.
        const SPL_MPEG4::MPEG4DescriptorDecoderConfig copy(config);
        Written(copy);
    }
};

// Runs the walker over the bytes first, then hands the same bytes to each class directly. The
// direct calls reach a class's Parse even where the walker would not dispatch to it.
void ParseDescriptors(const uint8_t* data, uint32_t size) {
    Checker checker;
    checker.Parse(data, size);

    uint32_t consumed = 0;
    SPL_MPEG4::MPEG4DescriptorES es;
    if (es.Parse(data, size, consumed)) {
        CheckES(es);
    }
    SPL_MPEG4::MPEG4DescriptorOD od;
    if (od.Parse(data, size, consumed)) {
        CheckOD(od);
    }
    SPL_MPEG4::MPEG4DescriptorIOD iod;
    if (iod.Parse(data, size, consumed)) {
        checker.OnIOD(iod);
    }
    SPL_MPEG4::MPEG4DescriptorHeader header;
    if (header.Read(data, size)) {
        // A header is one tag byte and one to four size bytes, which gives 2 to 5. The content
        // length has to be clipped to the bytes at hand, however large the coded size is.
        Require(header.headerSize >= 2 && header.headerSize <= 5 && header.GetContentWithin(size) <= size);
    }

    // The decoder configurations under each pair the information is read by.
    static const uint8_t kPairs[][2] = {{0x40, 5}, {0x21, 4}, {0x20, 4}};
    for (const auto& pair : kPairs) {
        SPL_MPEG4::MPEG4DescriptorDecoderConfig config;
        if (size > 2) {
            const std::unique_ptr<uint8_t[]> patched = ExactCopy(data, size);
            // Forcing the tag lets arbitrary input get past the tag check and into the body of the
            // decoder configuration. The patch goes into a private copy because the other parsers
            // still need the original bytes.
            patched[0] = SPL_MPEG4::MPEG4DescriptorDecoderConfig::kTag;
            config.Parse(patched.get(), size, consumed);
        }
        SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo info;
        // Nothing in the bytes themselves says how to read them; the two values of the pair are
        // passed in to select the format.
        if (info.Parse(data, size, consumed, pair[0], pair[1])) {
            Written(info);
        }
    }
    SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAVCSpecific avc;
    if (avc.Parse(data, size)) {
        // After a successful parse the raw bytes must span the whole input, not just the part that
        // was understood.
        Require(avc.GetRawBytes().size() == size);
        Bytes out(size + 8);
        SPL::BitstreamWriter writer(out.data(), static_cast<uint32_t>(out.size()));
        avc.Write(writer);
    }
    SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific audio;
    audio.Parse(data, size);
    // The result of Parse is ignored on purpose of this check: the length has to stay within the
    // input and within 1024 after a failed parse too.
    Require(audio.configurationLength <= std::min<uint32_t>(size, 1024));
}

// The SL configuration of an object-descriptor stream: predefined 1 or 2,
// or one read from the start of the input.
SPL_MPEG4::MPEG4DescriptorSLConfig ConfigFor(uint8_t mode, const uint8_t* data, uint32_t size) {
    SPL_MPEG4::MPEG4DescriptorSLConfig config;
    // Mode 0 selects predefined 1 and mode 1 selects predefined 2. No Parse runs on this path, so
    // the number and the valid flag are stored by hand.
    if (mode < 2) {
        config.ApplyPredefined(static_cast<uint8_t>(mode + 1));
        config.predefined = static_cast<uint8_t>(mode + 1);
        config.valid = 1;
        return config;
    }
    // A tag, a size of 16 and a first content byte of 0 are put in front of up to 32 input bytes.
    // The declared content thus covers 15 input bytes and anything after them lies outside the
    // descriptor; with a shorter input the declared size runs past the buffer.
    Bytes framed = {SPL_MPEG4::MPEG4DescriptorSLConfig::kTag, 0x10, 0x00};
    framed.insert(framed.end(), data, data + std::min<uint32_t>(size, 32));
    uint32_t consumed = 0;
    // The outcome is not examined, so the section code may also be given a configuration whose
    // parse failed.
    config.Parse(framed.data(), static_cast<uint32_t>(framed.size()), consumed);
    return config;
}

// The lookups and the copy run whether or not OnSection accepted the data, so a rejected section
// must still leave an object that can be queried.
void ParseSection(const uint8_t* data, uint32_t size, const SPL_MPEG4::MPEG4DescriptorSLConfig& config) {
    SPL_TS::TSSection14496 section;
    if (section.OnSection(data, size, config)) {
        Require(section.IsValid());
    }
    for (uint32_t i = 0; i < section.GetObjectDescriptorCount(); ++i) {
        const SPL_MPEG4::MPEG4DescriptorOD& od = section.GetObjectDescriptor(i);
        for (uint32_t k = 0; k < od.GetESDescriptorCount(); ++k) {
            Require(section.FindESDescriptor(od.GetESDescriptor(k).ES_ID) != nullptr);
        }
    }
    const SPL_TS::TSSection14496 copy(section);
    Require(copy.GetObjectDescriptorCount() == section.GetObjectDescriptorCount());
}

// A long-form section with its CRC_32.
Bytes Section(uint8_t tableId, uint16_t extension, const Bytes& body) {
    // The length field counts what follows it: 5 more header bytes, the body and 4 CRC bytes. The
    // 4-byte PAT body in Prelude gives 13. The bodies have to stay short, since the field has 12
    // bits and larger values would run into the flag bits beside it.
    const uint32_t length = 5 + static_cast<uint32_t>(body.size()) + 4;
    // 0xC1 marks version 0 as current, and the two zeros after it make this section 0 of 0, a
    // table complete in a single section.
    Bytes s = {tableId, static_cast<uint8_t>(0xB0 | (length >> 8)), static_cast<uint8_t>(length),
               static_cast<uint8_t>(extension >> 8), static_cast<uint8_t>(extension), 0xC1, 0x00, 0x00};
    s.insert(s.end(), body.begin(), body.end());
    // The CRC covers everything from the table ID to the end of the body, so it has to be computed
    // before its own bytes are appended, highest byte first.
    const uint32_t crc = SPL_TS::ComputeSectionCRC(s.data(), static_cast<uint32_t>(s.size()));
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<uint8_t>(crc >> shift));
    return s;
}

// A run of bytes as consecutive packets of pid, the first a unit start with
// pointer_field 0.
std::vector<Bytes> Packetize(uint16_t pid, const Bytes& run) {
    std::vector<Bytes> packets;
    size_t offset = 0;
    // The second condition makes an empty run still produce one packet. The counter is masked to 4
    // bits below, so it runs on from 15 to 0 without a gap.
    for (uint8_t counter = 0; offset < run.size() || packets.empty(); ++counter) {
        Bytes p = {0x47, static_cast<uint8_t>((packets.empty() ? 0x40 : 0x00) | (pid >> 8)), static_cast<uint8_t>(pid),
                   static_cast<uint8_t>(0x10 | (counter & 0x0F))};
        if (packets.empty()) p.push_back(0x00);
        // The first packet has room for 183 bytes because of the pointer_field, later ones for
        // 184. A run of 200 bytes gives 183, then 17 followed by 167 bytes of 0xFF stuffing.
        const size_t n = std::min(run.size() - offset, kPacketSize - p.size());
        p.insert(p.end(), run.begin() + static_cast<std::ptrdiff_t>(offset),
                 run.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
        p.resize(kPacketSize, 0xFF);
        packets.push_back(p);
    }
    return packets;
}

// A PAT with program 1 on kPMTPID, and a PMT whose IOD names the
// object-descriptor stream on kSectionPID and two SL-packetised PIDs.
std::vector<Bytes> Prelude(uint8_t slMode) {
    // Only mode 0 selects predefined 1 here; modes 1, 2 and 3 all announce predefined 2.
    const Bytes sl = slMode == 0 ? Bytes{0x06, 0x01, 0x01} : Bytes{0x06, 0x01, 0x02};
    // The size is 3 bytes of ES_ID and flags, 15 for the complete decoder configuration descriptor
    // and 3 for the SL configuration, 21 in all. The sizes are written as single bytes, which
    // holds only below 128.
    Bytes es = {0x03, static_cast<uint8_t>(3 + 15 + sl.size()), 0x00, 0x65, 0x00,
                0x04, 0x0D, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    es.insert(es.end(), sl.begin(), sl.end());
    // With 23 bytes of ES descriptor the outer size is 34: two bytes of scope and label, the inner
    // tag and size, and 30 bytes of content. The inner content starts with 7 fixed bytes.
    Bytes iod = {0x1D, static_cast<uint8_t>(2 + 2 + 7 + es.size()), 0x10, 0x01, 0x02,
                 static_cast<uint8_t>(7 + es.size()), 0x00, 0x5F, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF};
    iod.insert(iod.end(), es.begin(), es.end());
    Bytes body = {0xE1, 0x03, 0xF0, static_cast<uint8_t>(iod.size())};
    body.insert(body.end(), iod.begin(), iod.end());
    // Each row holds a stream type and the two bytes of an ES_ID. The first ID, 0x0065, has to
    // equal the one in the ES descriptor above, as it ties the PID to the stream that the IOD
    // names.
    const uint8_t entries[][3] = {{0x13, 0x00, 0x65}, {0x12, 0x01, 0x01}, {0x12, 0x02, 0x01}};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint16_t pid = static_cast<uint16_t>(kSectionPID + i);
        // An entry takes 9 bytes: the type, the PID, a descriptor length of 4, and an SL
        // descriptor that carries the ES_ID.
        body.insert(body.end(), {entries[i][0], static_cast<uint8_t>(0xE0 | (pid >> 8)), static_cast<uint8_t>(pid),
                                 0xF0, 0x04, 0x1E, 0x02, entries[i][1], entries[i][2]});
    }
    // The PAT goes first because it is what announces the PMT's PID. Its last two bytes, 0xE1
    // 0x00, spell out PID 0x0100 and must change together with kPMTPID.
    std::vector<Bytes> packets = Packetize(0, Section(0x00, 1, {0x00, 0x01, 0xE1, 0x00}));
    for (const Bytes& p : Packetize(kPMTPID, Section(0x02, 1, body))) packets.push_back(p);
    return packets;
}

// Takes one packet through the header parse and the PID test to the supervisor. A packet that
// fails either step is dropped silently. A truncated packet is copied at its true size, so its
// missing bytes are not readable.
void FeedPacket(SPL_TS::TSTableSupervisor& supervisor, const uint8_t* bytes, uint32_t available) {
    const std::unique_ptr<uint8_t[]> packet = ExactCopy(bytes, available);
    SPL_TS::TSPacketHdr header;
    SPL_TS::TSAdaptationField field;
    if (!header.ParseWithField(packet.get(), available, &field)) {
        return;
    }
    SPL_TS::TSTableSupervisor::PacketEvent event(&header);
    event.Set(0, packet.get(), available, false, false);
    // Which PIDs pass depends on the tables seen so far, so the order in which packets are fed
    // matters.
    if (!supervisor.IsSectionPID(event)) {
        return;
    }
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    supervisor.ProcessPacket(event, data, size);
    if (data != nullptr) {
        // Section data handed back must point into this packet, behind the 4-byte header. For a
        // short last packet the limit is the bytes available, not 188.
        Require(data >= packet.get() + 4 && data + size <= packet.get() + std::min(available, kPacketSize));
    }
}

void Query(const SPL_TS::TSTableSupervisor& supervisor) {
    for (const auto& [program, pmt] : supervisor.GetProgramMap()) {
        for (uint32_t i = 0; i < pmt->GetEntryCount(); ++i) {
            const SPL_TS::TSTablePMT::EntryPMT* entry = pmt->GetEntryPMT(i);
            const auto found = supervisor.FindPMTAndEntry(entry->GetElementaryPID());
            // Two programs may list the same PID, so the lookup can return a different PMT from
            // the one being walked. The checks below therefore compare the PID and use the program
            // number of the PMT that was found.
            Require(found.pmt != nullptr && found.entry != nullptr);
            Require(found.entry->GetElementaryPID() == entry->GetElementaryPID());
            Require(supervisor.GetProgramForPID(entry->GetElementaryPID()) == found.pmt->GetProgramNumber());
            // The stream may well be unknown, so the result is not checked; the lookup just has to
            // cope with any ID.
            supervisor.GetSection14496().FindESDescriptor(entry->GetSLESId());
        }
    }
    supervisor.GetLargestPMTCount();
}

// Feeds the input as transport packets (sync bytes forced where wanted),
// after the prelude when asked; then resets and feeds it again.
void RunSupervisor(const uint8_t* data, size_t size, bool prelude, bool forceSync, uint8_t slMode) {
    SPL_TS::TSTableSupervisor supervisor;
    if (prelude) {
        for (const Bytes& p : Prelude(slMode)) FeedPacket(supervisor, p.data(), kPacketSize);
    }
    // The prelude is fed once, before the first pass. After Reset the second pass therefore starts
    // without it and shows whether old state survives.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t at = 0; at < size; at += kPacketSize) {
            // The last piece may be short: 400 bytes give packets of 188, 188 and 24.
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kPacketSize, size - at));
            Bytes packet(data + at, data + at + n);
            if (forceSync) packet[0] = 0x47;
            FeedPacket(supervisor, packet.data(), n);
        }
        // The query needs the tables that this pass built, so it comes before Reset.
        Query(supervisor);
        supervisor.Reset();
    }
}

// The input as a section run on a section PID behind the prelude.
void RunSectionRun(const uint8_t* data, size_t size, uint16_t pid, uint8_t slMode) {
    SPL_TS::TSTableSupervisor supervisor;
    for (const Bytes& p : Prelude(slMode)) FeedPacket(supervisor, p.data(), kPacketSize);
    // Unlike RunSupervisor, this puts valid packet headers around the input, so its bytes reach
    // section assembly instead of being spent on headers.
    for (const Bytes& p : Packetize(pid, Bytes(data, data + size))) {
        FeedPacket(supervisor, p.data(), kPacketSize);
    }
    Query(supervisor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Byte 0: SL configuration (two bits), whether the supervisor first sees
    // the prelude, whether packet sync bytes are forced, and the PID a
    // section run goes to. The rest is the data.
    const uint8_t mode = input[0];
    const uint8_t slMode = mode & 3;
    const size_t dataSize = size - 1;
    const std::unique_ptr<uint8_t[]> data = ExactCopy(input + 1, dataSize);
    const uint32_t n = static_cast<uint32_t>(dataSize);

    ParseDescriptors(data.get(), n);
    // Mode 3 is folded into mode 2, so both read the SL configuration from the data.
    ParseSection(data.get(), n, ConfigFor(slMode == 3 ? 2 : slMode, data.get(), n));
    RunSupervisor(data.get(), dataSize, (mode & 0x04) != 0, (mode & 0x08) != 0, slMode);
    if (dataSize <= 4096) {
        // Bits 4 and 5 pick the PID, and kSectionPID is listed twice to fill the four slots. A
        // mode of 0x2D means SL mode 1, prelude on, sync forced and a run on kSectionPID.
        static const uint16_t kRunPIDs[] = {0x0000, kPMTPID, kSectionPID, kSectionPID};
        RunSectionRun(data.get(), dataSize, kRunPIDs[(mode >> 4) & 3], slMode);
    }
    return 0;
}
