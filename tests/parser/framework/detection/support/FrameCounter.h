#pragma once
// Counts the frames an embedded elementary stream announces: pictures of
// the video formats (an H.264 picture by its first slice), frames of the
// audio formats, packets of DVD LPCM.

#include "parser/framework/BaseNotify.h"
#include "parser/framework/BaseStream.h"

#include <cstddef>

namespace DetectionTest {

class FrameCounter : public SPL::BaseNotify {
public:
    void OnEvent(SPL::StreamStateHelper* source) override;
    // Listens to the stream's state changes; false when it has none.
    bool Attach(SPL::BaseStream* stream);

    size_t frames = 0;
};

}  // namespace DetectionTest
