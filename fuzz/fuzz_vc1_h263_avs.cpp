// Feeds arbitrary bytes to the VC-1, H.263 and AVS code: each format's parse
// loops (the caller-driven one in pieces, and the in-place one), its
// detector, and its header records on their own. VC-1 and AVS pictures are
// read only against a sequence header, so the bytes are also tried behind a
// valid one. Inputs live in exact heap copies, so any read past their end is
// reported; every header event's span is touched at both ends.
#include "parser/elementary/avs/AVSHdrSlice.h"
#include "parser/elementary/avs/AVSParser.h"
#include "parser/elementary/avs/AVSParserConsumer.h"
#include "parser/elementary/avs/AVSSeqHdr.h"
#include "parser/elementary/avs/AVSStream.h"
#include "parser/elementary/avs/AVSStreamDetector.h"
#include "parser/elementary/h263/H263HdrPicture.h"
#include "parser/elementary/h263/H263Parser.h"
#include "parser/elementary/h263/H263ParserConsumer.h"
#include "parser/elementary/h263/H263Stream.h"
#include "parser/elementary/h263/H263StreamDescriptor.h"
#include "parser/elementary/vc1/VC1HdrEntryPoint.h"
#include "parser/elementary/vc1/VC1HdrPictureLayer.h"
#include "parser/elementary/vc1/VC1HdrSequenceLayer.h"
#include "parser/elementary/vc1/VC1Parser.h"
#include "parser/elementary/vc1/VC1ParserConsumer.h"
#include "parser/elementary/vc1/VC1Stream.h"
#include "parser/elementary/vc1/VC1StreamDescriptor.h"
#include "parser/elementary/ves/VESParser.h"
#include "parser/framework/ParserProcessor.h"
#include "parser/framework/ParserProcessorInPlace.h"
#include "tests/parser/elementary/avs/AVSBuilder.h"
#include "tests/parser/elementary/vc1/VC1Builder.h"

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

// Touches the first and the last byte an event says it spans.
void TouchSpan(const SPL::BaseEvent* event) {
    Check(event != nullptr && event->GetData() != nullptr && event->GetSize() > 0);
    volatile uint8_t touch = event->GetData()[0];
    touch = event->GetData()[event->GetSize() - 1];
    (void)touch;
}

// A format's stream whose events are checked before the base handles them.
template <typename S>
class CheckedStream : public S {
public:
    bool OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) override {
        TouchSpan(event);
        Check(S::OnEvent(event, info));
        Check(info->consumed > 0);
        return true;
    }
};

// An exact heap copy of some bytes.
class Bytes {
public:
    explicit Bytes(const std::vector<uint8_t>& bytes)
        : size_(bytes.size()), data_(new uint8_t[std::max<size_t>(size_, 1)]) {
        if (size_ != 0) std::memcpy(data_.get(), bytes.data(), size_);
    }
    const uint8_t* data() const { return size_ == 0 ? nullptr : data_.get(); }
    size_t size() const { return size_; }
    int32_t ssize() const { return static_cast<int32_t>(size_); }

private:
    size_t size_;
    std::unique_ptr<uint8_t[]> data_;
};

// The caller's side of the parse loop: the unprocessed rest of each input
// comes back in front of the next piece, in an exact copy of its own.
void Feed(SPL::ParserProcessorBase& loop, const uint8_t* data, size_t size, size_t piece) {
    std::vector<uint8_t> input;
    uint64_t position = 0;
    size_t next = 0;
    while (next < size) {
        const size_t take = std::min(piece, size - next);
        input.insert(input.end(), data + next, data + next + take);
        next += take;
        const Bytes exact(input);
        if (next == size) {
            loop.ProcessEndOfInput(position, exact.data(), exact.ssize(), false, false);
            return;
        }
        loop.Process(position, exact.data(), exact.ssize(), false, false);
        Check(loop.GetSkipSize() >= 0);
        const int64_t processed = loop.GetProcessedSize();
        Check(processed >= 0 && processed <= exact.ssize());
        if (loop.GetSkipSize() > 0) {
            position += input.size() + static_cast<uint64_t>(loop.GetSkipSize());
            next = std::min(size, next + static_cast<size_t>(loop.GetSkipSize()));
            input.clear();
        } else {
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(processed));
            position += static_cast<uint64_t>(processed);
        }
    }
}

