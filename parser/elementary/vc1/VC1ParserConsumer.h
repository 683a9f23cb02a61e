#pragma once
// Turns the bytes at a VC-1 start code into a sequence layer, entry point or
// picture layer and returns its event. Entry points and pictures are read
// against the last sequence layer that parsed, which the consumer keeps.

#include "parser/elementary/vc1/VC1Events.h"
#include "parser/framework/BaseParserConsumer.h"

namespace SPL_VC1 {

class VC1ParserConsumer : public SPL::BaseParserConsumer {
public:
    VC1ParserConsumer();
    // The events point at this consumer's own records.
    VC1ParserConsumer(const VC1ParserConsumer&) = delete;
    VC1ParserConsumer& operator=(const VC1ParserConsumer&) = delete;

    // With a kept sequence layer: a picture layer, else an entry point parsed
    // against it. Otherwise, or when neither parses: a sequence layer, which
    // then replaces the kept one. Null when nothing parses (the kept layer
    // is unchanged).
    SPL::BaseEvent* OnHeader(uint64_t position, const uint8_t* data, int32_t available) override;

    const VC1HdrSequenceLayer& GetSequenceLayer() const { return sequenceLayer_; }
    const VC1HdrEntryPoint& GetEntryPoint() const { return entryPoint_; }
    const VC1HdrPictureLayer& GetPictureLayer() const { return pictureLayer_; }

private:
    template <typename Event>
    static SPL::BaseEvent* Fill(Event& event, uint64_t position, const uint8_t* data, int32_t available) {
        event.Set(position, data, static_cast<uint32_t>(available), false, false);
        return &event;
    }

    VC1HdrSequenceLayer sequenceLayer_;
    VC1HdrEntryPoint entryPoint_;
    VC1HdrPictureLayer pictureLayer_;
    VC1SequenceLayerEvent sequenceLayerEvent_;
    VC1EntryPointEvent entryPointEvent_;
    VC1PictureLayerEvent pictureLayerEvent_;
};

}  // namespace SPL_VC1
