#pragma once
// A tests/data file opened for seeking as the navigation manager opens a
// source: the stream registry from the parser library's walk (the real
// records, with their own scanners and calculators), the navigation parser
// over the file's bytes through the input stream reader, the analysis
// passes, the programs' start times and the bit-rate estimate; then seeks
// and reverse steps through the scan processor.

#include "analysis/seek/NavScanerProcessor.h"
#include "navigation/NavParser.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/SRRoot.h"
#include "tests/navigation/support/LoggingReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VideoSeek {

class ScanSource {
public:
    // bytes: the file's content (empty: read name from tests/data).
    // pesAudio: the audio streams get records known by their PES packets
    // (which follow the leader's time) instead of audio records (which
    // restart at the target's byte form).
    explicit ScanSource(const std::string& name, std::vector<uint8_t> bytes = {}, bool pesAudio = false);
    ~ScanSource();
    ScanSource(const ScanSource&) = delete;
    ScanSource& operator=(const ScanSource&) = delete;

    HRESULT Seek(const DMX::NavSeekPosition& target) { return processor_.Seek(target); }
    HRESULT Step() { return processor_.ScanVideoStreams(); }
    HRESULT SeekAndStep(const DMX::NavSeekPosition& target) { return processor_.SeekAndScanVideoStreams(target); }
    // A target in media time (100 ns from the program start), its other
    // forms from the leader's frame duration and the source's bit rate.
    DMX::NavSeekPosition AtTime(int64_t mediaTime) const;

    DMX::SRRoot& Root() { return root_; }
    DMX::SRRootSettings& Settings() { return root_.Settings(); }
    // The stream that leads a seek: the first video stream.
    DMX::SRStream* Leader() const;
    std::vector<DMX::SRStream*> Streams() const;
    int64_t ProgramStart() const;
    int64_t Length() const { return static_cast<int64_t>(bytes_.size()); }
    bool Multiplex() const { return multiplex_; }
    // The navigation parser (its read size bounds a scan's reads).
    DMX::NavParser& Parser() { return parser_; }
    // The reads the parser made so far.
    NavTest::LoggingReader& Reader() { return *reader_; }

private:
    std::vector<uint8_t> bytes_;
    bool multiplex_ = false;
    DMX::SRRoot root_{nullptr};
    NavTest::LoggingReader* reader_ = nullptr;
    DMX::NavParser parser_;
    DMX::NavScanerProcessor processor_{&root_, &parser_};
};

}  // namespace VideoSeek
