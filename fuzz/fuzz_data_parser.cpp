// Opens arbitrary bytes as a source the way the filter's connection does
// and plays them, in both variants. The first byte chooses:
//  - bit 0: the stream-parser variant, else the demultiplexer;
//  - bit 1: "Support TS without PSI /*limited*/";
//  - bit 2: "Init data length" 0 (one pump), else 4 MiB;
//  - bits 3-7: the seed of the piece sizes.
// The rest is the source, read through an in-memory reader from an exact
// heap copy, so any read past its end is reported. After an open that
// succeeds, the source goes to ProcessReceived in pieces of fuzzed sizes
// (what a call leaves is presented again), then to the end of input. Last,
// every bare-stream detector runs over the source, and the media type of
// each record that detects is built: its block must be as long as the type
// says (cbFormat) and hold the kept bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "filter/DemuxerFilter.h"
#include "filter/MediaTypes.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/dts/DTSHDStreamDescriptor.h"
#include "parser/elementary/dts/DTSStreamDescriptor.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "platform/host/MemoryAsyncReader.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

DMX::DemuxerFilter* MakeFilter(bool streamParser) {
    HRESULT hr = S_OK;
    CUnknown* made = streamParser ? DMX::DemuxerFilter::CreateStreamParser(nullptr, &hr)
                                  : DMX::DemuxerFilter::CreateDemuxer(nullptr, &hr);
    Check(made != nullptr);
    auto* filter = static_cast<DMX::DemuxerFilter*>(made);
    filter->NonDelegatingAddRef();
    return filter;
}

// The two filters, made once (their settings live in a registry of the
// fuzzer's own, in a temporary folder).
DMX::DemuxerFilter* Filter(bool streamParser) {
    static DMX::DemuxerFilter* demuxer = MakeFilter(false);
    static DMX::DemuxerFilter* parser = MakeFilter(true);
    return streamParser ? parser : demuxer;
}

void Play(DMX::DataParser& parser, const uint8_t* source, size_t size, uint32_t seed) {
    size_t head = 0;
    size_t end = 0;
    bool first = true;
    while (end < size) {
        seed = seed * 1103515245u + 12345u;
        const size_t pieces[] = {1, 7, 188, 189, 2048, 65536, 1 + (seed >> 16) % 5000};
        end = std::min(size, end + pieces[(seed >> 8) % 7]);
        int64_t count = static_cast<int64_t>(end - head);
        parser.ProcessReceived(static_cast<int64_t>(head), source + head, &count, first);
        Check(count >= 0 && count <= static_cast<int64_t>(end - head));
        head += static_cast<size_t>(count);
        first = false;
    }
    parser.ProcessEndOfInput(static_cast<int64_t>(head), source + head, static_cast<int64_t>(end - head), false);
}

// The type's block has cbFormat bytes ending in the record's kept bytes.
void CheckType(HRESULT hr, const CMediaType& type, const SPL::BaseStreamDetector* record, uint32_t dataOffset) {
    if (FAILED(hr) || type.FormatLength() == 0) return;
    Check(type.Format() != nullptr);
    if (record == nullptr || record->GetDataSize() == 0) return;
    Check(type.FormatLength() >= dataOffset + record->GetDataSize());
    Check(std::memcmp(type.Format() + dataOffset, record->GetData(), record->GetDataSize()) == 0);
}

void BuildTypes(const uint8_t* data, size_t size) {
    const auto n = static_cast<int32_t>(std::min<size_t>(size, 0x7FFFFFFF));
    const auto u = static_cast<uint32_t>(n);
    {
        SPL_VES::VESStreamDetector d;
        if (d.Detect(data, n, true)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeMPEGVideo(t, d), t, &d, d.GetSeqExt().IsValid() ? 132 : 96);
        }
    }
    {
        SPL_H264::H264StreamDescriptor d;
        if (d.Detect(data, n, true)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeH264(t, d), t, &d, 132);
        }
        // The source as an AVC decoder configuration.
        SPL_H264::H264StreamDescriptor record;
        CMediaType t;
        const HRESULT hr = DMX::BuildMediaTypeAVC1(t, data, u, record);
        Check(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY);
        CheckType(hr, t, &record, 132);
    }
    {
        SPL_MPEG4::MPEG4StreamDescriptor d;
        if (d.Detect(data, n)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeMPEG4Video(t, d), t, &d, 88);
        }
    }
    {
        SPL_VC1::VC1StreamDescriptor d;
        if (d.Detect(data, n)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeVC1(t, d), t, &d, 113);
        }
    }
    {
        SPL_H263::H263StreamDescriptor d;
        if (d.Detect(data, n, 1)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeH263(t, d), t, &d, 113);
        }
    }
    {
        SPL_AVS::AVSStreamDetector d;
        if (d.Detect(data, n, 1)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeAVS(t, d), t, &d, 113);
        }
    }
    {
        SPL_AC3::AC3StreamDescriptor d;
        if (d.Detect(data, u, 1)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeAC3(t, d), t, nullptr, 0);
            Check(t.FormatLength() == 23);
        }
    }
    {
        SPL_AAC::AACStreamDescriptor d;
        if (d.Detect(data, u, 1) || d.DetectLOAS(data, u)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeAAC(t, d), t, d.IsLOAS() ? &d : nullptr, 18);
        }
    }
    {
        SPL_AES::AESStreamDescriptor d;
        if (d.Detect(data, u, 1)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeMPEGAudio(t, d, false), t, nullptr, 0);
            Check(t.FormatLength() == 30 || t.FormatLength() == 40);
        }
    }
    {
        SPL_DTS::DTSStreamDescriptor d;
        if (d.Detect(data, n, true)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeDTS(t, d), t, nullptr, 0);
            Check(t.FormatLength() == 40);
        }
        SPL_DTS::DTSHDStreamDescriptor hd;
        if (hd.Detect(data, n, true)) {
            CMediaType t;
            CheckType(DMX::BuildMediaTypeDTSHD(t, hd), t, nullptr, 0);
            Check(t.FormatLength() == 40);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string folder = "/tmp/fuzz_data_parser-registry-" + std::to_string(getpid());
    setenv("DMX_REGISTRY_DIR", folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const std::unique_ptr<uint8_t[]> source(new uint8_t[size - 1 > 0 ? size - 1 : 1]);
    if (size > 1) std::memcpy(source.get(), data + 1, size - 1);
    const size_t length = size - 1;

    DMX::DemuxerFilter* filter = Filter((control & 1) != 0);
    filter->GetConfig()->supportTSWithoutPSI = (control & 2) != 0;
    DMX::DataParser& parser = *filter->Dispatcher()->GetDataParser();
    auto* reader = new Host::MemoryAsyncReader(source.get(), length);
    const HRESULT hr = filter->Dispatcher()->Open(reader, (control & 4) != 0 ? 0 : 0x400000);
    Check(hr == S_OK || hr == VFW_E_UNSUPPORTED_STREAM || hr == E_OUTOFMEMORY);
    if (hr == S_OK) {
        Check(parser.GetKind() != 0 && parser.GetParseLoop() != nullptr);
        Play(parser, source.get(), length, control >> 3);
    }
    parser.Close();
    reader->Release();
    BuildTypes(source.get(), length);
    return 0;
}
