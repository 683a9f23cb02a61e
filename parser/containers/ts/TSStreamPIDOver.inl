#pragma once
// The member definitions of TSStreamPIDOver.

namespace SPL_TS {

namespace TSStreamPIDDetail {

inline constexpr uint8_t kStartCode[3] = {0x00, 0x00, 0x01};
// Start code, stream_id and PES_packet_length.
inline constexpr uint32_t kPrefixSize = SPL_PS::PSPesPacket::kPrefixSize;
inline constexpr uint32_t kFixedSize = SPL_PS::PSPesPacket::kFixedHeaderSize;

// The bytes a PES header at data occupies, as far as its first size bytes
// tell: never more than the whole header, so that a cut header is completed
// byte for byte.
inline uint32_t HeaderSizeOf(const uint8_t* data, uint32_t size) {
    if (size < 4) {
        return 4;  // the stream_id decides the rest
    }
    if (!SPL_PS::PSPesPacket::HasOptionalHeader(data[3])) {
        return kPrefixSize;
    }
    if (size < kFixedSize) {
        return kFixedSize;
    }
    return kFixedSize + data[8];
}

}  // namespace TSStreamPIDDetail

template <typename ProgramStream>
TSStreamPIDOver<ProgramStream>::TSStreamPIDOver(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                                uint32_t streamKind)
    : TSStreamPIDBase(pid, programNumber, streamType, streamKind) {
    DeclinePacketCalls();
    // The payloads go to the program stream directly: the block is not used.
    this->buffer_.Free();
}

template <typename ProgramStream>
typename TSStreamPIDOver<ProgramStream>::HeaderRead TSStreamPIDOver<ProgramStream>::ReadHeader(const uint8_t* data,
                                                                                               uint32_t size) {
    if (header_.Parse(data, size, true)) {
        return HeaderRead::Parsed;
    }
    // Refused: a header cut by the end of the bytes, or no header at all.
    const uint32_t prefix = std::min<uint32_t>(size, 3);
    if (size == 0 || std::memcmp(data, TSStreamPIDDetail::kStartCode, prefix) != 0) {
        return HeaderRead::None;
    }
    if (size >= 4 && !SPL_PS::PSPesPacket::IsPESStartCode(data)) {
        return HeaderRead::None;
    }
    if (size > 6 && SPL_PS::PSPesPacket::HasOptionalHeader(data[3]) && (data[6] & 0xC0) != 0x80) {
        return HeaderRead::None;
    }
    return size < TSStreamPIDDetail::HeaderSizeOf(data, size) ? HeaderRead::Cut : HeaderRead::None;
}

template <typename ProgramStream>
bool TSStreamPIDOver<ProgramStream>::OnPESStart(uint64_t position, const uint8_t* data, uint32_t size,
                                                bool discontinuity, bool randomAccess) {
    pending_.active = false;
    inPacket_ = false;
    if (data == nullptr) {
        return true;
    }
    switch (ReadHeader(data, size)) {
        case HeaderRead::Parsed:
            return DeliverPacket(position, data, size, discontinuity, randomAccess);
        case HeaderRead::Cut:
            std::memcpy(pending_.bytes.data(), data, size);
            pending_.size = size;
            pending_.position = position;
            pending_.discontinuity = discontinuity;
            pending_.randomAccess = randomAccess;
            pending_.active = true;
            OnHeaderPieceHeld(position, data, size);
            return true;
        case HeaderRead::None:
            break;
    }
    return true;
}

template <typename ProgramStream>
bool TSStreamPIDOver<ProgramStream>::ContinuePendingHeader(uint64_t position, const uint8_t* data, uint32_t size,
                                                           bool discontinuity) {
    if (discontinuity) {
        // The bytes between were lost: the header cannot be joined.
        pending_.active = false;
        return true;
    }
    uint32_t used = 0;
    while (used < size) {
        const uint32_t needed = TSStreamPIDDetail::HeaderSizeOf(pending_.bytes.data(), pending_.size);
        if (pending_.size >= needed) {
            break;
        }
        const uint32_t n = std::min(needed - pending_.size, size - used);
        std::memcpy(pending_.bytes.data() + pending_.size, data + used, n);
        pending_.size += n;
        used += n;
    }
    if (used > 0) {
        OnHeaderPieceHeld(position, data, used);
    }
    switch (ReadHeader(pending_.bytes.data(), pending_.size)) {
        case HeaderRead::Cut:
            return true;
        case HeaderRead::None:
            pending_.active = false;
            return true;
        case HeaderRead::Parsed:
            break;
    }
    pending_.active = false;
    OnHeaderCompleted(header_);
    // The event holds the header alone; the payload behind it follows at its
    // own position.
    const uint32_t headerSize = std::min<uint32_t>(static_cast<uint32_t>(header_.GetHeaderLength()), pending_.size);
    const bool result = DeliverPacket(pending_.position, pending_.bytes.data(), headerSize, pending_.discontinuity,
                                      pending_.randomAccess);
    if (used < size) {
        PassOn(position + used, data + used, size - used, false);
    }
    return result;
}

template <typename ProgramStream>
bool TSStreamPIDOver<ProgramStream>::DeliverPacket(uint64_t position, const uint8_t* data, uint32_t size,
                                                   bool discontinuity, bool randomAccess) {
    event_.SetHeader(&header_);
    event_.Set(position, data, size, discontinuity, randomAccess);
    this->info_.consumed = 0;
    inPacket_ = true;
    const bool result = this->stream_.OnPacket(&event_, &this->info_);
    this->info_.consumed = 0;
    return result;
}

template <typename ProgramStream>
bool TSStreamPIDOver<ProgramStream>::OnPESContinue(uint64_t position, const uint8_t* data, uint32_t size,
                                                   bool discontinuity) {
    if (data == nullptr || size == 0) {
        return true;
    }
    if (pending_.active) {
        return ContinuePendingHeader(position, data, size, discontinuity);
    }
    if (!inPacket_) {
        return true;
    }
    return PassOn(position, data, size, discontinuity);
}

template <typename ProgramStream>
bool TSStreamPIDOver<ProgramStream>::PassOn(uint64_t position, const uint8_t* data, uint32_t size, bool discontinuity) {
    this->info_.consumed = 0;
    const bool result = this->stream_.OnData(position, data, static_cast<int32_t>(size), &this->info_, discontinuity);
    this->info_.consumed = 0;
    return result;
}

template <typename ProgramStream>
bool TSStreamPIDOver<ProgramStream>::DetectAll(bool final) {
    return this->stream_.DetectAll(final);
}

template <typename ProgramStream>
void TSStreamPIDOver<ProgramStream>::CreateDetectedStreams() {
    this->stream_.CreateDetectedStreams();
}

template <typename ProgramStream>
void TSStreamPIDOver<ProgramStream>::SetStreamInfo(const SPL::StreamIdentifier& identifier, uint8_t streamType,
                                                   uint32_t streamKind) {
    this->stream_.SetStreamInfo(identifier, streamType, streamKind);
}

template <typename ProgramStream>
void TSStreamPIDOver<ProgramStream>::Reset() {
    pending_.active = false;
    inPacket_ = false;
    Loop::Reset();
}

template <typename ProgramStream>
void TSStreamPIDOver<ProgramStream>::Close() {
    pending_.active = false;
    inPacket_ = false;
    Loop::Close();
}

}  // namespace SPL_TS
