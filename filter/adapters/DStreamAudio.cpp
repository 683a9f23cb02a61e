/*
 * Instantiates the audio adapter template in full for its five codecs, so that all its members are
 * compiled here, whether or not a caller uses them.
 */
#include "filter/adapters/DStreamAudio.h"

namespace DMX {

template class DStreamAudio<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
template class DStreamAudio<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>;
template class DStreamAudio<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>;
template class DStreamAudio<SPL_DTS::DTSParser, SPL_DTS::DTSParserConsumer, SPL_DTS::DTSStream>;
template class DStreamAudio<SPL_DTS::DTSHDParser, SPL_DTS::DTSHDParserConsumer, SPL_DTS::DTSHDStream>;

}  // namespace DMX
