#pragma once
// The record of an MPEG-1/2 video stream. Its estimate weighs the declared
// rate against the rates over the timestamp span and over the span of the
// group-of-pictures time codes.

#include "navigation/SRStreamMachinery.h"
#include "parser/elementary/ves/VESStreamDetector.h"

namespace DMX {

class SRStreamVES : public SRStreamMachinery {
public:
    SRStreamVES(const SPL::StreamIdentifier& streamId, uint32_t bitRate, uint32_t frameDuration,
                const SPL_VES::VESStreamDetector& detector);

    uint32_t GetFrameDuration() const override { return frameDuration; }
    // Always overwrites the settings' rate; a bare stream whose time-code
    // rate agrees switches the settings to seeking by time codes.
    void EstimateBitrate(int64_t length, uint32_t initMode) override;

    // Set by the analyser on an I picture and on a group-of-pictures header.
    uint8_t intraPictures = 0;
    uint8_t gopHeaders = 0;
    uint32_t frameDuration = kDefaultFrameDuration;
    // The times of the first and last group-of-pictures time codes.
    int64_t firstGopTime = kNone;
    int64_t lastGopTime = kNone;
    // The sequence header, sequence extension, first picture header and
    // picture coding extension the detector found.
    SPL_VES::VESStreamDetector detector;

private:
    // The rate chosen, by init mode and source.
    uint32_t ChooseRate(uint32_t declared, uint32_t entryRate, bool halve, int64_t length, uint32_t initMode);
};

}  // namespace DMX
