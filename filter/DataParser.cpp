/*
 * Finds out what a source is from its first bytes, then drives the matching loop in two phases.
 * While opening, Detect picks the loop and Pump pulls bytes through it from the reader for the
 * scans. After a successful Open the reader is gone, and ProcessReceived and ProcessEndOfInput
 * feed the same loop, rewound, with runs from outside. held_ changes meaning between the phases:
 * bytes in the buffer while opening, bytes still to be skipped during playback. The Unlocked
 * helpers expect lock_ to be held by their caller.
 */
#include "filter/DataParser.h"

#include <algorithm>
#include <climits>
#include <list>
#include <new>

#include "config/SettingEnums.h"
#include "filter/DataDispatcher.h"
#include "filter/DemuxerFilter.h"
#include "navigation/SRProgram.h"
#include "navigation/SRRoot.h"
#include "parser/containers/ps/DetectPES.h"
#include "parser/containers/pva/PVAStreamDescriptor.h"
#include "parser/containers/ss/SSSystemStreamDescriptor.h"
#include "parser/containers/ts/TSStreamDescriptor.h"
#include "parser/elementary/aac/AACStreamDescriptor.h"
#include "parser/elementary/ac3/AC3StreamDescriptor.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/h264/H264StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpegaudio/AESStreamDescriptor.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/ForeignContainer.h"

namespace DMX {

using namespace ZM_COMMON;

namespace {

// Must equal the length of factories_ in the header, because SetLoopFactory and CreateLoop check
// an index against this value only.
constexpr size_t kFactoryCount = 23;

// The loops take at most INT32_MAX bytes a call.
int32_t LoopSize(int64_t size) { return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX)); }

}  // namespace

DataParser::DataParser(DataDispatcher* dispatcher) : dispatcher_(dispatcher), buffer_(0) {}

DataParser::~DataParser() = default;

// A kind beyond the table is ignored. The entry is read when a loop is created, so a change does
// not touch a loop that already exists.
void DataParser::SetLoopFactory(uint32_t kind, ParseLoopFactory* factory) {
    if (kind < kFactoryCount) factories_[kind] = factory;
}

// Without a dispatcher or a filter the answer is false, so the parser then acts as the
// demultiplexer.
bool DataParser::IsStreamParser() const {
    return dispatcher_ != nullptr && dispatcher_->GetFilter() != nullptr && dispatcher_->GetFilter()->IsStreamParser();
}

HRESULT DataParser::Open(IAsyncReader* reader, uint32_t initDataLength) {
    CAutoLock lock(&lock_);
    // Detect refuses to run while a loop or kind is set, so a repeated Open has to clear the
    // previous result first.
    CloseUnlocked();
    initDataLength_ = initDataLength;
    readFailure_ = S_OK;
    if (reader == nullptr) return E_POINTER;
    reader_.reset(new (std::nothrow) InputStreamReader(reader));
    if (!reader_) return E_OUTOFMEMORY;
    if (!buffer_.Allocate(kBufferSize) || buffer_.GetCapacity() == 0) return E_OUTOFMEMORY;

    ResetUnlocked();
    uint32_t got = 0;
    HRESULT hr = Read(ReadableLength(kProbeSize), &got);
    if (FAILED(hr)) return hr;
    held_ = got;

    const bool foreign =
        SPL::IsForeignContainer(buffer_.GetReadPtr(), static_cast<size_t>(std::max(buffer_.GetDataSize(), 0)));
    hr = Detect(foreign);
    if (hr == S_OK && kind_ != 0 && loop_) {
        hr = InitialPass();
        if (hr == S_OK) {
            // Reader and buffer serve the opening phase only. With reader_ null, later resets
            // leave the source position alone.
            reader_.reset();
            buffer_.Free();
            if (dispatcher_ != nullptr && dispatcher_->GetFilter() != nullptr) {
                dispatcher_->GetFilter()->SetStreamType(kind_);
            }
            return S_OK;
        }
    }
    // A source that could not be read is no unsupported one.
    if (FAILED(readFailure_)) return readFailure_;
    // An E_FAIL from detection or from the initial pass also ends up here as an unsupported
    // stream.
    return hr == E_OUTOFMEMORY ? hr : VFW_E_UNSUPPORTED_STREAM;
}

