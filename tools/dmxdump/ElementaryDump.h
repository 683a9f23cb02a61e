#pragma once
// A bare elementary stream: the format's own parse loop runs over the whole
// source, and each unit its stream tells of (a picture, an access unit, an
// audio frame) is recorded. The elementary-stream bytes are the source
// itself; the rows give each unit's position and size, without time stamps.

#include "parser/framework/BaseNotify.h"
#include "parser/framework/ParserProcessor.h"
#include "tools/dmxdump/SourceReader.h"
#include "tools/dmxdump/StreamRecord.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace DmxDump {

template <typename P, typename C, typename S>
class ElementaryDump : public SPL::BaseNotify {
public:
    // Whether the stream's state just told of a new unit.
    using UnitTest = std::function<bool(const S&)>;

    explicit ElementaryDump(UnitTest isUnit) : isUnit_(std::move(isUnit)) {}
    ElementaryDump(const ElementaryDump&) = delete;
    ElementaryDump& operator=(const ElementaryDump&) = delete;
    ~ElementaryDump() { loop_.GetStream().RemoveListener(this); }

    // The unit positions, in order. False when the source cannot be read.
    bool Run(SourceReader& source, std::vector<uint64_t>* units, std::string* error) {
        loop_.GetStream().AddListener(this);
        const bool read = source.Feed(loop_, error);
        loop_.Close();
        *units = std::move(units_);
        return read;
    }

    // Only the loop's stream is listened to.
    void OnEvent(SPL::StreamStateHelper* source) override {
        S& stream = loop_.GetStream();
        if (source == static_cast<SPL::StreamStateHelper*>(&stream) && stream.GetEvent() != nullptr &&
            isUnit_(stream)) {
            units_.push_back(stream.GetEvent()->GetPosition());
        }
    }

private:
    SPL::ParserProcessor<P, C, S> loop_;
    UnitTest isUnit_;
    std::vector<uint64_t> units_;
};

}  // namespace DmxDump
