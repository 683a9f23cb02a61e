#pragma once
// What the detector handlers share between containers: pin names, the
// media-type copies a pin offers besides its first type, the subpicture and
// Blu-ray graphics types, and the announcement of a bound stream to the
// filter.

#include <cstdint>

#include "parser/framework/StreamIdentifier.h"
#include "platform/DShow.h"

namespace DMX {

class DataDispatcher;
class DemuxerPinOutput;
class SRStream;

namespace StreamBinding {

constexpr size_t kPinNameLength = 260;

// "<word> (PID <pid> @ Prog# <n>)" in PID mode, "<word> (ID <id>/<sub> @
// Prog# <n>)" with a substream id, else "<word> (ID <id> @ Prog# <n>)";
// cut to fit the buffer.
void FormatPinName(WCHAR (&name)[kPinNameLength], const WCHAR* word, const SPL::StreamIdentifier& identifier);

// Adds type, then with pes a copy whose major type is MPEG-2 PES. With
// mpegAudio (and pes) further a copy with the MPEG-2 audio subtype and that
// with the PES major type. The first failure is returned.
HRESULT AddMediaTypes(DemuxerPinOutput* pin, const CMediaType& type, bool pes, bool mpegAudio = false);
// Adds the MPEG-2 PES copy of type.
HRESULT AddPESType(DemuxerPinOutput* pin, const CMediaType& type);

// A 720 x 480 DVD subpicture type.
HRESULT BuildSubpictureType(CMediaType& type);
// The Blu-ray graphics type of a PID and its type word; false for a PID
// outside the presentation, interactive and text ranges.
bool BuildHDMVGraphicsType(uint32_t pid, CMediaType& type, const WCHAR** word);

// The filter takes the pin (its output pins) and the record (its registry).
void Announce(DataDispatcher* dispatcher, DemuxerPinOutput* pin, SRStream* record);

// Whether the "Subpicture support" setting is on.
bool SubpicturesOn(DataDispatcher* dispatcher);

}  // namespace StreamBinding
}  // namespace DMX
