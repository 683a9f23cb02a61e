#pragma once
// Stands between the parse loop and the output pins: forwards received
// bytes to the data parser and takes every payload the stream adapters
// hand over to its stream's output pin.
//
// So far it holds only its filter and its opening flag.

namespace DMX {

class DemuxerFilter;

class DataDispatcher {
public:
    explicit DataDispatcher(DemuxerFilter* filter);
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;
    virtual ~DataDispatcher();

    // True while the dispatcher's open runs: new streams get pins only then.
    bool IsOpening() const { return opening_; }
    // Resets what the data road holds for the current position.
    void Flush();

    DemuxerFilter* Filter() const { return filter_; }

private:
    bool opening_ = false;
    DemuxerFilter* const filter_;
};

}  // namespace DMX
