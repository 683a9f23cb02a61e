#pragma once
// The stream a container builds for another parse loop over the same source
// from a stream it has detected: a new stream of the same identifier whose
// format is told by the detected stream's descriptor, without descriptor and
// without detecting again. Formats with a parse loop of their own get a
// BaseStreamTemplate over it; the formats passed on as plain packets (DVD
// and Blu-ray LPCM, subpictures, AES3, Blu-ray graphics) a plain ES stream.

#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/aes3/AES3StreamDescriptor.h"
#include "parser/elementary/avchdlpcm/AVCHDLPCMStreamDescriptor.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/hdmv/HDMV_GSStreamDescriptor.h"
#include "parser/elementary/lpcm/LPCMStreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/subp/SUBPStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/BaseStreamDetector.h"
#include "parser/framework/BaseStreamTemplate.h"
#include "parser/framework/EmbeddedLoops.h"
#include "parser/framework/StreamIdentifier.h"

#include <new>

namespace SPL {

// Which formats a container copies: every one (program streams), or only
// MPEG-1/2 video and MPEG audio (PVA streams).
enum class CopiedFormats { All, VideoAndAudio };

template <typename ContainerES>
class StreamCopies {
public:
    // The copy of a stream with this descriptor; null for a descriptor of
    // another class, for none, and when the stream cannot be allocated.
    static ContainerES* Make(const BaseStreamDetector* descriptor, const StreamIdentifier& id, CopiedFormats formats) {
        if (descriptor == nullptr) {
            return nullptr;
        }
        if (Is<SPL_VES::VESStreamDetector>(descriptor)) {
            return New<BaseStreamTemplate<VESInPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_AES::AESStreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<AESInPlaceLoop, ContainerES>>(id);
        }
        if (formats != CopiedFormats::All) {
            return nullptr;
        }
        if (Is<SPL_AAC::AACStreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<AACInPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_AC3::AC3StreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<AC3InPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_DTS::DTSStreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<DTSInPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_DTS::DTSHDStreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<DTSHDInPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_H264::H264StreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<H264InPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_MPEG4::MPEG4StreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<MPEG4InPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_VC1::VC1StreamDescriptor>(descriptor)) {
            return New<BaseStreamTemplate<VC1InPlaceLoop, ContainerES>>(id);
        }
        if (Is<SPL_LPCM::LPCMStreamDescriptor>(descriptor) || Is<SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor>(descriptor) ||
            Is<SPL_SUBP::SUBPStreamDescriptor>(descriptor) || Is<SPL_AES3::AES3StreamDescriptor>(descriptor) ||
            Is<SPL_HDMV::HDMV_GSStreamDescriptor>(descriptor)) {
            return NewPlain(id);
        }
        return nullptr;
    }

private:
    template <typename Descriptor>
    static bool Is(const BaseStreamDetector* descriptor) {
        return dynamic_cast<const Descriptor*>(descriptor) != nullptr;
    }

    template <typename Stream>
    static ContainerES* New(const StreamIdentifier& id) {
        try {
            return new Stream(id, nullptr, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    static ContainerES* NewPlain(const StreamIdentifier& id) {
        try {
            return new ContainerES(id, nullptr);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
};

}  // namespace SPL
