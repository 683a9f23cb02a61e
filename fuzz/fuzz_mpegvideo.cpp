// Feeds arbitrary bytes to the MPEG-1/2 and MPEG-4 Part 2 video code: both
// parse loops (the caller-driven one in pieces, and the in-place one), both
// detectors, the start-code walk of a delivered sample, and every header
// record on its own. The input lives in an exact heap copy, so any read
// past its end is reported.
#include "parser/elementary/mpeg4/MPEG4HdrGOV.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjLayer.h"
#include "parser/elementary/mpeg4/MPEG4HdrVidObjPlane.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjSeqStart.h"
#include "parser/elementary/mpeg4/MPEG4HdrVisObjStart.h"
#include "parser/elementary/mpeg4/MPEG4Parser.h"
#include "parser/elementary/mpeg4/MPEG4ParserConsumer.h"
#include "parser/elementary/mpeg4/MPEG4Stream.h"
#include "parser/elementary/mpeg4/MPEG4StreamDescriptor.h"
#include "parser/elementary/mpeg4/MPEG4TimeState.h"
#include "parser/elementary/ves/VESGop.h"
#include "parser/elementary/ves/VESHdrSeqDisplayExt.h"
#include "parser/elementary/ves/VESPictureCodingExt.h"
#include "parser/elementary/ves/VESPictureHdr.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/elementary/ves/VESParserConsumer.h"
#include "parser/elementary/ves/VESSeqExt.h"
#include "parser/elementary/ves/VESSeqHdr.h"
#include "parser/elementary/ves/VESStream.h"
#include "parser/elementary/ves/VESStreamDetector.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The caller's side of the parse loop: the unprocessed rest of each input
// comes back in front of the next piece.
void Feed(SPL::ParserProcessorBase& loop, const uint8_t* data, size_t size, size_t piece) {
    std::vector<uint8_t> input;
    uint64_t position = 0;
    size_t next = 0;
    // position is the stream position of the first byte in input, and next is the offset of the
    // first byte not yet fetched. With no data the loop is never called.
    while (next < size) {
        const size_t take = std::min(piece, size - next);
        input.insert(input.end(), data + next, data + next + take);
        next += take;
        const auto inputSize = static_cast<int32_t>(input.size());
        // The last piece is handed over together with the unprocessed rest, through the call that
        // ends the stream. After it nothing is carried over, so the function returns.
        if (next == size) {
            loop.ProcessEndOfInput(position, input.data(), inputSize, false, false);
            return;
        }
        loop.Process(position, input.data(), inputSize, false, false);
        Check(loop.GetSkipSize() >= 0);
        const int64_t processed = loop.GetProcessedSize();
        Check(processed >= 0 && processed <= inputSize);
        // A skip request uses up the whole buffer and then jumps further. With 100 bytes at
        // position 0 and a skip of 50, the next piece starts at 150. A skip to the end or beyond
        // is clamped to size, which ends the walk without ProcessEndOfInput.
        if (loop.GetSkipSize() > 0) {
            position += input.size() + static_cast<uint64_t>(loop.GetSkipSize());
            next = std::min(size, next + static_cast<size_t>(loop.GetSkipSize()));
            input.clear();
        } else {
            // Without a skip only the processed front is removed: if 60 of 100 bytes were
            // processed, 40 stay and position advances by 60. A piece of which nothing was
            // processed just makes the buffer grow.
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(processed));
            position += static_cast<uint64_t>(processed);
        }
    }
}

// Each piece is passed once, at its place in the original buffer, and the processed size is not
// consulted. Units that straddle two pieces are left to the loop, and Close ends the stream. The
// last argument is true for the first piece only.
void FeedInPlace(SPL::ParserProcessorBase& loop, const uint8_t* data, size_t size, size_t piece) {
    for (size_t next = 0; next < size; next += piece) {
        const size_t take = std::min(piece, size - next);
        loop.Process(next, data + next, static_cast<int32_t>(take), false, next == 0);
    }
    loop.Close();
}

// The extra flags go straight to Detect, so detectors with different signatures share these
// checks.
template <typename Detector, typename... Flags>
void RunDetector(const uint8_t* data, size_t size, Flags... flags) {
    Detector detector;
    const bool found = detector.Detect(data, static_cast<int32_t>(size), flags...);
    const uint8_t* resume = detector.GetResumePosition();
    // The resume position may be null or point just past the last byte, but not further.
    Check(resume == nullptr || (resume >= data && resume <= data + size));
    // This holds in one direction only: success implies IsDetected, while a failed call may leave
    // it in either state.
    Check(!found || detector.IsDetected());
    Check(detector.GetData() != nullptr || detector.GetDataSize() == 0);
    // The copy is made after detection so that the copy constructor has real state to carry over.
    Detector copy(detector);
    Check(copy.IsDetected() == detector.IsDetected());
}

