#pragma once
// What ffprobe reported for a committed stream as NAME.flat.txt
// (ffprobe -show_format -show_streams -of flat): key=value lines.

#include <cstdint>
#include <map>
#include <string>

namespace FlatOracle {

class Flat {
public:
    // The value of key ("format.format_name", or "streams.stream.N.FIELD"
    // through Stream), without quotes; empty when absent.
    std::string Get(const std::string& key) const;
    std::string Stream(int index, const std::string& field) const {
        return Get("streams.stream." + std::to_string(index) + "." + field);
    }
    // The field as a number; fallback when absent or not a number ("N/A").
    int64_t StreamNumber(int index, const std::string& field, int64_t fallback = -1) const;
    // "a/b" or "a:b" of a field as two numbers; false when absent.
    bool StreamRatio(int index, const std::string& field, int64_t& a, int64_t& b) const;
    // The index of the first stream with that codec_name, -1 when none.
    int StreamOfCodec(const std::string& codecName) const;
    bool Empty() const { return values_.empty(); }

    std::map<std::string, std::string> values_;
};

// NAME.flat.txt of a file under tests/data; fails the current test when missing.
Flat Read(const std::string& name);

}  // namespace FlatOracle
