#pragma once
// An event that carries a parsed header. Its run-time type, one per header
// class, is how a stream tells events apart.

#include "parser/framework/BaseEvent.h"

namespace SPL {

template <typename Hdr>
class BaseEventParser : public BaseEvent {
public:
    using Header = Hdr;

    BaseEventParser() = default;
    explicit BaseEventParser(Hdr* header) : header_(header) {}

    // The header object, owned by the consumer that made the event; valid
    // until that consumer's next header of this kind or its Reset.
    Hdr* GetHeader() const { return header_; }
    void SetHeader(Hdr* header) { header_ = header; }

private:
    Hdr* header_ = nullptr;
};

}  // namespace SPL