void WalkStartCodes(const uint8_t* data, size_t size) {
    SPL_VES::VESParser parser;
    parser.SetBuffer(data, static_cast<int32_t>(size));
    bool complete = false;
    size_t hits = 0;
    while (const uint8_t* p = parser.FindNextStartCode(&complete)) {
        // A hit needs all four bytes of the start code inside the data, the prefix and the code
        // byte.
        Check(p >= data && p + 4 <= data + size);
        // Each hit has to move forward, so there cannot be more hits than bytes. Without this
        // limit a walk that stays in place would never end.
        Check(++hits <= size);
    }
}

// Each record is parsed from the same first bytes, independent of whether the others accepted
// them. Most results are ignored because the reads themselves are under test.
void ParseHeaders(const uint8_t* data, size_t size) {
    const auto n = static_cast<int32_t>(size);
    SPL_VES::VESSeqHdr().Parse(data, n, true);
    SPL_VES::VESSeqExt().Parse(data, n, true);
    SPL_VES::VESGop gop;
    if (gop.Parse(data, n, false) && size > 8) {
        uint32_t period = 0;
        // The frame period comes from the last four bytes, through memcpy because they may be
        // unaligned.
        std::memcpy(&period, data + size - 4, 4);
        gop.GetTimeFromTimeCode(period);
    }
    SPL_VES::VESPictureHdr().Parse(data, n);
    SPL_VES::VESPictureCodingExt().Parse(data, n);
    SPL_VES::VESHdrSeqDisplayExt().Parse(data, n, false);

    SPL_MPEG4::MPEG4HdrVisObjSeqStart().Parse(data, n);
    SPL_MPEG4::MPEG4HdrVisObjStart visual;
    visual.Parse(data, n);
    SPL_MPEG4::MPEG4HdrGOV().Parse(data, n);
    SPL_MPEG4::MPEG4HdrVidObjLayer layer;
    // The layer may be parsed with or without a visual object, and an invalid one is passed as
    // null.
    layer.Parse(data, n, visual.IsValid() ? &visual : nullptr);
    SPL_MPEG4::MPEG4HdrVidObjPlane plane;
    plane.ParseCodingType(data, n);
    // A plane read with a layer taken from the same bytes, with its start
    // code turned into a VOL's.
    if (size > 8) {
        std::vector<uint8_t> asLayer(data, data + size);
        asLayer[0] = 0;
        asLayer[1] = 0;
        asLayer[2] = 1;
        asLayer[3] = 0x20;
        // The vector may have spare capacity behind its data, so the patched bytes move to an
        // allocation of exactly size bytes.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
        std::memcpy(exact.get(), asLayer.data(), size);
        // The full plane parse takes a layer, so it runs only after this second layer parse
        // succeeds.
        if (layer.Parse(exact.get(), n, nullptr)) {
            plane.Parse(data, n, layer);
            layer.TicksTo100ns(static_cast<int64_t>(plane.vop_time_increment) * (plane.modulo_time_base + 1));
            layer.GetFixedVopPeriod();
            SPL_MPEG4::MPEG4TimeState time;
            time.Unwrap(static_cast<int32_t>(plane.vop_time_increment), layer.vop_time_increment_resolution);
            // A second value on the same state makes the unwrap depend on the previous one, so
            // steps both up and down occur.
            time.Unwrap(static_cast<int32_t>(size), layer.vop_time_increment_resolution);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Byte 0 picks the piece size of the parse loops (small ones are slow on
    // large inputs, so they get only the first bytes); the rest is the stream.
    const size_t piece = 1 + static_cast<size_t>(input[0]) * 37;
    // The parse loops see at most 64 pieces: a piece size of 1 limits them to 64 bytes, one of 38
    // to 2432.
    const size_t pieceWise = std::min(size - 1, piece * 64);
    const size_t dataSize = size - 1;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[dataSize == 0 ? 1 : dataSize]);
    if (dataSize != 0) {
        std::memcpy(copy.get(), input + 1, dataSize);
    }
    // An empty stream is passed as a null pointer, so the code below is also run with null and
    // size 0.
    const uint8_t* data = dataSize == 0 ? nullptr : copy.get();

    {
        SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream> loop;
        Feed(loop, data, pieceWise, piece);
    }
    {
        SPL::ParserProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream> loop;
        Feed(loop, data, pieceWise, piece);
    }
    {
        SPL::ParserProcessorInPlace<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream> loop;
        FeedInPlace(loop, data, pieceWise, piece);
    }
    {
        SPL::ParserProcessorInPlace<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>
            loop;
        FeedInPlace(loop, data, pieceWise, piece);
    }
    // The detectors, the start-code walk and the header parsers get all of the data, not just the
    // shortened part used for the loops.
    RunDetector<SPL_VES::VESStreamDetector>(data, dataSize, true);
    RunDetector<SPL_VES::VESStreamDetector>(data, dataSize, false);
    RunDetector<SPL_MPEG4::MPEG4StreamDescriptor>(data, dataSize);
    WalkStartCodes(data, dataSize);
    ParseHeaders(data, dataSize);
    return 0;
}
