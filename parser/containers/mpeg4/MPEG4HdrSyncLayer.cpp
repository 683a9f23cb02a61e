/*
 * Reads and writes the header of an SL packet, whose layout comes from the SL configuration and
 * not from the header itself. Parse and Write go through the same fields in the same order:
 * presence flags first, then the values they announce, with the access unit fields last. Both pass
 * each field through a small wrapper that counts bits, and headerLength is that count rounded up
 * to bytes. A change to the order or a condition in one has to be made in the other.
 */
#include "parser/containers/mpeg4/MPEG4HdrSyncLayer.h"

#include "parser/containers/mpeg4/MPEG4DescriptorSLConfig.h"
#include "parser/containers/mpeg4/MPEG4WideBits.h"
#include "parser/framework/BitstreamReader.h"
#include "parser/framework/BitstreamWriter.h"

#include <algorithm>
#include <climits>

namespace SPL_MPEG4 {

namespace {

// Reads fields and counts their bits.
class FieldReader {
public:
    FieldReader(const uint8_t* data, uint32_t size) : reader_(false) {
        reader_.Init(data, static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX)));
    }
    uint64_t Read(uint32_t n) {
        // Counts the bits asked for, whether or not the data reaches that far. A header cut short
        // therefore shows as a headerLength above size, not as a failed Parse.
        bits_ += n;
        return ReadWideBits(reader_, n);
    }
    uint8_t Flag() { return static_cast<uint8_t>(Read(1)); }
    uint64_t Bits() const { return bits_; }

private:
    SPL::BitstreamReader reader_;
    uint64_t bits_ = 0;
};

// Writes fields and counts their bits.
class FieldWriter {
public:
    explicit FieldWriter(SPL::BitstreamWriter& writer) : writer_(writer) {}
    void Write(uint64_t value, uint32_t n) {
        // The final padding and headerLength rest on this count, so header fields must be written
        // through here.
        bits_ += n;
        WriteWideBits(writer_, value, n);
    }
    uint64_t Bits() const { return bits_; }

private:
    SPL::BitstreamWriter& writer_;
    uint64_t bits_ = 0;
};

// Rounds up: 16 bits are 2 bytes, 17 bits are 3.
uint32_t BytesOf(uint64_t bits) { return static_cast<uint32_t>((bits + 7) / 8); }

}  // namespace

// Parse assigns just the fields it finds, so this is what makes an absent field read as 0.
void MPEG4HdrSyncLayer::ClearFields() {
    accessUnitStartFlag = 0;
    accessUnitEndFlag = 0;
    OCRflag = 0;
    idleFlag = 0;
    paddingFlag = 0;
    paddingBits = 0;
    packetSequenceNumber = 0;
    DegPrioflag = 0;
    degradationPriority = 0;
    objectClockReference = 0;
    randomAccessPointFlag = 0;
    AU_sequenceNumber = 0;
    decodingTimeStampFlag = 0;
    compositionTimeStampFlag = 0;
    instantBitrateFlag = 0;
    decodingTimeStamp = 0;
    compositionTimeStamp = 0;
    accessUnitLength = 0;
    instantBitrate = 0;
    headerLength = 0;
}

void MPEG4HdrSyncLayer::Reset() {
    ClearFields();
    SPL::BaseHeaderSimple::Reset();
}

// Without a configuration the layout is unknown, so this form clears the header and always fails.
bool MPEG4HdrSyncLayer::Parse(const uint8_t* /*data*/, uint32_t /*size*/) {
    Reset();
    return false;
}

bool MPEG4HdrSyncLayer::Parse(const uint8_t* data, uint32_t size, const MPEG4DescriptorSLConfig& c,
                              uint8_t defaultStart) {
    Reset();
    FieldReader in(data, size);
    // defaultStart matters when the configuration carries an end flag but no start flag. With
    // neither, the value is replaced by 1 below.
    accessUnitStartFlag = c.useAccessUnitStartFlag ? in.Flag() : defaultStart;
    if (c.useAccessUnitEndFlag) {
        accessUnitEndFlag = in.Flag();
    }
    if (!c.useAccessUnitStartFlag && !c.useAccessUnitEndFlag) {
        // Every packet is a whole access unit.
        accessUnitStartFlag = 1;
        accessUnitEndFlag = 1;
    }
    // The clock reference has no enabling flag in the configuration; a width above 0 stands for
    // it.
    if (c.OCRLength > 0) {
        OCRflag = in.Flag();
    }
    if (c.useIdleFlag) {
        idleFlag = in.Flag();
    }
    if (c.usePaddingFlag) {
        paddingFlag = in.Flag();
    }
    if (paddingFlag) {
        paddingBits = static_cast<uint8_t>(in.Read(3));
    }
    // An idle packet, or padding with paddingBits 0, ends the header here. Start, end and padding
    // flags plus the three bits make 6 bits, so headerLength is 1.
    if (!idleFlag && !(paddingFlag && paddingBits == 0)) {
        if (c.packetSeqNumLength > 0) {
            packetSequenceNumber = static_cast<uint16_t>(in.Read(c.packetSeqNumLength));
        }
        if (c.degradationPriorityLength > 0) {
            DegPrioflag = in.Flag();
        }
        if (DegPrioflag) {
            degradationPriority = static_cast<uint16_t>(in.Read(c.degradationPriorityLength));
        }
        // The flag was read near the front, but its value comes only after the sequence number and
        // the priority.
        if (OCRflag) {
            objectClockReference = in.Read(c.OCRLength);
        }
        // The fields below describe the access unit, so they appear just in the packet that starts
        // one.
        if (accessUnitStartFlag) {
            // Without a flag in the packet no bit is read and the configuration answers for the
            // whole stream.
            randomAccessPointFlag = c.useRandomAccessPointFlag ? in.Flag() : c.hasRandomAccessUnitsOnlyFlag;
            if (c.AU_seqNumLength > 0) {
                AU_sequenceNumber = static_cast<uint16_t>(in.Read(c.AU_seqNumLength));
            }
            if (c.useTimeStampsFlag) {
                // Both stamp flags and the bitrate flag come before the first value, so the reads
                // cannot be paired up.
                decodingTimeStampFlag = in.Flag();
                compositionTimeStampFlag = in.Flag();
            }
            if (c.instantBitrateLength > 0) {
                instantBitrateFlag = in.Flag();
            }
            if (decodingTimeStampFlag) {
                decodingTimeStamp = in.Read(c.timeStampLength);
            }
            if (compositionTimeStampFlag) {
                compositionTimeStamp = in.Read(c.timeStampLength);
            }
            if (c.AU_Length > 0) {
                accessUnitLength = static_cast<uint32_t>(in.Read(c.AU_Length));
            }
            if (instantBitrateFlag) {
                instantBitrate = static_cast<uint32_t>(in.Read(c.instantBitrateLength));
            }
        }
    }
    // Start and end flags, two stamp flags and two 33-bit stamps make 70 bits, hence 9 bytes; the
    // payload starts on the next byte.
    headerLength = BytesOf(in.Bits());
    SetValid(true);
    return true;
}

