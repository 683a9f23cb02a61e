// dmxdump FILE [--out DIR]: says what FILE is and lists its elementary
// streams; with --out, writes DIR/streams.tsv and, per stream, DIR/<name>.es
// (its elementary-stream bytes) and DIR/<name>.csv (one row per packet).

#include "tools/dmxdump/Dump.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

int Usage() {
    std::cerr << "usage: dmxdump FILE [--out DIR]\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> file;
    std::optional<std::filesystem::path> folder;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out") {
            if (i + 1 >= args.size() || folder) {
                return Usage();
            }
            folder = args[++i];
        } else if (!file && !args[i].empty() && args[i][0] != '-') {
            file = args[i];
        } else {
            return Usage();
        }
    }
    if (!file) {
        return Usage();
    }
    try {
        const DmxDump::DumpResult result = DmxDump::RunDump(*file, folder ? &*folder : nullptr);
        if (!result.ok) {
            std::cerr << "dmxdump: " << *file << ": " << result.error << '\n';
            return kExitBadInput;
        }
        DmxDump::WriteListing(std::cout, result.report);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "dmxdump: " << *file << ": " << e.what() << '\n';
        return kExitBadInput;
    }
}