void FeedInPlace(SPL::ParserProcessorBase& loop, const uint8_t* data, size_t size, size_t piece) {
    for (size_t next = 0; next < size; next += piece) {
        const size_t take = std::min(piece, size - next);
        const Bytes exact(std::vector<uint8_t>(data + next, data + next + take));
        if (next + take == size) {
            loop.ProcessEndOfInput(next, exact.data(), exact.ssize(), false, false);
        } else {
            loop.Process(next, exact.data(), exact.ssize(), false, next == 0);
        }
    }
    loop.Close();
}

template <typename P, typename C, typename S>
void RunLoops(const uint8_t* data, size_t size, size_t piece) {
    {
        SPL::ParserProcessor<P, C, CheckedStream<S>> loop;
        Feed(loop, data, size, piece);
    }
    {
        SPL::ParserProcessorInPlace<P, C, CheckedStream<S>> loop;
        FeedInPlace(loop, data, size, piece);
    }
}

template <typename Detector, typename... Flags>
void RunDetector(const uint8_t* data, size_t size, Flags... flags) {
    Detector detector;
    const bool found = detector.Detect(data, static_cast<int32_t>(size), flags...);
    const uint8_t* resume = detector.GetResumePosition();
    Check(resume == nullptr || (resume >= data && resume <= data + size));
    Check(found == detector.IsDetected());
    Check(detector.GetDataSize() <= size);
    Check(detector.GetData() != nullptr || detector.GetDataSize() == 0);
    Detector copy(detector);
    // A copy of an undetected detector takes no data.
    Check(copy.IsDetected() == detector.IsDetected());
    Check(copy.GetDataSize() == (detector.IsDetected() ? detector.GetDataSize() : 0));
}

void ParseVC1Headers(const uint8_t* data, int32_t size, const std::vector<SPL_VC1::VC1HdrSequenceLayer>& sequences) {
    SPL_VC1::VC1HdrSequenceLayer own;
    own.Parse(data, size);
    own.GetAvgTimePerFrame();
    std::vector<const SPL_VC1::VC1HdrSequenceLayer*> all = {&own};
    for (const SPL_VC1::VC1HdrSequenceLayer& sequence : sequences) all.push_back(&sequence);
    for (const SPL_VC1::VC1HdrSequenceLayer* sequence : all) {
        SPL_VC1::VC1HdrEntryPoint entry;
        entry.ParseWithSequenceLayer(data, size, *sequence);
        SPL_VC1::VC1HdrPictureLayer picture;
        if (picture.ParseWithSequenceLayer(data, size, *sequence)) {
            Check(picture.pictureType >= SPL_VC1::VC1HdrPictureLayer::kPictureI &&
                  picture.pictureType <= SPL_VC1::VC1HdrPictureLayer::kPictureSkipped);
        }
    }
}

void ParseOtherHeaders(const uint8_t* data, int32_t size, const SPL_AVS::AVSSeqHdr& avsSequence) {
    SPL_H263::H263HdrPicture picture;
    if (picture.Parse(data, size)) {
        Check(picture.GetAvgTimePerFrame() != 0);
        Check(picture.GetWidth() <= 2048 && picture.GetHeight() <= 2044);
    }
    SPL_AVS::AVSSeqHdr sequence;
    if (sequence.Parse(data, size)) {
        Check(sequence.horizontal_size <= 1920 && sequence.vertical_size <= 1152);
        Check(sequence.HasFrameRate() == (sequence.GetAvgTimePerFrame() != 0));
    }
    SPL_AVS::AVSHdrSlice slice;
    slice.ParseWithSequenceHeader(data, size, avsSequence);
}

