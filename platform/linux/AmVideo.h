/*
 * Fixes the in-memory layout of the video format blocks so that their bytes match the Windows
 * ones, with the asserts at the end stopping the build if a field moves.
 */
#pragma once
// The VIDEOINFOHEADER family of video format blocks.

#include <cstddef>

#include "platform/linux/StrmIf.h"
#include "platform/linux/WinGdi.h"
#include "platform/linux/WinUser.h"

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

struct MPEG1VIDEOINFO {
    VIDEOINFOHEADER hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    BYTE bSequenceHeader[1];
};

#ifndef FIELD_OFFSET
#define FIELD_OFFSET(type, field) (static_cast<LONG>(offsetof(type, field)))
#endif

#define MAX_SIZE_MPEG1_SEQUENCE_INFO 140
// Counts from the first header byte, not from sizeof, which includes tail padding: 20 sequence
// bytes give 96 + 20 = 116.
#define SIZE_MPEG1VIDEOINFO(pv) (FIELD_OFFSET(MPEG1VIDEOINFO, bSequenceHeader[0]) + (pv)->cbSequenceHeader)
#define MPEG1_SEQUENCE_INFO(pv) ((const BYTE*)(pv)->bSequenceHeader)

static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER is 88 bytes");
static_assert(sizeof(MPEG1VIDEOINFO) == 104, "MPEG1VIDEOINFO is 104 bytes");
static_assert(offsetof(MPEG1VIDEOINFO, bSequenceHeader) == 96, "MPEG1VIDEOINFO header bytes at 96");
