/*
 * Loads the reference data the parser tests compare against: a header trace and a frame list as
 * text, and a raw Annex B stream split into its units. Read is a small line-driven state machine,
 * in which section lines choose the list that receives units, and fields and messages go to the
 * newest unit of that list. A missing file is reported as a test failure and gives an empty
 * result, so callers carry on with no data. The units from SplitAnnexB point into the vector
 * passed in, which must outlive them unchanged.
 */
#include "tests/parser/elementary/h264/H264Trace.h"

#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>

namespace H264Trace {

namespace {

// The whole line has to match. Text that is not listed here is taken by Read as a message name of
// the current unit.
bool IsNalKind(const std::string& line) {
    return line == "Sequence Parameter Set" || line == "Picture Parameter Set" ||
           line == "Supplemental Enhancement Information" || line == "Slice Header" ||
           line == "Access Unit Delimiter" || line == "Filler Data" || line == "End of Sequence" ||
           line == "End of Stream";
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) {
        cells.push_back(cell);
    }
    // getline yields no cell after a final comma: "a,b," gives two cells, and this adds the empty
    // third. Without it ReadFrames would drop such a row as too short. Quoted commas are not
    // handled.
    if (!line.empty() && line.back() == ',') {
        cells.emplace_back();
    }
    return cells;
}

}  // namespace

bool Nal::Has(const std::string& name) const {
    for (const Field& f : fields) {
        if (f.name == name) return true;
    }
    return false;
}

int64_t Nal::Get(const std::string& name, int occurrence) const {
    for (const Field& f : fields) {
        // The order of the two tests matters: occurrence is counted down only on a matching name.
        // With occurrence 1 and values 3 and 5 under one name, the first match lowers it to 0 and
        // the second returns 5.
        if (f.name == name && occurrence-- == 0) return f.value;
    }
    // The failure is not fatal: the test goes on with the value 0.
    ADD_FAILURE() << kind << " has no field " << name;
    return 0;
}

int64_t Nal::GetOr(const std::string& name, int64_t fallback) const {
    for (const Field& f : fields) {
        if (f.name == name) return f.value;
    }
    return fallback;
}

Trace Read(const std::string& streamName) {
    Trace trace;
    std::ifstream in(TestData::Path(streamName + ".trace.txt"));
    if (!in) {
        ADD_FAILURE() << "cannot open the trace of " << streamName;
        return trace;
    }
    // Points to the unit list of the current section and stays null until an Extradata or Packet
    // line is read. Units and fields before that are dropped.
    std::vector<Nal>* target = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // may have.
        if (std::isdigit(static_cast<unsigned char>(line[0]))) {
            // "<bit position> <name> <bits> = <value>"
            std::istringstream fields(line);
            std::string position, name, bits, equals;
            int64_t value = 0;
            // The emptiness tests come first, as back() needs an element. A line that does not fit
            // the pattern is skipped without a failure.
            if (target == nullptr || target->empty() || !(fields >> position >> name >> bits >> equals >> value)) {
                continue;
            }
            target->back().fields.push_back(Field{name, value});
        } else if (line == "Extradata") {
            target = &trace.extradata;
        } else if (line.rfind("Packet: ", 0) == 0) {
            Packet packet;
            // 8 is the length of "Packet: ". stoull stops at the first character that is no digit,
            // so the rest of the line does no harm, but it throws if no number is there.
            packet.bytes = std::stoull(line.substr(8));
            packet.keyFrame = line.find("key frame") != std::string::npos;
            trace.packets.push_back(packet);
            // push_back may have moved the packets, which makes a pointer into an older one
            // invalid, so the target is taken anew from the stored element.
            target = &trace.packets.back().nals;
        } else if (IsNalKind(line)) {
            if (target != nullptr) target->push_back(Nal{line, {}, {}});
        } else if (target != nullptr && !target->empty()) {
            target->back().messages.push_back(line);
        }
    }
    return trace;
}

std::vector<AnnexBUnit> SplitAnnexB(const std::vector<uint8_t>& stream) {
    std::vector<std::size_t> starts;
    // The bound leaves at least one byte after 00 00 01, so the header read further down stays
    // inside the stream.
    for (std::size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            // A zero byte before 00 00 01 belongs to a 4-byte start code.
            starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
            // Together with the loop's own step this passes the whole start code.
            i += 2;
        }
    }
    std::vector<AnnexBUnit> units;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t begin = starts[k];
        // A unit runs to the next start code. Of several zeros before 00 00 01 one goes to the new
        // unit and the others stay at the end of the old one; bytes before the first start code
        // belong to no unit.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        AnnexBUnit unit;
        unit.offset = begin;
        unit.data = stream.data() + begin;
        unit.size = static_cast<int32_t>(end - begin);
        // The third byte tells the lengths apart: it is 1 in 00 00 01 and 0 in 00 00 00 01.
        const std::size_t header = stream[begin + 2] == 1 ? begin + 3 : begin + 4;
        unit.nalUnitType = stream[header] & 0x1F;
        units.push_back(unit);
    }
    return units;
}

std::vector<Frame> ReadFrames(const std::string& streamName) {
    std::ifstream in(TestData::Path(streamName + ".frames.csv"));
    std::vector<Frame> frames;
    if (!in) {
        ADD_FAILURE() << "cannot open the frame list of " << streamName;
        return frames;
    }
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = SplitCsv(line);
    // Columns are found by name, so their order in the file is free. The header must name the four
    // used below, because operator[] gives an unknown name column 0.
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = SplitCsv(line);
        if (cells.size() < header.size()) continue;
        Frame frame;
        frame.pictType = cells[column["pict_type"]];
        frame.pktPos = std::stoull(cells[column["pkt_pos"]]);
        frame.codedPictureNumber = std::stoll(cells[column["coded_picture_number"]]);
        frame.keyFrame = cells[column["key_frame"]] == "1";
        frames.push_back(frame);
    }
    return frames;
}

}  // namespace H264Trace
