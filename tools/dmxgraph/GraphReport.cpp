/*
 * Turns the Result of a run into text: WriteReport prints a summary to a stream, WriteOutputs
 * fills a folder with a table of pins and two files per pin. Both send media types through the
 * name functions, which search a fixed table and fall back to the GUID's text, so an unknown type
 * still gets a usable entry. Format blocks are read by byte offset, after a check of their length.
 * Nothing is kept between calls, and values that are missing come out as "-" so that lines and
 * columns keep their shape.
 */
#include "tools/dmxgraph/GraphReport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>

#include "filter/MediaTypeGuids.h"

namespace DmxGraph {

namespace {

struct Named {
    const GUID* guid;
    const char* name;
};

// The text takes 38 characters (32 hex digits, four hyphens, two braces) and the terminator, so it
// just fits the 40 of the buffer.
std::string GuidText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// N is deduced from the array, so a table can grow without a length to keep in step. The first
// match wins.
template <size_t N>
std::string NameOf(const GUID& guid, const Named (&table)[N]) {
    for (const Named& entry : table) {
        if (IsEqualGUID(guid, *entry.guid)) return entry.name;
    }
    return GuidText(guid);
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Zero stands for "no such value" here. WriteReport and WriteOutputs use it for the substream id
// and the PID, while a stream id goes through Hex and shows zero as "0x0".
std::string HexOrDash(uint32_t value) { return value == 0 ? "-" : Hex(value); }

template <class T>
T Read(const BYTE* block, size_t offset) {
    // Copied rather than cast, because a field in a format block need not be aligned for T. The
    // bytes are taken in the machine's own order, and the caller must have checked that offset
    // plus sizeof(T) lies within the block.
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// Taken from the counter and not from data.size(), because the sink keeps no bytes when
// keepSamples is off but still counts them.
int64_t TotalBytes(const PinResult& pin) { return pin.record.byteCount; }

std::string Time(bool valid, int64_t value) { return valid ? std::to_string(value) : "-"; }

}  // namespace

std::string MajorName(const GUID& guid) {
    static const Named kMajors[] = {{&DMX::kMediaTypeVideo, "Video"},
                                    {&DMX::kMediaTypeAudio, "Audio"},
                                    {&DMX::kMediaTypeMPEG2PES, "MPEG2_PES"},
                                    {&DMX::kMediaTypeStream, "Stream"}};
    return NameOf(guid, kMajors);
}

std::string SubtypeName(const GUID& guid) {
    static const Named kSubtypes[] = {
        {&DMX::kSubtypeMPEG2Video, "MPEG2_VIDEO"},  {&DMX::kSubtypeMPEG1Video, "MPEG1Payload"},
        {&DMX::kSubtypeH264, "H264"},               {&DMX::kSubtypeAVC1, "AVC1"},
        {&DMX::kSubtypeMPEG4Video, "DIVX"},         {&DMX::kSubtypeVC1, "WVC1"},
        {&DMX::kSubtypeH263, "H263"},               {&DMX::kSubtypeAVS, "AVS"},
        {&DMX::kSubtypeMPEG1Audio, "MPEG1AudioPayload"}, {&DMX::kSubtypeMPEG2Audio, "MPEG2_AUDIO"},
        {&DMX::kSubtypeMP3, "MP3"},                 {&DMX::kSubtypeAC3, "DOLBY_AC3"},
        {&DMX::kSubtypeDVDLPCM, "DVD_LPCM_AUDIO"},  {&DMX::kSubtypeHDMVLPCM, "HDMV_LPCM_AUDIO"},
        {&DMX::kSubtypeAES3, "AES3"},               {&DMX::kSubtypeAAC, "AAC"},
        {&DMX::kSubtypeLATMAAC, "LATM_AAC"},        {&DMX::kSubtypeDTS, "DTS"},
        {&DMX::kSubtypeDVDSubpicture, "DVD_SUBPICTURE"}, {&DMX::kSubtypeHDMVPresentation, "HDMV_PG"},
        {&DMX::kSubtypeHDMVInteractive, "HDMV_IG"}, {&DMX::kSubtypeHDMVTextST, "HDMV_TEXT_ST"}};
    return NameOf(guid, kSubtypes);
}

std::string FormatSummary(const CMediaType& type) {
    const BYTE* block = type.Format();
    const ULONG length = type.FormatLength();
    const GUID& format = *type.FormatType();
    char text[96];
    // VIDEOINFOHEADER (and MPEG1VIDEOINFO) or VIDEOINFOHEADER2 (and
    // MPEG2VIDEOINFO): the bitmap header follows at 48 or 72.
    size_t bitmap = 0;
    if (IsEqualGUID(format, DMX::kFormatVideoInfo) || IsEqualGUID(format, DMX::kFormatMPEGVideo)) bitmap = 48;
    if (IsEqualGUID(format, DMX::kFormatVideoInfo2) || IsEqualGUID(format, DMX::kFormatMPEG2Video)) bitmap = 72;
    // Width and height are four bytes each at bitmap + 4 and bitmap + 8, so the block must reach
    // bitmap + 12: 60 bytes for the first layout, 84 for the second. The frame duration at 40 ends
    // at 48 and is covered by either limit. It is in 100 ns units, so 400000 means 25 frames a
    // second.
    if (bitmap != 0 && block != nullptr && length >= bitmap + 12) {
        std::snprintf(text, sizeof text, "%dx%d %lld", Read<int32_t>(block, bitmap + 4),
                      Read<int32_t>(block, bitmap + 8), static_cast<long long>(Read<int64_t>(block, 40)));
        return text;
    }
    // Channels are at 2, the sample rate at 4 and the bits per sample at 14, so 16 bytes are
    // enough. The extra-size field that ends a full WAVEFORMATEX is not needed.
    if (IsEqualGUID(format, DMX::kFormatWaveFormatEx) && block != nullptr && length >= 16) {
        std::snprintf(text, sizeof text, "%u Hz %u ch %u bit", Read<uint32_t>(block, 4),
                      static_cast<unsigned>(Read<uint16_t>(block, 2)), static_cast<unsigned>(Read<uint16_t>(block, 14)));
        return text;
    }
    return "-";
}

void WriteReport(std::ostream& out, const Result& result) {
    out << "format: " << (result.format.empty() ? "-" : result.format) << "\n";
    if (result.duration >= 0) {
        // The remainder is padded to seven digits, or small fractions would read wrongly: 10000500
        // gives "1.0000500", not "1.500". The width applies to one value only, but the fill
        // character stays set, so it is put back to a space for whatever the caller prints next.
        out << "duration: " << result.duration / 10000000 << "." << std::setw(7) << std::setfill('0')
            << result.duration % 10000000 << std::setfill(' ') << " s\n";
    } else {
        out << "duration: -\n";
    }
    if (result.bitRate >= 0) out << "bit rate: " << result.bitRate << "\n";
    for (size_t i = 0; i < result.pins.size(); ++i) {
        const PinResult& pin = result.pins[i];
        // A pin that was not connected shows the first type it offered, or an empty type if it
        // offered none, so a run that failed early can still be reported. The expression yields a
        // temporary, which the reference keeps alive for this pass of the loop.
        const CMediaType& type = pin.record.connected ? pin.record.connectionType
                                 : pin.offered.empty() ? CMediaType() : pin.offered.front();
        out << "pin " << i << ": " << pin.name << "  " << MajorName(*type.Type()) << "/"
            << SubtypeName(*type.Subtype()) << "  " << FormatSummary(type) << "  program " << pin.program
            << " stream_id " << Hex(pin.streamId) << " substream_id " << HexOrDash(pin.substreamId) << " pid "
            << HexOrDash(pin.pid) << " header_skip " << pin.headerSkip << "  samples " << pin.record.sampleCount
            << " bytes " << TotalBytes(pin) << "\n";
    }
    if (result.counters.valid) {
        out << "read: bytes " << result.counters.bytes << " requests " << result.counters.requests << " windows "
            << result.counters.windows << "\n";
    } else {
        out << "read: bytes - requests - windows -\n";
    }
    // What the seek read before playback: the scan's windows.
    if (result.seekReads.valid) {
        out << "seek reads: bytes " << result.seekReads.bytes << " requests " << result.seekReads.requests
            << " windows " << result.seekReads.windows << "\n";
    }
}

bool WriteOutputs(const std::string& folder, const Result& result, std::string* error) {
    const std::string tsvPath = folder + "/pins.tsv";
    // The folder must exist already, since opening a stream does not create one. Binary mode keeps
    // "\n" as a single byte on every platform.
    std::ofstream tsv(tsvPath, std::ios::binary);
    if (!tsv) {
        *error = "cannot write " + tsvPath;
        return false;
    }
    tsv << "index\tname\tmajor\tsubtype\tprogram\tstream_id\tsubstream_id\tpid\theader_skip\tsamples\tbytes\n";
    for (size_t i = 0; i < result.pins.size(); ++i) {
        const PinResult& pin = result.pins[i];
        const CMediaType& type = pin.record.connectionType;
        tsv << i << "\t" << pin.name << "\t" << MajorName(*type.Type()) << "\t" << SubtypeName(*type.Subtype())
            << "\t" << pin.program << "\t" << Hex(pin.streamId) << "\t" << HexOrDash(pin.substreamId) << "\t"
            << HexOrDash(pin.pid) << "\t" << pin.headerSkip << "\t" << pin.record.sampleCount << "\t"
            << TotalBytes(pin) << "\n";
        const std::string base = folder + "/pin-" + std::to_string(i);
        std::ofstream es(base + ".es", std::ios::binary);
        std::ofstream csv(base + ".csv", std::ios::binary);
        // Returning here leaves the files written so far in place, including the row this pin
        // already has in the table.
        if (!es || !csv) {
            *error = "cannot write " + base + ".es/.csv";
            return false;
        }
        // Without kept samples this writes nothing and the CSV holds its heading only, while the
        // table still has the true counts.
        es.write(reinterpret_cast<const char*>(pin.record.data.data()),
                 static_cast<std::streamsize>(pin.record.data.size()));
        csv << "index,position,size,start,stop,sync,discontinuity,preroll,media_time\n";
        for (size_t s = 0; s < pin.record.samples.size(); ++s) {
            const Host::SampleRecord& r = pin.record.samples[s];
            // The media time carries the delivery's byte position unless it
            // carries the PTS.
            const bool position = r.mediaTimeValid && !result.usePTSAsMediaTime;
            // The position column is filled only when media times are byte positions, the last
            // column whenever there is a media time. With a media start of 188 both read 188, but
            // in PTS mode the position is "-" and only the last column has 188.
            csv << s << "," << Time(position, r.mediaStart) << "," << r.size << "," << Time(r.timeValid, r.start)
                << "," << Time(r.stopValid, r.stop) << "," << (r.syncPoint ? 1 : 0) << ","
                << (r.discontinuity ? 1 : 0) << "," << (r.preroll ? 1 : 0) << ","
                << Time(r.mediaTimeValid, r.mediaStart) << "\n";
        }
        if (!es || !csv) {
            *error = "cannot write " + base + ".es/.csv";
            return false;
        }
    }
    if (!tsv) {
        *error = "cannot write " + tsvPath;
        return false;
    }
    return true;
}

}  // namespace DmxGraph
