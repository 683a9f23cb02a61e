#pragma once
// The filter's one input pin, "Input". It admits exactly the twenty
// (major type, subtype) pairs of its media-type table, offers them in
// that order, refuses IMemInputPin (nothing may push samples into it)
// and gives navigation its NavInput.
//
// So far it neither pulls nor positions a source: its NavInput reports
// no source.

#include <cstddef>

#include "navigation/NavInput.h"
#include "platform/DShow.h"

namespace DMX {

class DemuxerFilter;

class DemuxerPinInput : public CBaseInputPin, public NavInput {
public:
    static constexpr size_t kMediaTypeCount = 20;
    // The media-type table, also the registration record's "Input" pin types.
    static const AMOVIESETUP_MEDIATYPE* MediaTypes();

    DemuxerPinInput(DemuxerFilter* filter, HRESULT* result);
    ~DemuxerPinInput() override;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // S_OK for a pair of the table, else S_FALSE.
    HRESULT CheckMediaType(const CMediaType* mt) override;
    // Entry position of the table, major type and subtype only;
    // VFW_S_NO_MORE_ITEMS past the end.
    HRESULT GetMediaType(int position, CMediaType* mt) override;

    // NavInput
    HRESULT Seek(int64_t start, int64_t stop, bool restart) override;
    int64_t GetTotalLength() override;
    int64_t GetAvailableLength() override;

    DemuxerFilter* Filter() const { return filter_; }

private:
    DemuxerFilter* const filter_;
};

}  // namespace DMX
