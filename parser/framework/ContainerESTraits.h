#pragma once
// What the templates over a container's elementary-stream class
// (SPL_PS::PSPESStream, SPL_SS::SSESStream, SPL_PVA::PVAEStream) take from
// it. Such a class has
//  - a constructor (stream identifier, owned descriptor or null);
//  - a virtual OnPacket (packet-header event, ConsumeInfo) and the
//    BaseEventConsumer operations OnData and Reset;
//  - GetPayloadEvent: the event through which it announces each payload
//    piece, as the event of its payload state (StreamState).
// The packet-header event type is read from its OnPacket.

#include "parser/framework/BaseEvent.h"
#include "parser/framework/ConsumeInfo.h"

namespace SPL {

template <typename Handler>
struct PacketEventOfHandler;

template <typename Class, typename Event>
struct PacketEventOfHandler<bool (Class::*)(Event*, ConsumeInfo*)> {
    using Type = Event;
};

// The packet-header event type of ContainerES::OnPacket.
template <typename ContainerES>
using ContainerPacketEvent = typename PacketEventOfHandler<decltype(&ContainerES::OnPacket)>::Type;

// True when the stream's last state change announced its payload event,
// that is, when the call that just returned handed on payload bytes.
template <typename ContainerES>
bool AnnouncedPayload(const ContainerES& stream) {
    return stream.GetEvent() == &stream.GetPayloadEvent();
}

}  // namespace SPL
