/*
 * Supplies the defaults for a stream without an embedded parser: no elementary stream, and nothing
 * to finish at close.
 */
#include "parser/framework/BaseStream.h"

namespace SPL {

BaseStream::BaseStream() = default;

BaseStream::BaseStream(const StreamIdentifier& identifier, std::unique_ptr<BaseStreamDetector> descriptor)
    : identifier_(identifier), descriptor_(std::move(descriptor)) {}

BaseStream::~BaseStream() = default;

BaseStream* BaseStream::GetElementaryStream() {
    return nullptr;
}

void BaseStream::Close() {}

}  // namespace SPL
