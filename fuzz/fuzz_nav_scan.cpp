// Seeks and reverse steps through the scan processor over arbitrary bytes:
// the first byte picks the format's navigation loop (and a transport
// stream's stride), the second the settings. Every stream found gets a record
// of every codec, so each codec calculator leads or follows; the analysis
// passes run as at open, then seeks to targets taken from the input, each
// followed by reverse steps. Every call must return; ASan and UBSan watch
// every buffer and count.

#include "analysis/NavAnalyzeStream.h"
#include "analysis/seek/NavScanerProcessor.h"
#include "config/EConfig.h"
#include "navigation/InputStreamReader.h"
#include "navigation/NavParser.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAVS.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamH263.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVC1.h"
#include "navigation/SRStreamVES.h"
#include "platform/host/MemoryAsyncReader.h"
#include "tests/navigation/support/NavTestLoops.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int kKinds = 13;
constexpr uint8_t kStrides[] = {188, 192, 204};

// The caller passes picks + i * 3, and since 3 and 8 share no factor, eight streams in a row get
// eight different cases. With picks = 6 the first three get cases 6, 1 and 4.
void AddRecords(DMX::SRRoot& root, const SPL::StreamIdentifier& id, uint8_t pick) {
    // One record per identifier, the codec picked by the input.
    switch (pick % 8) {
    case 0:
        root.AddStream(new DMX::SRStreamVES(id, 0, 400000, SPL_VES::VESStreamDetector{}));
        break;
    case 1:
        root.AddStream(new DMX::SRStreamH264(id, 0, SPL_H264::H264StreamDescriptor{}));
        break;
    case 2:
        root.AddStream(new DMX::SRStreamMPEG4(id, 0, SPL_MPEG4::MPEG4StreamDescriptor{}));
        break;
    case 3:
        root.AddStream(new DMX::SRStreamVC1(id, 0, 400000));
        break;
    case 4:
        root.AddStream(new DMX::SRStreamH263(id, 0, SPL_H263::H263StreamDescriptor{}));
        break;
    case 5:
        root.AddStream(new DMX::SRStreamAVS(id, 0, SPL_AVS::AVSStreamDetector{}));
        break;
    case 6:
        root.AddStream(new DMX::SRStreamAudio(id, 0));
        break;
    default:
        root.AddStream(new DMX::SRStreamPES(id, 0));
        break;
    }
}

// Reads up to four bytes, high byte first, and stops early at the end of the input: 00 00 01 2C
// gives 300, and so does a final 01 2C. The result is never negative and fits in 32 bits.
int64_t Value(const uint8_t* data, size_t size, size_t at) {
    int64_t v = 0;
    for (size_t i = at; i < at + 4 && i < size; ++i) v = v << 8 | data[i];
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const auto kind = static_cast<NavTest::Kind>(data[0] % kKinds);
    // The quotient left over from the kind picks the stride: a first byte of 30 gives kind 4 and
    // 30 / 13 = 2, so 204.
    const uint8_t stride = kStrides[(data[0] / kKinds) % 3];
    const uint8_t flags = data[1];
    const uint8_t picks = data[2];
    const std::vector<uint8_t> bytes(data + 3, data + size);

    // Released only after the inner block ends, because the parser destroyed there reads through
    // it.
    auto* reader = new Host::MemoryAsyncReader(bytes.data(), bytes.size());
    {
        DMX::NavParser parser;
        std::vector<SPL::StreamIdentifier> ids;
        auto loop = NavTest::MakeLoop(kind, bytes, &parser, stride, &ids, nullptr);
        parser.Open(DMX::InputStreamReader(reader), loop.release());
        parser.SetBuffered(true);

        DMX::SRRoot root(nullptr);
        // With no identifier reported, one stand-alone video identifier keeps the passes and seeks
        // from running over an empty root.
        if (ids.empty()) {
            SPL::StreamIdentifier bare;
            bare.Set(0, 0xE0, 0, 0, 0);
            ids.push_back(bare);
        }
        for (size_t i = 0; i < ids.size(); ++i) AddRecords(root, ids[i], static_cast<uint8_t>(picks + i * 3));
        DMX::SRRootSettings& settings = root.Settings();
        settings.timestampsUsable = flags & 1;
        settings.alwaysPTSNavigation = (flags >> 1) & 1;
        settings.h264SliceTest = (flags >> 2) & 1;
        // These bits overlap the bit rate flag 0x20. Flags of 0x2A turn on alwaysPTSNavigation,
        // give method 5 % 3 = 2 and also replace the bit rate below.
        settings.seekMethod = (flags >> 3) % 3;
        settings.sourceLength = static_cast<int64_t>(bytes.size());
        DMX::EConfig config(false);
        DMX::NavAnalyzeStream driver(&parser);
        driver.Analyze(root, static_cast<int64_t>(bytes.size()), config);
        root.UpdateProgramStartTimes();
        root.UpdateBitrate(static_cast<int64_t>(bytes.size()), config);
        // Comes after UpdateBitrate so that the input's value, which may be 0, is the one the
        // seeks use.
        if (flags & 0x20) settings.bitRate = static_cast<uint32_t>(Value(data, size, 3));

        DMX::NavScanerProcessor processor(&root, &parser);
        // At most five targets, at offsets 7, 11, 15, 19 and 23. Only 15 divides by 3, so the
        // third is a byte position from 0 to the source size inclusive and the others are times; v
        // * 100 stays far below the 64-bit limit.
        for (size_t at = 7; at + 4 <= size && at < 7 + 4 * 5; at += 4) {
            DMX::NavSeekPosition target;
            const int64_t v = Value(data, size, at);
            target.SetFromTimeFormat(at % 3 == 0 ? TIME_FORMAT_BYTE : TIME_FORMAT_MEDIA_TIME,
                                     at % 3 == 0 ? v % (static_cast<int64_t>(bytes.size()) + 1) : v * 100);
            target.ConvertUnits(400000, settings.bitRate);
            // Clears what the previous target left in the streams, so each seek starts afresh.
            root.ResetSeekResults();
            if (data[at] & 1) {
                processor.SeekAndScanVideoStreams(target);
            } else {
                processor.Seek(target);
            }
            // Bit 0 of the target's first byte chose the call above; bits 1 and 2 give 0 to 3
            // steps. A byte of 7 means SeekAndScanVideoStreams and then three steps.
            for (int step = 0; step < (data[at] >> 1) % 4; ++step) processor.ScanVideoStreams();
        }
        parser.Close();
    }
    reader->Release();
    return 0;
}
