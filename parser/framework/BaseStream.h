#pragma once
// A stream object of the relation graph: its identifier and the descriptor
// (the detector that recognised its format), which it owns.

#include "parser/framework/BaseRelation.h"
#include "parser/framework/BaseStreamDetector.h"
#include "parser/framework/StreamIdentifier.h"

#include <memory>

namespace SPL {

class BaseStream : public BaseRelation {
public:
    BaseStream();
    BaseStream(const StreamIdentifier& identifier, std::unique_ptr<BaseStreamDetector> descriptor);
    ~BaseStream() override;

    // The stream of an embedded elementary-stream parser; null by default.
    virtual BaseStream* GetElementaryStream();
    // End of input; nothing by default.
    virtual void Close();

    const StreamIdentifier& GetStreamId() const { return identifier_; }
    StreamIdentifier& GetStreamId() { return identifier_; }
    void SetStreamId(const StreamIdentifier& identifier) { identifier_ = identifier; }
    BaseStreamDetector* GetDescriptor() const { return descriptor_.get(); }

private:
    StreamIdentifier identifier_;
    std::unique_ptr<BaseStreamDetector> descriptor_;
};

}  // namespace SPL
