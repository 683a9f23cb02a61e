#include "filter/DemuxerPinInput.h"

#include <limits>

#include "filter/DemuxerFilter.h"

namespace DMX {

namespace {

PLATFORM_DEFINE_GUID(kSubtypeE436EB8E, "{E436EB8E-524F-11CE-9F53-0020AF0BA770}");
PLATFORM_DEFINE_GUID(kSubtype138AA9A4, "{138AA9A4-1EE2-4C5B-988E-19ABFDBC8A11}");
PLATFORM_DEFINE_GUID(kSubtypeF4AEB342, "{F4AEB342-0329-4FDD-A8FD-4AFF4926C978}");

// Entries 13 and 14 repeat entries 4 and 3: hosts and the registration see the same list.
const AMOVIESETUP_MEDIATYPE kInputTypes[DemuxerPinInput::kMediaTypeCount] = {
    {&GUID_NULL, &GUID_NULL},
    {&MEDIATYPE_Stream, &GUID_NULL},
    {&MEDIATYPE_Stream, &kSubtypeE436EB8E},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_MPEG1SystemStream, &GUID_NULL},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1System},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Packet},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Payload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1VideoCD},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Video},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Audio},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1AudioPayload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &kSubtype138AA9A4},
    {&MEDIATYPE_Stream, &kSubtypeF4AEB342},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_AUDIO},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_DOLBY_AC3},
};

}  // namespace

const AMOVIESETUP_MEDIATYPE* DemuxerPinInput::MediaTypes() { return kInputTypes; }

DemuxerPinInput::DemuxerPinInput(DemuxerFilter* filter, HRESULT* result)
    : CBaseInputPin("Demultiplexer input", filter, filter->FilterLock(), result, WSTR("Input")), filter_(filter) {}

DemuxerPinInput::~DemuxerPinInput() = default;

HRESULT STDMETHODCALLTYPE DemuxerPinInput::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object != nullptr && IsEqualGUID(riid, IID_IMemInputPin)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return CBaseInputPin::NonDelegatingQueryInterface(riid, object);
}

HRESULT DemuxerPinInput::CheckMediaType(const CMediaType* mt) {
    if (mt == nullptr) return E_POINTER;
    for (const AMOVIESETUP_MEDIATYPE& entry : kInputTypes) {
        if (IsEqualGUID(*mt->Type(), *entry.clsMajorType) && IsEqualGUID(*mt->Subtype(), *entry.clsMinorType)) {
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT DemuxerPinInput::GetMediaType(int position, CMediaType* mt) {
    if (mt == nullptr) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    if (position >= static_cast<int>(kMediaTypeCount)) return VFW_S_NO_MORE_ITEMS;
    mt->InitMediaType();
    mt->SetType(kInputTypes[position].clsMajorType);
    mt->SetSubtype(kInputTypes[position].clsMinorType);
    return S_OK;
}

HRESULT DemuxerPinInput::Seek(int64_t /*start*/, int64_t /*stop*/, bool /*restart*/) { return E_NOTIMPL; }

int64_t DemuxerPinInput::GetTotalLength() { return std::numeric_limits<int64_t>::max(); }

int64_t DemuxerPinInput::GetAvailableLength() { return std::numeric_limits<int64_t>::max(); }

}  // namespace DMX
