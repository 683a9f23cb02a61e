/*
 * Turns ffprobe's key=value text into a map of strings and answers questions about it. Read fills
 * the map, and the stream queries then look values up through Get. An absent key gives an empty
 * string, so it cannot be told from an empty value.
 */
#include "tests/filter/support/FlatOracle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/TestData.h"

namespace FlatOracle {

std::string Flat::Get(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

int64_t Flat::StreamNumber(int index, const std::string& field, int64_t fallback) const {
    const std::string v = Stream(index, field);
    if (v.empty()) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // The whole text must be a number: "25/1" stops at the slash and gives the fallback.
    return (end == v.c_str() || *end != '\0') ? fallback : n;
}

bool Flat::StreamRatio(int index, const std::string& field, int64_t& a, int64_t& b) const {
    const std::string v = Stream(index, field);
    const size_t sep = v.find_first_of("/:");
    // Without a separator a and b stay unchanged.
    if (sep == std::string::npos) return false;
    a = std::strtoll(v.substr(0, sep).c_str(), nullptr, 10);
    b = std::strtoll(v.substr(sep + 1).c_str(), nullptr, 10);
    return true;
}

int Flat::StreamOfCodec(const std::string& codecName) const {
    for (int i = 0; i < 64; ++i) {
        const std::string name = Stream(i, "codec_name");
        // Without an index either, the streams have ended; a stream lacking only its codec_name is
        // passed over.
        if (name.empty() && Stream(i, "index").empty()) return -1;
        if (name == codecName) return i;
    }
    return -1;
}

Flat Read(const std::string& name) {
    Flat flat;
    std::ifstream in(TestData::Path(name + ".flat.txt"));
    EXPECT_TRUE(in.good()) << "no flat oracle for " << name;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // The size check spares a lone quote.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        flat.values_[line.substr(0, eq)] = value;
    }
    return flat;
}

}  // namespace FlatOracle
