/*
 * Builds the pin names and media types that detector handlers need when they bind a stream, and
 * passes the bound pin and record to the filter. The functions keep no state of their own: they
 * work on the caller's type, pin or dispatcher. Those that can fail return an HRESULT or false,
 * which has to be checked before the type is used.
 */
#include "filter/adapters/StreamBinding.h"

#include <cstring>

#include "filter/DataDispatcher.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutput.h"
#include "filter/MediaTypeBlock.h"
#include "filter/MediaTypeGuids.h"
#include "platform/WideString.h"

namespace DMX {
namespace StreamBinding {

namespace {

// memcpy lets a field be written at any byte offset, without alignment or aliasing concerns.
void PutI32(BYTE* block, size_t offset, int32_t value) { std::memcpy(block + offset, &value, 4); }
void PutU32(BYTE* block, size_t offset, uint32_t value) { std::memcpy(block + offset, &value, 4); }
void PutI64(BYTE* block, size_t offset, int64_t value) { std::memcpy(block + offset, &value, 8); }

}  // namespace

// PID mode wins even when a substream id is set, and a substream id of 0 counts as none. Numbers
// are decimal: stream id 0xBD with substream 0x80 in program 1 gives "(ID 189/128 @ Prog# 1)".
void FormatPinName(WCHAR (&name)[kPinNameLength], const WCHAR* word, const SPL::StreamIdentifier& identifier) {
    const int program = static_cast<int>(identifier.program);
    Platform::WString text;
    if (identifier.pidMode != 0) {
        text = Platform::WFormat(WSTR("%s (PID %d @ Prog# %d)"), word, static_cast<int>(identifier.pid), program);
    } else if (identifier.substreamId != 0) {
        text = Platform::WFormat(WSTR("%s (ID %d/%d @ Prog# %d)"), word, static_cast<int>(identifier.streamId),
                                 static_cast<int>(identifier.substreamId), program);
    } else {
        text = Platform::WFormat(WSTR("%s (ID %d @ Prog# %d)"), word, static_cast<int>(identifier.streamId), program);
    }
    Platform::WStrCopy(name, kPinNameLength, text.c_str());
}

HRESULT AddPESType(DemuxerPinOutput* pin, const CMediaType& type) {
    HRESULT hr = S_OK;
    // Works on a copy, so the caller's type keeps its major type; subtype and format carry over
    // unchanged.
    CMediaType pes(type, &hr);
    if (FAILED(hr)) return hr;
    pes.SetType(&kMediaTypeMPEG2PES);
    return pin->AddMediaType(pes);
}

// mpegAudio has no effect without pes. A failure part way does not remove the types already added
// to the pin.
HRESULT AddMediaTypes(DemuxerPinOutput* pin, const CMediaType& type, bool pes, bool mpegAudio) {
    HRESULT hr = pin->AddMediaType(type);
    if (FAILED(hr) || !pes) return hr;
    hr = AddPESType(pin, type);
    if (FAILED(hr) || !mpegAudio) return hr;
    CMediaType mpeg2(type, &hr);
    if (FAILED(hr)) return hr;
    mpeg2.SetSubtype(&kSubtypeMPEG2Audio);
    hr = pin->AddMediaType(mpeg2);
    if (FAILED(hr)) return hr;
    return AddPESType(pin, mpeg2);
}

HRESULT BuildSubpictureType(CMediaType& type) {
    type.SetType(&kMediaTypeVideo);
    type.SetSubtype(&kSubtypeDVDSubpicture);
    type.SetFormatType(&kFormatMPEG2Video);
    // An MPEG2VIDEOINFO without sequence header bytes.
    BYTE* block = NewFormatBlock(type, 136);
    // On this path type already carries its three GUIDs, so a caller must not use it after a
    // failure.
    if (block == nullptr) return E_OUTOFMEMORY;
    PutI32(block, 8, 720);       // source rectangle right
    PutI32(block, 12, 480);      // and bottom; its left edge stays 0
    PutU32(block, 32, 2000000);  // bit rate
    PutI64(block, 40, 333333);   // time per frame
    // The bitmap header begins at offset 72, so its width and height follow at 76 and 80, matching
    // the source rectangle.
    PutU32(block, 72, 40);       // bitmap header size
    PutI32(block, 76, 720);
    PutI32(block, 80, 480);
    return S_OK;
}

// Both range ends are included: 0x121F is still presentation graphics, while 0x1220 returns false
// with type and word untouched.
bool BuildHDMVGraphicsType(uint32_t pid, CMediaType& type, const WCHAR** word) {
    if (pid >= 0x1200 && pid <= 0x121F) {
        *word = WSTR("HDMV PG");
        type.SetSubtype(&kSubtypeHDMVPresentation);
    } else if (pid >= 0x1400 && pid <= 0x141F) {
        *word = WSTR("HDMV IG");
        type.SetSubtype(&kSubtypeHDMVInteractive);
    } else if (pid == 0x1800) {
        *word = WSTR("Text ST");
        type.SetSubtype(&kSubtypeHDMVTextST);
    } else {
        return false;
    }
    type.SetType(&kMediaTypeStream);
    type.SetFormatType(&kFormatNone);
    return true;
}

// Needs a dispatcher that already has its filter.
void Announce(DataDispatcher* dispatcher, DemuxerPinOutput* pin, SRStream* record) {
    dispatcher->GetFilter()->OnStreamAdded(pin, record);
}

// A missing dispatcher or filter counts as the setting being off.
bool SubpicturesOn(DataDispatcher* dispatcher) {
    DemuxerFilter* filter = dispatcher != nullptr ? dispatcher->GetFilter() : nullptr;
    return filter != nullptr && filter->GetConfig()->subpictureSupport;
}

}  // namespace StreamBinding
}  // namespace DMX
