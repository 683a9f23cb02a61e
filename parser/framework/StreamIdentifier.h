#pragma once
// Names one elementary stream of a multiplex: by program, stream_id and
// private_stream_1 substream id, or by transport-stream PID. It is the key of
// every per-stream map, so its ordering and equality follow the identifier's
// own mode.

#include <cstddef>
#include <cstdint>

namespace SPL {

class StreamIdentifier {
public:
    // Room for the longest text form ("Prog -2147483648, SID 255, SubSID 255")
    // and its terminator.
    static constexpr size_t kFormatBufferSize = 38;

    uint32_t program = 0;
    uint8_t streamId = 0;
    uint8_t substreamId = 0;
    uint32_t pid = 0;
    uint8_t pidMode = 0;

    StreamIdentifier() = default;

    void Set(uint32_t program, uint8_t streamId, uint8_t substreamId, uint32_t pid, uint8_t pidMode);

    // Both decided by this identifier's mode alone: by PID in PID mode, else
    // lexicographically by (program, streamId, substreamId).
    bool Less(const StreamIdentifier& other) const;
    bool Equals(const StreamIdentifier& other) const;
    bool NotEquals(const StreamIdentifier& other) const { return !Equals(other); }

    // Writes "Prog %d, PID %d", "Prog %d, SID %d" or "Prog %d, SID %d, SubSID %d"
    // (numbers as signed decimal), truncated to bufferSize - 1 characters and
    // always terminated. Nothing is written when buffer is null or bufferSize 0.
    void Format(char* buffer, size_t bufferSize = kFormatBufferSize) const;

    bool IsVideo() const { return streamId >= 0xE0 && streamId <= 0xEF; }
    bool IsAudio() const { return streamId >= 0xC0 && streamId <= 0xDF; }
    bool IsPrivateStream1() const { return streamId == 0xBD; }
    bool IsPrivateStream2() const { return IsPrivateStream2Code(streamId); }
    bool IsPadding() const { return IsPaddingCode(streamId); }
    bool IsAC3() const { return IsPrivateStream1() && IsAC3SubstreamCode(substreamId); }
    bool IsDTS() const { return IsPrivateStream1() && IsDTSSubstreamCode(substreamId); }
    bool IsLPCM() const { return IsPrivateStream1() && IsLPCMSubstreamCode(substreamId); }
    bool IsSubpicture() const { return IsPrivateStream1() && IsSubpictureSubstreamCode(substreamId); }
    bool IsAnyAudio() const { return IsAudio() || IsAC3() || IsLPCM(); }

    static bool IsPrivateStream2Code(uint8_t code) { return code == 0xBF; }
    static bool IsPaddingCode(uint8_t code) { return code == 0xBE; }
    static bool IsAC3SubstreamCode(uint8_t code) { return code >= 0x80 && code <= 0x87; }
    static bool IsDTSSubstreamCode(uint8_t code) { return code >= 0x88 && code <= 0x8F; }
    static bool IsLPCMSubstreamCode(uint8_t code) { return code >= 0xA0 && code <= 0xAF; }
    static bool IsSubpictureSubstreamCode(uint8_t code) { return code >= 0x20 && code <= 0x3F; }
    // Substream ids the system knows, handled or not.
    static bool IsKnownSubstreamCode(uint8_t code);
};

// So that identifiers key standard ordered maps directly (one mode per map).
inline bool operator<(const StreamIdentifier& a, const StreamIdentifier& b) { return a.Less(b); }
inline bool operator==(const StreamIdentifier& a, const StreamIdentifier& b) { return a.Equals(b); }

}  // namespace SPL
