#pragma once
// For the navigation fuzz targets: a record of every codec for one stream,
// so every analyser, scanner and index builder of the kind hears it.

#include "navigation/SRRoot.h"
#include "navigation/SRStreamAVS.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamH263.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVC1.h"
#include "navigation/SRStreamVES.h"

namespace NavFuzz {

inline void AddRecords(DMX::SRRoot& root, const SPL::StreamIdentifier& id) {
    root.AddStream(new DMX::SRStreamVES(id, 0, 400000, SPL_VES::VESStreamDetector{}));
    root.AddStream(new DMX::SRStreamH264(id, 0, SPL_H264::H264StreamDescriptor{}));
    root.AddStream(new DMX::SRStreamMPEG4(id, 0, SPL_MPEG4::MPEG4StreamDescriptor{}));
    root.AddStream(new DMX::SRStreamVC1(id, 0, 0));
    root.AddStream(new DMX::SRStreamH263(id, 0, SPL_H263::H263StreamDescriptor{}));
    root.AddStream(new DMX::SRStreamAVS(id, 0, SPL_AVS::AVSStreamDetector{}));
    root.AddStream(new DMX::SRStreamAudio(id, 0));
    root.AddStream(new DMX::SRStreamPES(id, 0));
}

}  // namespace NavFuzz