// Not const, since it stores the resulting headerLength and marks the header valid.
bool MPEG4HdrSyncLayer::Write(SPL::BitstreamWriter& writer, const MPEG4DescriptorSLConfig& c) {
    // A flag of this header counts only where the configuration carries it,
    // so that what is written reads back as this header.
    const bool ocr = c.OCRLength > 0 && OCRflag;
    const bool idle = c.useIdleFlag && idleFlag;
    const bool padding = c.usePaddingFlag && paddingFlag;
    const bool degPrio = c.degradationPriorityLength > 0 && DegPrioflag;
    const bool dts = c.useTimeStampsFlag && decodingTimeStampFlag;
    const bool cts = c.useTimeStampsFlag && compositionTimeStampFlag;
    const bool bitrate = c.instantBitrateLength > 0 && instantBitrateFlag;

    FieldWriter out(writer);
    if (c.useAccessUnitStartFlag) {
        out.Write(accessUnitStartFlag, 1);
    }
    if (c.useAccessUnitEndFlag) {
        out.Write(accessUnitEndFlag, 1);
    }
    if (c.OCRLength > 0) {
        out.Write(ocr, 1);
    }
    if (c.useIdleFlag) {
        out.Write(idle, 1);
    }
    if (c.usePaddingFlag) {
        out.Write(padding, 1);
    }
    if (padding) {
        out.Write(paddingBits, 3);
    }
    // The same test as in Parse, but on the masked flags, so a flag the configuration does not
    // carry cannot cut the header short.
    if (!idle && !(padding && paddingBits == 0)) {
        if (c.packetSeqNumLength > 0) {
            out.Write(packetSequenceNumber, c.packetSeqNumLength);
        }
        if (c.degradationPriorityLength > 0) {
            out.Write(degPrio, 1);
        }
        if (degPrio) {
            out.Write(degradationPriority, c.degradationPriorityLength);
        }
        if (ocr) {
            out.Write(objectClockReference, c.OCRLength);
        }
        // Used even where the configuration carries no start flag. The reader then takes
        // defaultStart, or 1 if there is no end flag either, so this field must hold that same
        // value for the header to read back.
        if (accessUnitStartFlag) {
            if (c.useRandomAccessPointFlag) {
                out.Write(randomAccessPointFlag, 1);
            }
            if (c.AU_seqNumLength > 0) {
                out.Write(AU_sequenceNumber, c.AU_seqNumLength);
            }
            if (c.useTimeStampsFlag) {
                out.Write(dts, 1);
                out.Write(cts, 1);
            }
            if (c.instantBitrateLength > 0) {
                out.Write(bitrate, 1);
            }
            if (dts) {
                out.Write(decodingTimeStamp, c.timeStampLength);
            }
            if (cts) {
                out.Write(compositionTimeStamp, c.timeStampLength);
            }
            if (c.AU_Length > 0) {
                out.Write(accessUnitLength, c.AU_Length);
            }
            if (bitrate) {
                out.Write(instantBitrate, c.instantBitrateLength);
            }
        }
    }
    // The outer remainder turns 8 into 0 for a header that already ends on a byte: 70 bits need 2
    // more, 64 need none. Only this header's bits are counted, so the writer must start on a byte
    // boundary.
    const uint32_t pad = static_cast<uint32_t>((8 - out.Bits() % 8) % 8);
    if (pad != 0) {
        writer.PutBits(0, static_cast<uint8_t>(pad));
    }
    // The same rounding as in Parse, so both report the same length for the same fields.
    headerLength = BytesOf(out.Bits());
    SetValid(true);
    return true;
}

}  // namespace SPL_MPEG4
