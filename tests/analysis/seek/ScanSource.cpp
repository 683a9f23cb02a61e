/*
 * Turns a test file or byte buffer into an opened and analysed source for seek tests. The
 * constructor works in a fixed order: it registers the streams in root_, takes over the parser's
 * identifiers, opens parser_ on the bytes, fills the settings and runs the analysis. The accessors
 * read root_ afterwards, with the first video stream as the leader that gives the program start
 * and the frame duration for seek targets.
 */
#include "tests/analysis/seek/ScanSource.h"

#include "analysis/NavAnalyzeStream.h"
#include "config/EConfig.h"
#include "config/SettingEnums.h"
#include "navigation/InputStreamReader.h"
#include "navigation/SRProgram.h"
#include "navigation/SRStreamPES.h"
#include "tests/navigation/RegistryFeed.h"
#include "tests/navigation/support/NavTestLoops.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace VideoSeek {

namespace {

DMX::SRStream* BareRecord(NavTest::Kind kind, const std::vector<uint8_t>& bytes) {
    using RegistryFeed::BareVideo;
    switch (kind) {
    case NavTest::Kind::MpegVideo:
        return RegistryFeed::BareVideoRecord(BareVideo::Mpeg, bytes);
    case NavTest::Kind::H264:
        return RegistryFeed::BareVideoRecord(BareVideo::H264, bytes);
    case NavTest::Kind::Mpeg4:
        return RegistryFeed::BareVideoRecord(BareVideo::Mpeg4, bytes);
    case NavTest::Kind::H263:
        return RegistryFeed::BareVideoRecord(BareVideo::H263, bytes);
    default:
        return nullptr;
    }
}

uint32_t StreamTypeOf(NavTest::Kind kind, const std::string& name) {
    using namespace ZM_COMMON;
    switch (kind) {
    case NavTest::Kind::Transport:
        return ST_TRANSPORT;
    case NavTest::Kind::Program:
        return ST_PROGRAM;
    case NavTest::Kind::System:
        return ST_SYSTEM;
    case NavTest::Kind::MpegVideo:
        // The kind does not tell MPEG-1 from MPEG-2 video, so the file name decides.
        return name.ends_with(".m1v") ? ST_MPEG1_VIDEO : ST_MPEG2_VIDEO;
    case NavTest::Kind::H264:
        return ST_H264_VIDEO;
    case NavTest::Kind::Mpeg4:
        return ST_MPEG4_VIDEO;
    case NavTest::Kind::H263:
        return ST_H263_VIDEO;
    default:
        return 0;
    }
}

}  // namespace

ScanSource::ScanSource(const std::string& name, std::vector<uint8_t> bytes, bool pesAudio)
    : bytes_(bytes.empty() ? TestData::ReadFile(name) : std::move(bytes)) {
    // Bytes passed in replace the file's contents, but the kind is still taken from the name.
    const NavTest::SourceKind kind = NavTest::KindOf(name);
    multiplex_ = kind.kind == NavTest::Kind::Transport || kind.kind == NavTest::Kind::Program ||
                 kind.kind == NavTest::Kind::System;
    if (kind.kind == NavTest::Kind::Transport) {
        RegistryFeed::Register(root_, RegistryFeed::ReadTransportStream(bytes_));
    } else if (multiplex_) {
        RegistryFeed::Register(root_, RegistryFeed::ReadProgramStream(bytes_));
    } else if (DMX::SRStream* record = BareRecord(kind.kind, bytes_)) {
        root_.AddStream(record);
    }
    if (pesAudio) {
        for (DMX::SRProgram* program : root_) {
            // s refers to the program's own slot, so the replacement keeps its place in the order.
            // The identifier and bit rate are copied before the old record is deleted.
            for (DMX::SRStream*& s : *program) {
                if (!s->IsAudio()) continue;
                auto* pes = new DMX::SRStreamPES(s->streamId, s->bitRate);
                pes->program = program;
                delete s;
                s = pes;
            }
        }
    }
    std::list<DMX::SRStream*> records;
    // Collected after the audio swap, or the list would hold pointers to deleted records.
    root_.GetStreams(records);
    const SPL::StreamIdentifier* bareId = !multiplex_ && !records.empty() ? &records.front()->streamId : nullptr;
    std::vector<SPL::StreamIdentifier> ids;
    // The loop is built from at most the first 524288 bytes; min keeps a shorter source in bounds.
    const std::vector<uint8_t> head(bytes_.begin(), bytes_.begin() + std::min<size_t>(bytes_.size(), 0x80000));
    auto loop = NavTest::MakeLoop(kind.kind, head, &parser_, kind.packetSize, &ids, bareId);
    // The parser's identifiers carry the PES stream_id a PID's record lacks.
    for (const SPL::StreamIdentifier& id : ids) {
        for (DMX::SRStream* s : records) {
            if (s->streamId.Equals(id)) s->streamId = id;
        }
    }
    // Times left by registration are cleared, so that they cannot be mistaken for results of the
    // analysis below.
    for (DMX::SRStream* s : records) {
        s->firstTime = DMX::SRStream::kNone;
        s->lastTime = DMX::SRStream::kNone;
    }
    reader_ = new NavTest::LoggingReader(bytes_.data(), bytes_.size());
    EXPECT_EQ(parser_.Open(DMX::InputStreamReader(reader_), loop.release()), S_OK) << name;
    parser_.SetBuffered(true);

    // Filled before Analyze, which receives the settings through root_. A bare elementary stream
    // has no container timestamps, so it seeks by position.
    DMX::SRRootSettings& settings = root_.Settings();
    settings.timestampsUsable = multiplex_ ? 1 : 0;
    settings.streamType = StreamTypeOf(kind.kind, name);
    settings.sourceLength = Length();
    settings.seekMethod = multiplex_ ? DMX::NavSeekMethod_Timestamps : DMX::NavSeekMethod_Position;
    DMX::EConfig config(false);
    DMX::NavAnalyzeStream driver(&parser_);
    // A failed expectation is reported but does not stop the constructor, so the updates below run
    // even after a failed analysis.
    EXPECT_TRUE(SUCCEEDED(driver.Analyze(root_, Length(), config))) << name;
    root_.UpdateProgramStartTimes();
    root_.UpdateBitrate(Length(), config);
}

ScanSource::~ScanSource() {
    // The parser is closed while its reader is still referenced; the reader is released
    // afterwards.
    parser_.Close();
    reader_->Release();
}

std::vector<DMX::SRStream*> ScanSource::Streams() const {
    std::list<DMX::SRStream*> streams;
    root_.GetStreams(streams);
    return {streams.begin(), streams.end()};
}

DMX::SRStream* ScanSource::Leader() const {
    for (DMX::SRStream* s : Streams()) {
        if (s->streamId.IsVideo()) return s;
    }
    return nullptr;
}

int64_t ScanSource::ProgramStart() const {
    DMX::SRStream* leader = Leader();
    // A leader outside a program gives kNone, the same answer as no leader at all.
    return leader != nullptr && leader->program != nullptr ? leader->program->startTime : DMX::SRStream::kNone;
}

DMX::NavSeekPosition ScanSource::AtTime(int64_t mediaTime) const {
    DMX::NavSeekPosition target;
    target.unit = DMX::NavTimeUnit_MediaTime;
    target.time = mediaTime;
    DMX::SRStream* leader = Leader();
    // Without a video stream the frame duration is passed as 0; the bit rate comes from the
    // settings in root_.
    target.ConvertUnits(leader != nullptr ? leader->GetFrameDuration() : 0, root_.Settings().bitRate);
    return target;
}

}  // namespace VideoSeek
