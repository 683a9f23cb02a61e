#pragma once
// The codes in which classification (PMT entries, descriptors, stream ids) and
// stream detection report what an elementary stream carries.

#include <cstdint>

namespace SPL {

// 1 to 26 are the valid kinds; 0 is "not known yet"; 27 is an internal marker
// outside the valid range. 11, 12 and 18 are produced by nothing.
enum E_StreamKind : uint32_t {
    StreamKind_Unknown = 0,
    StreamKind_MPEGVideo = 1,         // MPEG-1/2 video
    StreamKind_MPEGAudio = 2,         // MPEG-1/2 audio
    StreamKind_AC3 = 3,               // AC-3 and enhanced AC-3
    StreamKind_AACADTS = 4,           // AAC in ADTS
    StreamKind_AACLATM = 5,           // AAC in LOAS/LATM
    StreamKind_PrivateStream1 = 6,    // substreams told apart by their first payload byte
    StreamKind_PrivateStream2 = 7,    // passed on as plain PES
    StreamKind_Padding = 8,           // dropped
    StreamKind_MPEG4Video = 9,        // MPEG-4 Part 2 video
    StreamKind_H264 = 10,
    StreamKind_Unused11 = 11,
    StreamKind_Unused12 = 12,
    StreamKind_AES3 = 13,             // AES3 audio (SMPTE 302M)
    StreamKind_DVBSubtitles = 14,
    StreamKind_MPEG4AudioSL = 15,     // MPEG-4 audio in SL packets
    StreamKind_Kind16 = 16,           // accepted without parsing by a detector told to expect it
    StreamKind_VC1 = 17,
    StreamKind_Unused18 = 18,
    StreamKind_HDMVPresentationGraphics = 19,
    StreamKind_HDMVInteractiveGraphics = 20,
    StreamKind_HDMVTextSubtitles = 21,
    StreamKind_BluRayLPCM = 22,
    StreamKind_DTS = 23,
    StreamKind_DTSHD = 24,
    StreamKind_MPEG4SLSections = 25,  // MPEG-4 SL packets in sections
    StreamKind_MPEG4SLPES = 26,       // MPEG-4 SL packets in PES
    StreamKind_Unhandled = 27,        // SL visual streams; private_stream_1 with an unknown substream
};

// The kind of one private_stream_1 substream, chosen from its substream id.
enum E_SubstreamKind : uint32_t {
    SubstreamKind_None = 0,
    SubstreamKind_AC3 = 1,         // 0x80-0x87
    SubstreamKind_LPCM = 2,        // 0xA0-0xAF (DVD)
    SubstreamKind_Subpicture = 3,  // 0x20-0x3F
    SubstreamKind_DTS = 4,         // 0x88-0x8F
};

}  // namespace SPL
