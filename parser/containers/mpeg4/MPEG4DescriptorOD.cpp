/*
 * Copies, reads, writes and merges an object descriptor that owns its ES descriptors. Parse
 * decodes the ID and the optional URL, then lets the inherited Walk find the contained
 * descriptors, and OnESDescriptor stores copies of those it reports. Assignment and merging append
 * through the same method, so no two objects share an ES descriptor.
 */
#include "parser/containers/mpeg4/MPEG4DescriptorOD.h"

#include <algorithm>

#include "parser/containers/mpeg4/MPEG4DescriptorHeader.h"
#include "parser/framework/BitstreamWriter.h"

namespace SPL_MPEG4 {

MPEG4DescriptorOD::MPEG4DescriptorOD(const MPEG4DescriptorOD& other) : MPEG4DescriptorParser(other) { *this = other; }

MPEG4DescriptorOD& MPEG4DescriptorOD::operator=(const MPEG4DescriptorOD& other) {
    if (this != &other) {
        // Empties the list before the loop appends to it. On a self-assignment this would wipe the
        // source, hence the test above.
        Reset();
        ObjectDescriptorID = other.ObjectDescriptorID;
        URL_Flag = other.URL_Flag;
        URLstring = other.URLstring;
        valid = other.valid;
        for (const std::unique_ptr<MPEG4DescriptorES>& es : other.esDescriptors) {
            OnESDescriptor(*es);
        }
    }
    return *this;
}

void MPEG4DescriptorOD::OnESDescriptor(const MPEG4DescriptorES& es) {
    esDescriptors.push_back(std::make_unique<MPEG4DescriptorES>(es));
}

void MPEG4DescriptorOD::Reset() {
    ObjectDescriptorID = 0;
    URL_Flag = 0;
    URLstring.clear();
    esDescriptors.clear();
    valid = 0;
}

bool MPEG4DescriptorOD::Parse(const uint8_t* data, uint32_t size, uint32_t& consumed, uint32_t depth) {
    MPEG4DescriptorHeader header;
    if (data == nullptr || size < kMinimumSize || data[0] != kTag || !header.Read(data, size)) {
        return false;
    }
    // Known from here on, so Walk can step over the descriptor even if its content fails. With a
    // two-byte header, 50 bytes claimed and 20 given, consumed is 52 and left below is 18.
    consumed = header.GetClaimedSize();
    Reset();
    const uint8_t* p = data + header.headerSize;
    uint32_t left = header.GetContentWithin(size);
    if (left < kFixedSize) {
        return false;
    }
    ObjectDescriptorID = static_cast<uint16_t>((p[0] << 2) | (p[1] >> 6));
    URL_Flag = static_cast<uint8_t>((p[1] >> 5) & 1u);
    p += kFixedSize;
    left -= kFixedSize;
    if (URL_Flag) {
        if (!ReadURLString(p, left, URLstring)) {
            return false;
        }
    }
    // Set once the fixed part is read; contained descriptors that do not parse leave it at 1.
    valid = 1;
    Walk(p, left, depth + 1);
    return true;
}

bool MPEG4DescriptorOD::Write(SPL::BitstreamWriter& writer) const {
    WriteMPEG4Descriptor(writer, kTag, [this](SPL::BitstreamWriter& w) {
        w.PutBits(ObjectDescriptorID, 10);
        w.PutBits(URL_Flag, 1);
        // Five reserved bits set to one fill up the second byte: 10 + 1 + 5 = 16.
        w.PutBits(0x1F, 5);
        if (URL_Flag) {
            WriteURLString(w, URLstring);
        }
        for (const std::unique_ptr<MPEG4DescriptorES>& es : esDescriptors) {
            es->Write(w);
        }
    });
    return true;
}

// ID, URL and valid stay as they are. The search also sees entries appended earlier in this loop,
// so own IDs 1, 2 merged with 2, 3, 3 give 1, 2, 3, with the last 3 winning.
void MPEG4DescriptorOD::MergeESDescriptors(const MPEG4DescriptorOD& other) {
    for (const std::unique_ptr<MPEG4DescriptorES>& es : other.esDescriptors) {
        const auto same = std::find_if(esDescriptors.begin(), esDescriptors.end(),
                                       [&es](const std::unique_ptr<MPEG4DescriptorES>& own) {
                                           return own->ES_ID == es->ES_ID;
                                       });
        // Assigning into the existing object keeps its place in the list and its address.
        if (same != esDescriptors.end()) {
            **same = *es;
        } else {
            OnESDescriptor(*es);
        }
    }
}

const MPEG4DescriptorES* MPEG4DescriptorOD::FindESDescriptor(uint16_t esId) const {
    return FindESDescriptorById(esDescriptors, esId);
}

}  // namespace SPL_MPEG4
