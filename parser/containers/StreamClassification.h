#pragma once
// Turns a PMT stream_type, a PES stream_id and the descriptors around them
// into an E_StreamKind code. The transport stream decides from these which
// PIDs get streams and of what kind; the program stream map uses the
// stream_id rule.

#include <cstdint>

namespace SPL {

class StreamIdentifier;
class TSDescriptorsList;

// stream_type with the entry's ES-level descriptors and the program-level
// descriptors (either may be null). 0 means unsupported.
uint32_t StreamKindFromPMT(uint8_t streamType, const TSDescriptorsList* esDescriptors,
                           const TSDescriptorsList* programDescriptors);

// A stream named by stream_id (or PID) with its stream_type and descriptors.
uint32_t StreamKindFromStreamId(const StreamIdentifier& id, uint8_t streamType, const TSDescriptorsList& descriptors);

// 1 to 26; 0 and the internal marker 27 are not valid.
bool IsValidStreamKind(uint32_t kind);

// The first registration descriptor of the list names "CUEI" (SCTE 35 cue
// streams).
bool HasCUEIRegistration(const TSDescriptorsList* descriptors);

}  // namespace SPL
