#include "parser/framework/BaseEventConsumer.h"

namespace SPL {

bool BaseEventConsumer::OnUnparsedData(uint64_t /*position*/, const uint8_t* /*data*/, int32_t /*size*/) {
    return true;
}

}  // namespace SPL
