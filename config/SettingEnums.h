#pragma once
// The enumerations whose values the demultiplexer's parameters name.

#include <cstdint>

namespace ZM_COMMON {

// The kind of source the filter detected ("Stream type"). 22 (AVS) is
// stored by detection but has no name in the parameter's list.
enum _tStreamType : uint32_t {
    ST_UNKNOWN = 0,
    ST_SYSTEM = 1,
    ST_PROGRAM = 2,
    ST_TRANSPORT = 3,
    ST_MPEG2_VIDEO = 4,
    ST_PVA = 5,
    ST_MPEG2_AUDIO = 6,
    ST_AC3 = 7,
    ST_H264_VIDEO = 8,
    ST_MPEG4_VIDEO = 9,
    ST_VC1_VIDEO = 10,
    ST_H263_VIDEO = 11,
    ST_MP4 = 12,
    ST_AAC = 13,
    ST_MPEG1_VIDEO = 14,
    ST_MPEG1_AUDIO = 15,
    ST_DIV3_VIDEO = 16,
    ST_DIV4_VIDEO = 17,
    ST_DIV5_VIDEO = 18,
    ST_VIDEOSOFT_H264 = 19,
    ST_PCM_AUDIO = 20,
    ST_DVD_SUBPICTURES = 21,
    ST_AVS = 22,
};

}  // namespace ZM_COMMON

enum EInitMode : uint32_t {
    INIT_MODE_NORMAL = 0,
    INIT_MODE_SIMPLE = 1,
    INIT_MODE_SIMPLEST = 2,
};

enum EModeIndexing : uint32_t {
    MODE_INDEXING_DISABLED = 0,
    MODE_INDEXING_AUTO_LOAD = 1,
    MODE_INDEXING_AUTO_LOAD_CREATE = 2,
    MODE_INDEXING_AUTO_LOAD_CREATE_STORE = 3,
};