HRESULT DataParser::Read(uint32_t length, uint32_t* count) {
    const HRESULT hr = reader_->Read(buffer_, length, count);
    // Only the first failure is kept, so Open can still report the read error after a later step
    // has returned another code.
    if (FAILED(hr) && SUCCEEDED(readFailure_)) readFailure_ = hr;
    return hr;
}

uint32_t DataParser::ReadableLength(uint32_t most) const {
    // Limits a request to what is available now. With 100000 bytes available and the reader at
    // 65536, a request for 65536 becomes 34464; a position past the end gives 0.
    const int64_t left = reader_->GetAvailableLength() - reader_->GetPosition();
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, most));
}

HRESULT DataParser::CreateLoop(const DetectedSource& source) {
    // The first factory found wins: one set by SetLoopFactory, then the adapter one, then the
    // plain one.
    ParseLoopFactory* factory = source.kind < kFactoryCount ? factories_[source.kind] : nullptr;
    if (factory == nullptr) factory = AdapterParseLoopFactory(source.kind);
    if (factory == nullptr) factory = PlainParseLoopFactory(source.kind);
    if (factory == nullptr) return E_FAIL;
    loop_.reset(factory->Create(source, dispatcher_));
    if (!loop_) return E_OUTOFMEMORY;
    // Set only once the loop exists, so a failed creation in Detect leaves kind_ at 0.
    kind_ = source.kind;
    return S_OK;
}

HRESULT DataParser::Detect(bool foreign) {
    if (loop_ || kind_ != 0) return E_FAIL;
    if (!reader_) return E_FAIL;
    const uint8_t* data = buffer_.GetReadPtr();
    auto size = static_cast<uint32_t>(std::max(buffer_.GetDataSize(), 0));
    DetectedSource source;

    SPL_TS::TSStreamDescriptor ts;
    SPL_SS::SSSystemStreamDescriptor system;
    SPL_PVA::PVAStreamDescriptor pva;
    if (ts.Detect(data, size)) {
        source.kind = ST_TRANSPORT;
        source.packetSize = static_cast<uint8_t>(ts.GetStride());
        return CreateLoop(source);
    }
    if (SPL_PS::DetectPES::DetectProgramStream(data, size) || SPL_PS::DetectPES::DetectPESStream(data, size)) {
        source.kind = ST_PROGRAM;
        return CreateLoop(source);
    }
    if (system.Detect(data, size) || system.DetectPacketChain(data, size)) {
        source.kind = ST_SYSTEM;
        return CreateLoop(source);
    }
    if (pva.Detect(data, size)) {
        source.kind = ST_PVA;
        return CreateLoop(source);
    }
    // Tested after the four container checks, so a source that matches one of those is accepted
    // even if it was flagged as foreign. The flag only shuts out the bare stream detectors, which
    // come next.
    if (foreign) return VFW_E_UNSUPPORTED_STREAM;

    SPL_AC3::AC3StreamDescriptor ac3;
    SPL_AAC::AACStreamDescriptor aac;
    SPL_AES::AESStreamDescriptor mpegAudio;
    if (ac3.Detect(data, size, 1)) {
        source.kind = ST_AC3;
        // The source points at descriptors that are locals of this method. They live until
        // CreateLoop has returned, so a loop must not keep these pointers beyond its creation.
        source.ac3 = &ac3;
    } else if (aac.Detect(data, size, 1)) {
        source.kind = ST_AAC;
        source.aac = &aac;
    } else if (mpegAudio.Detect(data, size, 1)) {
        source.kind = ST_MPEG2_AUDIO;
        source.mpegAudio = &mpegAudio;
    }
    if (source.kind != 0) {
        // Bare audio is the stream parser's; the demultiplexer tries no video.
        return IsStreamParser() ? CreateLoop(source) : VFW_E_UNSUPPORTED_STREAM;
    }

    const HRESULT hr = Read(ReadableLength(kVideoProbeExtra), nullptr);
    if (FAILED(hr)) return hr;
    // Pointer and size are fetched again because the old ones describe the probe alone. The video
    // detectors see up to 262144 + 2097152 = 2359296 bytes.
    data = buffer_.GetReadPtr();
    const auto whole = static_cast<int32_t>(std::max(buffer_.GetDataSize(), 0));
    SPL_VES::VESStreamDetector mpegVideo;
    SPL_H264::H264StreamDescriptor h264;
    SPL_MPEG4::MPEG4StreamDescriptor mpeg4;
    SPL_VC1::VC1StreamDescriptor vc1;
    SPL_H263::H263StreamDescriptor h263;
    SPL_AVS::AVSStreamDetector avs;
    if (mpegVideo.Detect(data, whole, true)) {
        // MPEG-2 video carries a sequence extension after its sequence header, MPEG-1 video does
        // not.
        source.kind = mpegVideo.GetSeqExt().IsValid() ? ST_MPEG2_VIDEO : ST_MPEG1_VIDEO;
        source.mpegVideo = &mpegVideo;
    } else if (h264.Detect(data, whole, true)) {
        source.kind = ST_H264_VIDEO;
        source.h264 = &h264;
    } else if (mpeg4.Detect(data, whole)) {
        source.kind = ST_MPEG4_VIDEO;
        source.mpeg4 = &mpeg4;
    } else if (vc1.Detect(data, whole)) {
        source.kind = ST_VC1_VIDEO;
        source.vc1 = &vc1;
    } else if (h263.Detect(data, whole, SPL_H263::H263StreamDescriptor::kModeBareStream)) {
        source.kind = ST_H263_VIDEO;
        source.h263 = &h263;
    } else if (avs.Detect(data, whole, 1)) {
        source.kind = ST_AVS;
        source.avs = &avs;
    }
    return source.kind != 0 ? CreateLoop(source) : E_FAIL;
}

