#pragma once
// The adapter of a bare VC-1 stream and its pin "VC1". After a reset it
// waits for a sequence layer, entry point or picture layer: the first two
// start at 0, a picture layer one frame duration later; every record is
// timed. See DElementaryStream for what follows the first header.

#include <cstdint>

#include "filter/adapters/DElementaryStream.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"

namespace DMX {

class DVC1Stream : public DElementaryStream<SPL_VC1::VC1Stream> {
public:
    // The frame duration of the detector's sequence layer; pin, registry record.
    HRESULT CreatePin(DataDispatcher* dispatcher, const SPL_VC1::VC1StreamDescriptor& detector);

    bool OnData(uint64_t position, const uint8_t* data, int32_t size, SPL::ConsumeInfo* info,
                bool discontinuity) override;
    void Reset() override;

    bool OnEntryPoint(SPL_VC1::VC1EntryPointEvent* event, SPL::ConsumeInfo* info) override;
    bool OnPictureLayer(SPL_VC1::VC1PictureLayerEvent* event, SPL::ConsumeInfo* info) override;
    bool OnSequenceLayer(SPL_VC1::VC1SequenceLayerEvent* event, SPL::ConsumeInfo* info) override;

    void SetFrameDuration(int32_t duration) { frameDuration_ = duration; }

private:
    int32_t frameDuration_ = 0;
};

}  // namespace DMX
