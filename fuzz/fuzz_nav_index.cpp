// Loads arbitrary bytes as an ".inx" index file into a registry with TS and
// PS streams (video and audio), then seeks over whatever loaded: searches
// by time and by number at targets from the input and the groups they land
// in. A malformed file must be refused without touching the streams; no
// read outside the file, no overflow, no unbounded allocation.
#include "navigation/SRRoot.h"
#include "navigation/SRStreamAudio.h"
#include "navigation/SRStreamPES.h"
#include "navigation/index/IDXIndexReader10X.h"
#include "navigation/index/IDXStreamBase.h"
#include "navigation/index/NavIDXIndexStream.h"
#include "platform/WideString.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>

namespace {

SPL::StreamIdentifier Id(uint32_t program, uint8_t streamId, uint8_t substreamId, uint32_t pid, uint8_t pidMode) {
    SPL::StreamIdentifier id;
    id.Set(program, streamId, substreamId, pid, pidMode);
    return id;
}

int64_t Take64(const uint8_t* data, size_t size, size_t at) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8 && at + i < size; ++i) {
        value |= uint64_t{data[at + i]} << (8 * i);
    }
    return static_cast<int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dmx-fuzz-index-" + std::to_string(getpid()) + ".inx");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DMX::SRRoot root(nullptr);
    // Stream records whose index builders keep whatever entries they get.
    root.AddStream(new DMX::SRStreamAudio(Id(1, 0xE0, 0, 0x100, 1), 0));
    root.AddStream(new DMX::SRStreamAudio(Id(1, 0xC0, 0, 0x101, 1), 0));
    root.AddStream(new DMX::SRStreamPES(Id(0, 0xE0, 0, 0, 0), 0));
    root.AddStream(new DMX::SRStreamAudio(Id(0, 0xBD, 0x80, 0, 0), 0));
    const std::u8string name = path.u8string();
    const Platform::WString wide =
        Platform::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    if (DMX::IDXIndexReader10X(&root).Load(wide.c_str()) != S_OK) {
        return 0;
    }
    std::list<DMX::SRStream*> streams;
    root.GetStreams(streams);
    for (DMX::SRStream* stream : streams) {
        const DMX::NavIDXIndexStream view(stream->GetIndexStream());
        (void)view.GetDuration();
        (void)view.GetAverageDuration();
        for (size_t at = 4; at + 8 <= std::min<size_t>(size, 4 + 8 * 8); at += 8) {
            const int64_t target = Take64(data, size, at);
            for (const int32_t i : {view.FindIndexByTime(target), view.FindIndexByNumber(target),
                                    view.FindIndexByNumber(target & 0xFFFFF)}) {
                DMX::GOPBase group;
                if (i >= 0 && view.BuildGop(i, group) == S_OK) {
                    (void)group.GetFirstInDisplayOrder();
                }
            }
        }
    }
    return 0;
}