// Bare audio and bare video need no scan, since detection has already identified their single
// stream. Either way the pass ends with a rewind, so playback starts with a fresh loop.
HRESULT DataParser::InitialPass() {
    if (!loop_) return E_FAIL;
    HRESULT hr = S_OK;
    if (IsStreamParser()) {
        if (kind_ != ST_MPEG2_AUDIO && kind_ != ST_AC3 && kind_ != ST_AAC) return E_FAIL;
    } else {
        switch (kind_) {
        case ST_TRANSPORT: hr = TransportScan(); break;
        case ST_PROGRAM: hr = ProgramScan(); break;
        case ST_SYSTEM:
        case ST_PVA: hr = SystemScan(); break;
        case ST_MPEG2_VIDEO:
        case ST_H264_VIDEO:
        case ST_MPEG4_VIDEO:
        case ST_VC1_VIDEO:
        case ST_H263_VIDEO:
        case ST_MPEG1_VIDEO:
        case ST_AVS: break;
        default: return E_FAIL;
        }
    }
    // kNotFound is 1, which FAILED takes for success, so it has to be converted before the test
    // below.
    if (hr == kNotFound) hr = VFW_E_UNSUPPORTED_STREAM;
    if (FAILED(hr)) return hr;
    ResetUnlocked();
    return S_OK;
}

// Pumps until the loop has detected everything or the data ends; initDataLength_ sets no limit
// here. The second pass, without PSI, runs only if the filter's configuration allows it.
HRESULT DataParser::TransportScan() {
    bool withoutPSI = false;
    if (dispatcher_ != nullptr && dispatcher_->GetFilter() != nullptr) {
        withoutPSI = dispatcher_->GetFilter()->GetConfig()->supportTSWithoutPSI;
    }
    for (int pass = 0; pass < 2; ++pass) {
        loop_->SetNoPSIMode(pass == 1);
        HRESULT hr = S_OK;
        do {
            hr = Pump();
            if (FAILED(hr)) return hr;
        } while (hr == S_OK && !loop_->DetectAll(false));
        if (loop_->DetectAll(true)) {
            loop_->CreateDetectedStreams();
            CopyClockSamples();
            return S_OK;
        }
        if (pass == 1 || !withoutPSI) break;
        // Rewinds reader and loop so that the second pass sees the same bytes from position 0.
        ResetUnlocked();
    }
    return kNotFound;
}

