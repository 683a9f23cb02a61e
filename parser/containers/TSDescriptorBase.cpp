/*
 * Holds one descriptor as raw bytes, a tag byte, a length byte and a body, and derives a stream
 * kind from it at construction. The accessors read the bytes on each call and tolerate a missing
 * or truncated buffer, so callers can compare sizes before touching the body.
 */
#include "parser/containers/TSDescriptorBase.h"

#include <algorithm>
#include <cstring>

#include "parser/framework/BitstreamWriter.h"
#include "parser/framework/StreamKind.h"

namespace SPL {

namespace {

constexpr uint32_t kHeaderSize = 2;  // tag and length bytes
constexpr uint32_t kFormatIdentifierSize = 4;

}  // namespace

TSDescriptorBase::TSDescriptorBase(const uint8_t* data, uint32_t size, bool copy)
    : bytes(MemBuf::Create(data, data == nullptr ? 0 : size, copy)) {
    // The tag is stored before the kind is derived; GetTag prefers the first byte and falls back
    // to this member when there are no bytes.
    tag = GetTag();
    UpdateStreamKind();
}

TSDescriptorBase::TSDescriptorBase(const TSDescriptorBase& other) : streamKind(other.streamKind), tag(other.tag) {
    if (other.bytes != nullptr) {
        // The source's internal flag is passed on as the copy argument, so the new buffer is
        // created in the same mode as the old one.
        bytes = MemBuf::Create(other.bytes->GetData(), other.bytes->GetSize(), other.bytes->IsInternal());
    }
}

TSDescriptorBase& TSDescriptorBase::operator=(const TSDescriptorBase& other) {
    if (this != &other) {
        // Copying into a temporary first means that an exception while creating the buffer leaves
        // this object unchanged.
        TSDescriptorBase copy(other);
        streamKind = copy.streamKind;
        tag = copy.tag;
        bytes = std::move(copy.bytes);
    }
    return *this;
}

void TSDescriptorBase::Write(BitstreamWriter& writer) const {
    if (GetSize() != 0) {
        writer.PutBytes(GetData(), static_cast<int32_t>(GetSize()));
    }
}

uint8_t TSDescriptorBase::GetTag() const { return GetSize() != 0 ? GetData()[0] : tag; }

uint8_t TSDescriptorBase::GetLength() const { return GetSize() >= kHeaderSize ? GetData()[1] : 0; }

uint32_t TSDescriptorBase::GetSize() const { return bytes != nullptr ? bytes->GetSize() : 0; }

const uint8_t* TSDescriptorBase::GetData() const { return bytes != nullptr ? bytes->GetData() : nullptr; }

const uint8_t* TSDescriptorBase::GetBody() const { return GetSize() > kHeaderSize ? GetData() + kHeaderSize : nullptr; }

uint32_t TSDescriptorBase::GetBodySize() const {
    if (GetSize() <= kHeaderSize) {
        return 0;
    }
    // The length byte may claim more than is present: a length of 10 in a 6-byte buffer gives a
    // body of 4.
    return std::min<uint32_t>(GetLength(), GetSize() - kHeaderSize);
}

bool TSDescriptorBase::HasFormatIdentifier(const char (&id)[5]) const {
    // GetBody is null for a buffer of two bytes or fewer, so the size tests must precede the
    // comparison.
    return GetTag() == kTagRegistration && GetLength() >= kFormatIdentifierSize &&
           GetBodySize() >= kFormatIdentifierSize && std::memcmp(GetBody(), id, kFormatIdentifierSize) == 0;
}

void TSDescriptorBase::Clear() {
    streamKind = 0;
    tag = 0;
}

void TSDescriptorBase::UpdateStreamKind() {
    switch (GetTag()) {
        case kTagRegistration:
            if (HasFormatIdentifier("AC-3")) {
                streamKind = StreamKind_AC3;
            } else if (HasFormatIdentifier("BSSD")) {
                streamKind = StreamKind_AES3;
            } else if (HasFormatIdentifier("VC-1")) {
                streamKind = StreamKind_VC1;
            } else {
                // Other registrations, HDMV, GA94 and CUEI among them, carry no kind here;
                // StreamKindFromPMT checks those identifiers itself.
                streamKind = StreamKind_Unknown;
            }
            break;
        case kTagSubtitling:
            streamKind = StreamKind_DVBSubtitles;
            break;
        case kTagAC3:
        case kTagEnhancedAC3:
            streamKind = StreamKind_AC3;
            break;
        case kTagMPEG4Audio:
            streamKind = StreamKind_AACADTS;
            break;
        default:
            streamKind = StreamKind_Unknown;
            break;
    }
}

}  // namespace SPL
