/*
 * Extends the AmVideo.h layouts with interlace, aspect ratio and MPEG-2 fields, and names values
 * for them. The variable-length sequence header follows the fixed part of MPEG2VIDEOINFO directly,
 * so a block is sized and read through the macros below, not with sizeof. The asserts hold the
 * offsets to the Windows layout.
 */
#pragma once
// VIDEOINFOHEADER2 and the MPEG-2 video format block built on it.

#include "platform/linux/AmVideo.h"

struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    // Two names for the same DWORD, so writing one changes the other and the size is unaffected.
    union {
        DWORD dwControlFlags;
        DWORD dwReserved1;
    };
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};

struct MPEG2VIDEOINFO {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    DWORD dwProfile;
    DWORD dwLevel;
    DWORD dwFlags;
    // Declared with one element but followed by the rest of the header; cbSequenceHeader counts
    // bytes although the elements are DWORDs.
    DWORD dwSequenceHeader[1];
};

// Each value is a single bit, so they combine with OR in dwInterlaceFlags.
#define AMINTERLACE_IsInterlaced 0x00000001
#define AMINTERLACE_1FieldPerSample 0x00000002
#define AMINTERLACE_Field1First 0x00000004
#define AMINTERLACE_FieldPatBothRegular 0x00000020
#define AMINTERLACE_DisplayModeBobOrWeave 0x00000080

#define AMMPEG2_DoPanScan 0x00000001
#define AMMPEG2_DVDLine21Field1 0x00000002
#define AMMPEG2_DVDLine21Field2 0x00000004
#define AMMPEG2_SourceIsLetterboxed 0x00000008
#define AMMPEG2_FilmCameraMode 0x00000010
#define AMMPEG2_LetterboxAnalogOut 0x00000020
#define AMMPEG2_DSS_UserData 0x00000040
#define AMMPEG2_DVB_UserData 0x00000080
#define AMMPEG2_27MhzTimebase 0x00000100
#define AMMPEG2_WidescreenAnalogOut 0x00000200

#define AM_MPEG2Level_Low 1
#define AM_MPEG2Level_Main 2
#define AM_MPEG2Level_High1440 3
#define AM_MPEG2Level_High 4
#define AM_MPEG2Profile_Simple 1
#define AM_MPEG2Profile_Main 2
#define AM_MPEG2Profile_SNRScalable 3
#define AM_MPEG2Profile_SpatiallyScalable 4
#define AM_MPEG2Profile_High 5

// 8 header bytes give 132 + 8 = 140.
#define SIZE_MPEG2VIDEOINFO(pv) (FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader[0]) + (pv)->cbSequenceHeader)
#define MPEG2_SEQUENCE_INFO(pv) ((const BYTE*)(pv)->dwSequenceHeader)

static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 is 112 bytes");
static_assert(sizeof(MPEG2VIDEOINFO) == 136, "MPEG2VIDEOINFO is 136 bytes");
static_assert(offsetof(MPEG2VIDEOINFO, dwSequenceHeader) == 132, "MPEG2VIDEOINFO header bytes at 132");
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40, "AvgTimePerFrame at 40");