// Reads on past initDataLength_ without stopping early on detection. After a full probe the reader
// is at 262144; with a limit of 1000000, full reads and no skips, twelve pumps take it to 1048576,
// the first position above the limit.
HRESULT DataParser::ProgramScan() {
    HRESULT hr = Pump();
    while (hr == S_OK && reader_->GetPosition() <= static_cast<int64_t>(initDataLength_)) hr = Pump();
    if (FAILED(hr)) return hr;
    if (!loop_->DetectAll(true)) return kNotFound;
    loop_->CreateDetectedStreams();
    CopyClockSamples();
    return S_OK;
}

void DataParser::CopyClockSamples() {
    SPL::PairTimePosition first;
    SPL::PairTimePosition last;
    // If the loop has no clock samples, the programs keep the values they had.
    if (dispatcher_ == nullptr || dispatcher_->GetFilter() == nullptr || !loop_->GetClockSamples(&first, &last)) return;
    std::list<SRProgram*> programs;
    dispatcher_->GetFilter()->GetSRRoot()->GetPrograms(programs);
    for (SRProgram* program : programs) {
        program->firstClockSample = first;
        program->lastClockSample = last;
    }
}

// The lock keeps Close from destroying the loop while it builds the new one.
SPL::ParserProcessorBase* DataParser::CreateNavigationParser(SPL::BaseNotify* listener) {
    CAutoLock lock(&lock_);
    return loop_ ? loop_->CreateNavigationLoop(listener) : nullptr;
}

// Ends as soon as everything is detected, or once the reader has passed initDataLength_.
HRESULT DataParser::SystemScan() {
    HRESULT hr = Pump();
    while (hr == S_OK && !loop_->DetectAll(false) && reader_->GetPosition() <= static_cast<int64_t>(initDataLength_)) {
        hr = Pump();
    }
    if (FAILED(hr)) return hr;
    if (!loop_->DetectAll(true)) return kNotFound;
    loop_->CreateDetectedStreams();
    return S_OK;
}

// One step of a scan. The result is that of the read: S_OK means go on, another success code means
// the data has ended, and the scans' loops stop on it.
HRESULT DataParser::Pump() {
    if (!loop_ || !reader_) return E_FAIL;
    const HRESULT read = Read(ReadableLength(kPumpSize), nullptr);
    if (FAILED(read)) return read;
    if (buffer_.GetDataSize() <= 0) {
        held_ = 0;
        return read;
    }
    const int64_t unread = buffer_.GetDataSize();
    // The reader stands behind the buffered bytes, so the first unread byte lies that many bytes
    // earlier. With the reader at 327680 and 327680 unread, the run starts at 0.
    const int64_t position = reader_->GetPosition() - unread;
    int64_t processed = 0;
    // At the end of the data the last bytes are parsed to their end.
    RunLoop(position, buffer_.GetReadPtr(), unread, false, read != S_OK, &processed);
    const int64_t skip = loop_->Processor().GetSkipSize();
    // A skip counts from the end of the run. With the reader at 327680 and a skip of 1000, the
    // buffer is emptied and the next read starts at 328680.
    if (skip >= 1) {
        buffer_.MoveRead(buffer_.GetDataSize());
        reader_->SetPosition(reader_->GetPosition() + skip);
    } else {
        buffer_.MoveRead(static_cast<int32_t>(std::clamp<int64_t>(processed, 0, unread)));
    }
    // Compacting normally regains the room. If the loop consumes too little for that, the oldest
    // 65536 bytes are given up, so that the next read has space and the scan cannot stall on a
    // full buffer.
    if (buffer_.GetFreeSize() < static_cast<int32_t>(kMinimumFree)) {
        buffer_.Compact();
        if (buffer_.GetFreeSize() < static_cast<int32_t>(kMinimumFree)) {
            buffer_.MoveRead(static_cast<int32_t>(kPumpSize));
            buffer_.Compact();
        }
    }
    held_ = static_cast<uint32_t>(std::max(buffer_.GetDataSize(), 0));
    return read;
}

