/*
 * Copies, reads and writes an initial object descriptor inside its IOD_descriptor wrapper. Reading
 * goes from the outside in: the one-byte length bounds the labels and the inner descriptor, whose
 * own expandable size then bounds the fixed fields and either a URL or the profile bytes. What is
 * left goes to the inherited Walk, which hands ES descriptors back through OnESDescriptor. Writing
 * measures the inner descriptor first, because the outer length byte stands in front of it.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorIOD.h"

#include <algorithm>

#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/framework/BitstreamWriter.h"

namespace SPL_MPEG4 {

namespace {

// The largest value the one-byte descriptor_length can hold.
constexpr uint32_t kMaxDescriptorLength = 0xFF;

}  // namespace

// The members start from their defaults and the assignment operator then fills them, so a new
// field has to be added there to be copied.
MPEG4DescriptorIOD::MPEG4DescriptorIOD(const MPEG4DescriptorIOD& other) : MPEG4DescriptorParser(other) {
    *this = other;
}

MPEG4DescriptorIOD& MPEG4DescriptorIOD::operator=(const MPEG4DescriptorIOD& other) {
    // Without this test a self-assignment would destroy the ES descriptors in ClearESDescriptors
    // before the loop could copy them.
    if (this != &other) {
        Scope_of_IOD_label = other.Scope_of_IOD_label;
        IOD_label = other.IOD_label;
        ObjectDescriptorID = other.ObjectDescriptorID;
        URL_Flag = other.URL_Flag;
        includeInlineProfileLevelFlag = other.includeInlineProfileLevelFlag;
        URLstring = other.URLstring;
        ODProfileLevelIndication = other.ODProfileLevelIndication;
        sceneProfileLevelIndication = other.sceneProfileLevelIndication;
        audioProfileLevelIndication = other.audioProfileLevelIndication;
        visualProfileLevelIndication = other.visualProfileLevelIndication;
        graphicsProfileLevelIndication = other.graphicsProfileLevelIndication;
        valid = other.valid;
        ClearESDescriptors();
        for (const std::unique_ptr<MPEG4DescriptorES>& es : other.esDescriptors) {
            OnESDescriptor(*es);
        }
    }
    return *this;
}

void MPEG4DescriptorIOD::OnESDescriptor(const MPEG4DescriptorES& es) {
    esDescriptors.push_back(std::make_unique<MPEG4DescriptorES>(es));
}

// Leaves valid and the ES descriptors alone; Parse empties the list itself, right before the walk.
void MPEG4DescriptorIOD::ClearFields() {
    Scope_of_IOD_label = 0;
    IOD_label = 0;
    ObjectDescriptorID = 0;
    URL_Flag = 0;
    includeInlineProfileLevelFlag = 0;
    URLstring.clear();
    ODProfileLevelIndication = 0;
    sceneProfileLevelIndication = 0;
    audioProfileLevelIndication = 0;
    visualProfileLevelIndication = 0;
    graphicsProfileLevelIndication = 0;
}

bool MPEG4DescriptorIOD::Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint32_t depth) {
    if (data == nullptr || size < kMinimumSize || data[0] != kTag) {
        return false;
    }
    // Set before the checks that can still fail, so that Walk skips a broken descriptor by this
    // length. Left at 0, Walk would read the byte as an expandable size, which differs from 128
    // up.
    consumed = uint32_t{data[1]} + 2;
    const uint32_t end = std::min(size, consumed);
    ClearFields();
    // Two header bytes, two label bytes and at least a tag and a size byte of the inner
    // descriptor: six bytes in all.
    if (end < 2 + kLabelSize + 2) {
        return false;
    }
    Scope_of_IOD_label = data[2];
    IOD_label = data[3];

    const uint8_t* inner = data + 2 + kLabelSize;
    const uint32_t innerSize = end - 2 - kLabelSize;
    MPEG4DescriptorHeader header;
    if (inner[0] != kInitialObjectDescriptorTag || !header.Read(inner, innerSize)) {
        return false;
    }
    const uint8_t* p = inner + header.headerSize;
    uint32_t left = header.GetContentWithin(innerSize);
    if (left < kFixedSize) {
        return false;
    }
    // Ten bits of ID, two flags, four reserved bits. Bytes 01 4F give (1 << 2) | (0x4F >> 6) = 5
    // with both flags 0.
    ObjectDescriptorID = static_cast<uint16_t>((p[0] << 2) | (p[1] >> 6));
    URL_Flag = static_cast<uint8_t>((p[1] >> 5) & 1u);
    includeInlineProfileLevelFlag = static_cast<uint8_t>((p[1] >> 4) & 1u);
    p += kFixedSize;
    left -= kFixedSize;
    if (URL_Flag) {
        if (!ReadURLString(p, left, URLstring)) {
            return false;
        }
    } else {
        if (left < kProfileSize) {
            return false;
        }
        ODProfileLevelIndication = p[0];
        sceneProfileLevelIndication = p[1];
        audioProfileLevelIndication = p[2];
        visualProfileLevelIndication = p[3];
        graphicsProfileLevelIndication = p[4];
        p += kProfileSize;
        left -= kProfileSize;
    }
    // The walk appends, so entries of an earlier parse must go first.
    ClearESDescriptors();
    // Beyond kMaxNesting the walk returns at once; the parse still succeeds, with no ES
    // descriptors.
    Walk(p, left, depth + 1);
    return true;
}

void MPEG4DescriptorIOD::WriteInitialObjectDescriptor(SPL::BitstreamWriter& writer) const {
    // This lambda runs twice, once to measure and once to write, so it must put the same bytes
    // both times.
    WriteMPEG4Descriptor(writer, kInitialObjectDescriptorTag, [this](SPL::BitstreamWriter& w) {
        w.PutBits(ObjectDescriptorID, 10);
        w.PutBits(URL_Flag, 1);
        w.PutBits(includeInlineProfileLevelFlag, 1);
        w.PutBits(0x0F, 4);
        if (URL_Flag) {
            WriteURLString(w, URLstring);
        } else {
            w.PutByte(ODProfileLevelIndication);
            w.PutByte(sceneProfileLevelIndication);
            w.PutByte(audioProfileLevelIndication);
            w.PutByte(visualProfileLevelIndication);
            w.PutByte(graphicsProfileLevelIndication);
        }
        for (const std::unique_ptr<MPEG4DescriptorES>& es : esDescriptors) {
            es->Write(w);
        }
    });
}

bool MPEG4DescriptorIOD::Write(SPL::BitstreamWriter& writer) const {
    SPL::BitstreamWriter measure(nullptr, 0);
    WriteInitialObjectDescriptor(measure);
    // The labels count towards the length, the tag and the length byte do not.
    const uint32_t length = kLabelSize + measure.GetPosition();
    writer.PutByte(kTag);
    // A length of 300 is written as 255 while the content still goes out whole; the return value
    // reports it.
    writer.PutByte(static_cast<uint8_t>(std::min(length, kMaxDescriptorLength)));
    writer.PutByte(Scope_of_IOD_label);
    writer.PutByte(IOD_label);
    WriteInitialObjectDescriptor(writer);
    return length <= kMaxDescriptorLength;
}

const MPEG4DescriptorES* MPEG4DescriptorIOD::FindESDescriptor(uint16_t esId) const {
    return FindESDescriptorById(esDescriptors, esId);
}

}  // namespace SPL_MPEG4
