#pragma once
// The in-place parse loops that container elementary streams embed, one per
// format of a detected stream (SPL::BaseStreamTemplate). A DVD LPCM stream
// needs none: SPL_LPCM::LPCMStream is its own processor.

#include "parser/elementary/aac/AACParser.h"
#include "parser/elementary/aac/AACParserConsumer.h"
#include "parser/elementary/aac/AACStream.h"
#include "parser/elementary/ac3/AC3Parser.h"
#include "parser/elementary/ac3/AC3ParserConsumer.h"
#include "parser/elementary/ac3/AC3Stream.h"
#include "parser/elementary/dts/DTSHDParser.h"
#include "parser/elementary/dts/DTSHDParserConsumer.h"
#include "parser/elementary/dts/DTSHDStream.h"
#include "parser/elementary/dts/DTSParser.h"
#include "parser/elementary/dts/DTSParserConsumer.h"
#include "parser/elementary/dts/DTSStream.h"
#include "parser/elementary/h264/H264Parser.h"
#include "parser/elementary/h264/H264ParserConsumer.h"
#include "parser/elementary/h264/H264Stream.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpegaudio/AESParser.h"
#include "parser/elementary/mpegaudio/AESParserConsumer.h"
#include "parser/elementary/mpegaudio/AESStream.h"
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/vc1/VC1ParserConsumer.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/framework/ParserProcessorInPlace.h"

namespace SPL {

using VESInPlaceLoop = ParserProcessorInPlace<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using AESInPlaceLoop = ParserProcessorInPlace<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>;
using AACInPlaceLoop = ParserProcessorInPlace<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
using AC3InPlaceLoop = ParserProcessorInPlace<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>;
using DTSInPlaceLoop = ParserProcessorInPlace<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer, SPL_DTS::DTSStream>;
using DTSHDInPlaceLoop =
    ParserProcessorInPlace<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer, SPL_DTS::DTSHDStream>;
using H264InPlaceLoop =
    ParserProcessorInPlace<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
using MPEG4InPlaceLoop =
    ParserProcessorInPlace<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
// VC-1 start codes are found by the MPEG video scanner, with the look-ahead
// that the longest VC-1 sequence layer needs.
using VC1InPlaceLoop = ParserProcessorInPlace<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;

}  // namespace SPL