// A negative position is passed as 0. The processed count is clamped to the run, so callers can
// advance by it without leaving their data.
void DataParser::RunLoop(int64_t position, const BYTE* data, int64_t size, bool discontinuity, bool end,
                         int64_t* processed) {
    SPL::ParserProcessorBase& loop = loop_->Processor();
    const int32_t n = LoopSize(size);
    const auto at = static_cast<uint64_t>(std::max<int64_t>(position, 0));
    if (end) {
        loop.ProcessEndOfInput(at, data, n, discontinuity, false);
    } else {
        loop.Process(at, data, n, discontinuity, false);
    }
    *processed = std::clamp<int64_t>(loop.GetProcessedSize(), 0, n);
}

// With held_ at 300 and a run of 500, the loop gets the last 200 bytes at position + 300. If it
// processes 150, *count becomes 450 and the remaining 50 are expected again.
void DataParser::ProcessReceived(int64_t position, const BYTE* data, int64_t* count, bool discontinuity) {
    CAutoLock lock(&lock_);
    if (count == nullptr) return;
    const int64_t total = std::max<int64_t>(*count, 0);
    const int64_t drop = std::min<int64_t>(total, held_);
    const int64_t fresh = total - drop;
    // Lowered before the early return, so a skip can span runs: 1000 held and a run of 400 leave
    // 600 for the next call.
    held_ -= static_cast<uint32_t>(drop);
    *count = drop;
    if (fresh <= 0 || !loop_ || data == nullptr) {
        // Claims the whole run, otherwise the caller would keep offering the same bytes.
        if (!loop_) *count = total;  // nothing to parse them with
        return;
    }
    int64_t processed = 0;
    RunLoop(position + drop, data + drop, fresh, discontinuity, false, &processed);
    // A negative skip means none; a skip beyond the run drops that much of
    // the next ones.
    const int64_t skip = loop_->Processor().GetSkipSize();
    // Plain assignment loses nothing: reaching this point means fresh bytes were left, so the old
    // held count was used up.
    held_ = static_cast<uint32_t>(std::clamp<int64_t>(skip, 0, UINT32_MAX));
    *count = drop + processed;
}

void DataParser::ProcessEndOfInput(int64_t position, const BYTE* data, int64_t count, bool discontinuity) {
    CAutoLock lock(&lock_);
    const int64_t total = std::max<int64_t>(count, 0);
    const int64_t drop = std::min<int64_t>(total, held_);
    // A skip does not outlive the pass, even if it reached beyond the last byte.
    held_ = 0;
    if (!loop_ || data == nullptr || total - drop <= 0) return;
    int64_t processed = 0;
    // The processed count is not used, as no further call brings back what the loop left.
    RunLoop(position + drop, data + drop, total - drop, discontinuity, true, &processed);
}

void DataParser::Reset() {
    CAutoLock lock(&lock_);
    ResetUnlocked();
}

// Keeps loop_ and kind_, so parsing can resume at another position without a new detection.
void DataParser::ResetUnlocked() {
    if (loop_) loop_->Processor().Reset();
    held_ = 0;
    if (reader_) reader_->SetPosition(0);
    buffer_.Clear();
}

void DataParser::Close() {
    CAutoLock lock(&lock_);
    CloseUnlocked();
}

// Factories stay registered and apply to the next Open.
void DataParser::CloseUnlocked() {
    loop_.reset();
    reader_.reset();
    held_ = 0;
    kind_ = 0;
}

}  // namespace DMX
