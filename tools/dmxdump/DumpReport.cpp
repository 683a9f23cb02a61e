/*
 * Turns a DumpReport into text in two ways: RowOf makes the fields of one stream, and both writers
 * put them under ColumnNames, WriteListing padding them into columns and WriteTsv leaving them
 * raw.
 */
#include "tools/dmxdump/DumpReport.h"

#include <algorithm>
#include <cstdio>

namespace DmxDump {

namespace {

std::string Hex(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// A missing value gives an empty string, so a time stamp of 0 still shows as 0.
std::string Optional(const std::optional<uint64_t>& value) { return value ? std::to_string(*value) : std::string(); }

}  // namespace

const std::vector<std::string>& ColumnNames() {
    static const std::vector<std::string> names = {"name",  "program", "stream_id", "substream_id", "pid",
                                                   "kind",  "packets", "bytes",     "first_pts",    "last_pts"};
    return names;
}

// The field order must follow ColumnNames, since both writers pair the two by position alone. A
// hidden id gives an empty field, never a dropped one, so later fields keep their columns.
std::vector<std::string> RowOf(const StreamSummary& s) {
    return {s.name,
            s.showProgram ? std::to_string(s.id.program) : std::string(),
            s.showStreamId ? Hex(s.id.streamId) : std::string(),
            s.showSubstream ? Hex(s.id.substreamId) : std::string(),
            s.showPid ? std::to_string(s.id.pid) : std::string(),
            s.kind,
            std::to_string(s.packets),
            std::to_string(s.bytes),
            Optional(s.firstPts),
            Optional(s.lastPts)};
}

void WriteListing(std::ostream& out, const DumpReport& report) {
    out << "format: " << report.format.Describe() << '\n';
    if (report.streams.empty()) {
        return;
    }
    std::vector<std::vector<std::string>> rows = {ColumnNames()};
    for (const StreamSummary& s : report.streams) {
        rows.push_back(RowOf(s));
        for (std::string& field : rows.back()) {
            if (field.empty()) {
                field.assign(1, '-');
            }
        }
    }
    std::vector<size_t> widths(ColumnNames().size(), 0);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                // Pads to the widest field plus two spaces: in a column 7 wide, ac3 is followed by
                // 6. The last column gets none, so padding never trails at the end of a line.
                line += std::string(widths[i] - row[i].size() + 2, ' ');
            }
        }
        out << line << '\n';
    }
}

void WriteTsv(std::ostream& out, const DumpReport& report) {
    // Empty fields stay empty here, leaving two tabs side by side, unlike the dash in the listing.
    auto write = [&out](const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            out << (i ? "\t" : "") << fields[i];
        }
        out << '\n';
    };
    write(ColumnNames());
    for (const StreamSummary& s : report.streams) {
        write(RowOf(s));
    }
}

}  // namespace DmxDump