// Valid sequence headers (with what follows them) to put in front of the bytes.
struct Prefixes {
    Prefixes() {
        VC1Fixture::Sequence interlaced = VC1Fixture::FullSequence();
        interlaced.interlace = 1;
        interlaced.pulldown = 1;
        interlaced.tfcntrflag = 1;
        vc1Advanced = StreamFixture::Concat(
            {VC1Fixture::SequenceHeader(interlaced), VC1Fixture::EntryPointHeader(VC1Fixture::EntryFor(interlaced))});
        VC1Fixture::SimpleMain main;
        main.finterp = 1;
        main.rangered = 1;
        vc1Main = VC1Fixture::SequenceHeader(main);
        avs = AVSFixture::SequenceHeader(AVSFixture::Sequence());
        for (const std::vector<uint8_t>* header : {&vc1Advanced, &vc1Main}) {
            const std::vector<uint8_t> padded = StreamFixture::Concat({*header, StreamFixture::Filler(40)});
            vc1Sequences.emplace_back();
            Check(vc1Sequences.back().Parse(padded.data(), StreamFixture::Size(padded)));
        }
        vc1Sequences.emplace_back();  // none
        Check(avsSequence.Parse(avs.data(), StreamFixture::Size(avs)));
    }

    std::vector<uint8_t> vc1Advanced;
    std::vector<uint8_t> vc1Main;
    std::vector<uint8_t> avs;
    std::vector<SPL_VC1::VC1HdrSequenceLayer> vc1Sequences;
    SPL_AVS::AVSSeqHdr avsSequence;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    static const Prefixes prefixes;
    if (size < 1) {
        return 0;
    }
    // Byte 0 picks the piece size of the parse loops (small ones are slow on
    // large inputs, so they get only the first bytes); the rest is the stream.
    const size_t piece = 1 + static_cast<size_t>(input[0]) * 37;
    const std::vector<uint8_t> stream(input + 1, input + size);
    const Bytes whole(stream);
    const size_t pieceWise = std::min(whole.size(), piece * 64);

    RunLoops<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>(whole.data(), pieceWise, piece);
    RunLoops<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>(whole.data(), pieceWise, piece);
    RunLoops<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>(whole.data(), pieceWise, piece);
    RunLoops<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, SPL_AVS::AVSStream>(whole.data(), pieceWise, piece);

    RunDetector<SPL_VC1::VC1StreamDescriptor>(whole.data(), whole.size());
    RunDetector<SPL_H263::H263StreamDescriptor>(whole.data(), whole.size(), 1);
    RunDetector<SPL_H263::H263StreamDescriptor>(whole.data(), whole.size(), 0);
    RunDetector<SPL_AVS::AVSStreamDetector>(whole.data(), whole.size(), 1);

    ParseVC1Headers(whole.data(), whole.ssize(), prefixes.vc1Sequences);
    ParseOtherHeaders(whole.data(), whole.ssize(), prefixes.avsSequence);

    // Behind a valid sequence header the pictures and entry points of the
    // bytes are read too (as many bytes as the piece size allows).
    const size_t behind = pieceWise;
    for (const std::vector<uint8_t>* prefix : {&prefixes.vc1Advanced, &prefixes.vc1Main, &prefixes.avs}) {
        std::vector<uint8_t> joined = *prefix;
        joined.insert(joined.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(behind));
        const Bytes exact(joined);
        if (prefix == &prefixes.avs) {
            RunLoops<SPL_AVS::AVSParser, SPL_AVS::AVSParserConsumer, SPL_AVS::AVSStream>(exact.data(), exact.size(),
                                                                                         piece);
            RunDetector<SPL_AVS::AVSStreamDetector>(exact.data(), exact.size(), 1);
        } else {
            RunLoops<SPL_VC1::VC1Parser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>(exact.data(), exact.size(),
                                                                                         piece);
            RunDetector<SPL_VC1::VC1StreamDescriptor>(exact.data(), exact.size());
        }
    }
    return 0;
}
