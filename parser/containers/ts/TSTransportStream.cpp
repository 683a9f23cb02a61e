/*
 * Routes each packet of a transport stream to the stream object of its PID and creates those
 * objects as PMTs and packets call for them. OnPacket settles continuity and the PCR first, then
 * sends section PIDs through the supervisor's ProcessPacket and ordinary payload to OnPESStart or
 * OnPESContinue. Finished tables come back through the OnPAT and OnPMT overrides, which run the
 * base handling before anything else. DetectAll asks the streams for their result only once
 * AllStreamsFound agrees. pidStreams_ and the array pidIndex_ must name the same streams for PIDs
 * below kPIDCount.
 */
#include "parser/containers/ts/TSTransportStream.h"

#include <algorithm>
#include <new>

#include "parser/containers/StreamClassification.h"
#include "parser/containers/mpeg4/MPEG4DescriptorDecoderConfig.h"
#include "parser/containers/mpeg4/MPEG4DescriptorES.h"
#include "parser/containers/ts/TSAdaptationField.h"
#include "parser/containers/ts/TSStreamPID.h"
#include "parser/containers/ts/TSStreamPIDSL.h"
#include "parser/framework/StreamKind.h"

namespace SPL_TS {

namespace {

const TSAdaptationField* AdaptationFieldOf(const TSPacketHdr& header) {
    return header.HasAdaptationField() ? header.GetAdaptationField() : nullptr;
}

bool IsRandomAccess(const TSPacketHdr& header) {
    const TSAdaptationField* field = AdaptationFieldOf(header);
    return field != nullptr && field->IsRandomAccess();
}

}  // namespace

bool TSTransportStream::OnEvent(SPL::BaseEvent* event, SPL::ConsumeInfo* info) {
    auto* packet = SPL::EventAs<PacketEvent>(event);
    if (packet == nullptr) {
        return false;
    }
    return OnPacket(packet, info);
}

// Accepts raw data without reading it; packets come in through OnEvent.
bool TSTransportStream::OnData(uint64_t, const uint8_t*, int32_t, SPL::ConsumeInfo*, bool) { return true; }

bool TSTransportStream::OnPacket(PacketEvent* event, SPL::ConsumeInfo* info) {
    // Sent before any check, so a listener must be ready for a null event or a packet that is
    // rejected just below.
    NotifyState(TransportStreamState_Packet, event);
    const TSPacketHdr* header = event != nullptr ? event->GetHeader() : nullptr;
    if (header == nullptr || event->GetData() == nullptr || event->GetSize() < TSPacketHdr::kPacketSize) {
        return false;
    }
    // Set before the duplicate check, so a dropped duplicate still counts as consumed. A rejected
    // packet leaves info untouched.
    if (info != nullptr) {
        info->consumed = static_cast<int32_t>(header->GetPacketSize());
    }

    const E_Continuity continuity = CheckContinuity(*header);
    // Leaving here keeps a packet sent twice from reaching the PCR hook, the section tables or a
    // stream a second time.
    if (continuity == Continuity_Duplicate) {
        return true;
    }
    const bool discontinuity = continuity == Continuity_Discontinuity;
    const TSAdaptationField* field = AdaptationFieldOf(*header);
    if (field != nullptr && field->HasPCR()) {
        OnPCR(field->GetPCR());
    }

    const uint16_t pid = header->GetPID();
    const uint64_t position = event->GetPosition();
    const uint8_t* data = event->GetData();
    const bool unitStart = header->IsPayloadUnitStart();
    const bool randomAccess = IsRandomAccess(*header);
    const uint32_t headerSize = header->GetHeaderSize();
    const uint32_t payloadSize = header->GetPayloadSize();

    TSStreamPIDBase* stream = FindPIDStream(pid);
    // These calls come on top of the routing below. A stream that is created further down by this
    // very packet does not get them for it.
    if (stream != nullptr && stream->TakesPacketCalls()) {
        const uint32_t packetBytes = std::min(event->GetSize(), header->GetPacketSize());
        stream->OnTSPacket(position, data, packetBytes, unitStart);
        if (header->HasPayload()) {
            stream->OnTSPayload(position + headerSize, data + headerSize, payloadSize, discontinuity, unitStart);
        }
    }

    // Tested before the ordinary route, so a section PID that also has a stream gets its payload
    // once, through RouteSectionPayload.
    if (IsSectionPID(*event)) {
        RouteSectionPayload(stream, *event, discontinuity, randomAccess);
        return true;
    }

    if (header->GetPIDClass() == PIDClass_Ordinary && header->HasPayload()) {
        if (stream == nullptr) {
            // Tried again for every payload packet of a PID without a stream, so a PID whose PMT
            // arrives late gets its stream then.
            stream = CreateStreamForPID(pid);
            if (stream == nullptr) {
                ForgetContinuity(pid);
                return false;
            }
        }
        if (unitStart) {
            stream->OnPESStart(position + headerSize, data + headerSize, payloadSize, discontinuity, randomAccess);
        } else {
            stream->OnPESContinue(position + headerSize, data + headerSize, payloadSize, discontinuity);
        }
        return true;
    }

    if (stream == nullptr) {
        ForgetContinuity(pid);
    }
    return true;
}

void TSTransportStream::RouteSectionPayload(TSStreamPIDBase* stream, const PacketEvent& event, bool discontinuity,
                                            bool randomAccess) {
    const TSPacketHdr& header = *event.GetHeader();
    // Start values for the case that ProcessPacket leaves the span alone; the stream then receives
    // the plain payload.
    const uint8_t* span = event.GetData() + header.GetHeaderSize();
    uint32_t spanSize = header.GetPayloadSize();
    ProcessPacket(event, span, spanSize, discontinuity);
    if (stream == nullptr || !header.HasPayload()) {
        return;
    }
    // The span may begin after the pointer_field and the tail of an earlier section, so its
    // position is taken from the pointer. For a packet at 1880 with a 4-byte header and a
    // pointer_field of 0, the span starts 5 bytes in, at 1885.
    const uint64_t position = event.GetPosition() + static_cast<uint64_t>(span - event.GetData());
    if (header.IsPayloadUnitStart()) {
        stream->OnPESStart(position, span, spanSize, discontinuity, randomAccess);
    } else {
        stream->OnPESContinue(position, span, spanSize, discontinuity);
    }
}

TSTransportStream::E_Continuity TSTransportStream::CheckOtherContinuity(const TSPacketHdr& header) {
    const uint16_t pid = header.GetPID();
    // The counter of null packets is undefined, so it is neither checked nor recorded.
    if (pid == TSPacketHdr::kNullPID) {
        return Continuity_InOrder;
    }
    const uint8_t counter = header.GetContinuityCounter();
    // The mask keeps the index inside the array whatever value the PID has.
    uint8_t& record = continuity_[pid & (kPIDCount - 1)];
    const uint8_t last = record;
    // Recorded before it is judged, so this must run once per packet: a second call would compare
    // the counter with itself and report a duplicate.
    record = counter;
    if (last == kNoCounter) {
        return Continuity_InOrder;
    }
    if (counter == last) {
        if (!header.HasPayload()) {
            // An adaptation-field-only packet repeats the counter.
            return Continuity_InOrder;
        }
        // A counter the stream itself declares discontinuous is a fresh
        // start, not a packet sent twice.
        const TSAdaptationField* field = AdaptationFieldOf(header);
        return field != nullptr && field->IsDiscontinuity() ? Continuity_Discontinuity : Continuity_Duplicate;
    }
    // The counter has four bits, so 15 is followed by 0. After 4 only 5 is in order; 6 means that
    // packets are missing.
    if (counter == ((last + 1) & 0x0F)) {
        return Continuity_InOrder;
    }
    return Continuity_Discontinuity;
}

std::array<uint8_t, TSTransportStream::kPIDCount> TSTransportStream::MakeEmptyContinuity() {
    std::array<uint8_t, kPIDCount> records;
    // Zero is a real counter value. Records filled with it would make a PID whose first counter is
    // 0 look like a duplicate.
    records.fill(kNoCounter);
    return records;
}

TSStreamPIDBase* TSTransportStream::FindPIDStream(uint16_t pid) const {
    // The array answers the lookup made for each packet without a map search; the map serves only
    // values beyond its range.
    if (pid < kPIDCount) {
        return pidIndex_[pid];
    }
    const auto it = pidStreams_.find(pid);
    return it != pidStreams_.end() ? it->second : nullptr;
}

TSStreamPIDBase* TSTransportStream::CreateStreamForPID(uint16_t pid) {
    // Without PSI there is no PMT to ask, so these defaults go to CreatePIDStream as they are.
    uint16_t program = 1;
    uint8_t streamType = 0;
    uint32_t kind = SPL::StreamKind_Unknown;
    if (!IsNoPSIMode()) {
        const PMTAndEntry found = FindPMTAndEntry(pid);
        if (found.pmt == nullptr || found.entry == nullptr) {
            return nullptr;
        }
        const SPL::TSDescriptorsList* es = &found.entry->GetDescriptors();
        const SPL::TSDescriptorsList* programDescriptors = &found.pmt->GetDescriptors();
        streamType = MapStreamType(found.entry->GetStreamType(), pid);
        // Judged by the mapped type, while ProgramResolved goes by the type as received.
        if (!IsSupportedStreamType(streamType, es, programDescriptors)) {
            return nullptr;
        }
        kind = SPL::StreamKindFromPMT(streamType, es, programDescriptors);
        if (!SPL::IsValidStreamKind(kind)) {
            return nullptr;
        }
        program = GetProgramForPID(pid);
    }
    TSStreamPIDBase* stream = CreatePIDStream(pid, program, streamType, kind);
    if (stream == nullptr) {
        return nullptr;
    }
    AddPIDStream(stream);
    return stream;
}

TSStreamPIDBase* TSTransportStream::CreatePIDStream(uint16_t pid, uint16_t programNumber, uint8_t streamType,
                                                    uint32_t streamKind) {
    TSStreamPID* stream = nullptr;
    try {
        if (streamType == kStreamTypeSL || streamType == kStreamTypeSections14496) {
            const TSTablePMT::EntryPMT* entry = FindPMTEntry(pid);
            const uint16_t esId = entry != nullptr ? entry->GetSLESId() : 0;
            const SPL_MPEG4::MPEG4DescriptorES* es = esId != 0 ? GetSection14496().FindESDescriptor(esId) : nullptr;
            // The ES descriptor comes from the 14496 sections and may arrive after the PMT. Until
            // then no stream is made; a later packet or a repeated PMT tries again.
            if (es == nullptr) {
                return nullptr;
            }
            stream = new TSStreamPIDSL(pid, programNumber, SLKindOf(*es), *es);
        } else {
            stream = new TSStreamPID(pid, programNumber, streamType, streamKind);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like any other stream that can't be created, so
        // callers have only null to handle.
        return nullptr;
    }
    SPL::StreamIdentifier identifier;
    identifier.Set(programNumber, 0, 0, pid, 1);
    stream->SetStreamInfo(identifier, streamType, streamKind);
    AddChild(stream);
    return stream;
}

void TSTransportStream::AddPIDStream(TSStreamPIDBase* stream) {
    if (stream == nullptr) {
        return;
    }
    const uint16_t pid = stream->GetPID();
    pidStreams_[pid] = stream;
    if (pid < kPIDCount) {
        pidIndex_[pid] = stream;
    }
    // Set ahead of the notification, which carries no event, so that a listener can find the new
    // stream here.
    currentPIDStream_ = stream;
    NotifyState(TransportStreamState_PIDStreamAdded, nullptr);
}

uint8_t TSTransportStream::SLKindOf(const SPL_MPEG4::MPEG4DescriptorES& es) {
    switch (es.decoderConfig.streamType) {
        case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeAudio:
            return SPL::StreamKind_MPEG4AudioSL;
        case SPL_MPEG4::MPEG4DescriptorDecoderConfig::kStreamTypeVisual:
            return SPL::StreamKind_Unhandled;
        default:
            return 0;
    }
}


void TSTransportStream::OnPCR(uint64_t) {}

uint8_t TSTransportStream::MapStreamType(uint8_t streamType, uint16_t) { return streamType; }

bool TSTransportStream::IsSupportedStreamType(uint8_t streamType, const SPL::TSDescriptorsList* esDescriptors,
                                              const SPL::TSDescriptorsList* programDescriptors) {
    return SPL::IsValidStreamKind(SPL::StreamKindFromPMT(streamType, esDescriptors, programDescriptors));
}

void TSTransportStream::OnPAT(TSTablePAT& pat) {
    // The base registers the PMT PIDs first, so a listener told of the PAT already finds them in
    // place.
    TSTableSupervisor::OnPAT(pat);
    PATEvent event(&pat);
    NotifyState(TransportStreamState_PAT, &event);
    SetState(TransportStreamState_PAT, nullptr);
}

void TSTransportStream::OnPMT(TSTablePMT& pmt) {
    // Must come first: CreateStreamForPID looks the PID up in the program map, and the base call
    // is what stores this PMT there.
    TSTableSupervisor::OnPMT(pmt);
    for (uint32_t i = 0; i < pmt.GetEntryCount(); ++i) {
        const TSTablePMT::EntryPMT* entry = pmt.GetEntryPMT(i);
        // PMTs repeat all the time. PIDs that have a stream are passed over, and those that could
        // not get one before are tried again.
        if (entry != nullptr && FindPIDStream(entry->GetElementaryPID()) == nullptr) {
            CreateStreamForPID(entry->GetElementaryPID());
        }
    }
    PMTEvent event(&pmt);
    NotifyState(TransportStreamState_PMT, &event);
    SetState(TransportStreamState_PMT, nullptr);
}

bool TSTransportStream::ProgramResolved(const TSTablePMT& pmt) {
    const SPL::TSDescriptorsList* programDescriptors = &pmt.GetDescriptors();
    for (uint32_t i = 0; i < pmt.GetEntryCount(); ++i) {
        const TSTablePMT::EntryPMT* entry = pmt.GetEntryPMT(i);
        if (entry == nullptr) {
            continue;
        }
        const uint16_t pid = entry->GetElementaryPID();
        // The stream_type as received: a replaced one may be unsupported.
        const bool supported =
            IsSupportedStreamType(entry->GetStreamType(), &entry->GetDescriptors(), programDescriptors);
        // An entry holds up its program only if it is supported, carries no sections and still has
        // no stream. An unsupported entry will never get one, so waiting for it would never end.
        if (supported && FindSectionPID(pid) == nullptr && FindPIDStream(pid) == nullptr) {
            return false;
        }
    }
    return true;
}

bool TSTransportStream::AllStreamsFound(bool final) {
    // Without a single stream there is nothing to detect, not even on the final call.
    if (pidStreams_.empty()) {
        return false;
    }
    if (final) {
        return true;
    }
    // Decides how long to wait for a PMT that does not come. If programs 1 and 2 are announced and
    // only the PMT of 1 arrives, 2 is given up once some PID has delivered
    // kPMTRepetitionsBeforeGivingUp PMTs.
    const uint32_t largestPMTCount = GetLargestPMTCount();
    for (const TSTablePAT::Program& program : GetCurrentPAT().GetPrograms()) {
        if (program.programNumber == 0) {
            continue;
        }
        const TSTablePMT* pmt = FindProgramPMT(program.programNumber);
        if (pmt != nullptr) {
            if (!ProgramResolved(*pmt)) {
                return false;
            }
        } else if (largestPMTCount < kPMTRepetitionsBeforeGivingUp) {
            return false;
        }
    }
    return true;
}

bool TSTransportStream::DetectAll(bool final) {
    if (!AllStreamsFound(final)) {
        return false;
    }
    bool anyTrue = false;
    bool anyFalse = false;
    for (const auto& [pid, stream] : pidStreams_) {
        // Every stream is asked, even after one has failed, so that each can make progress in the
        // same call.
        if (stream->DetectAll(final)) {
            anyTrue = true;
        } else {
            anyFalse = true;
        }
    }
    // If two of three streams are detected, the result is false until the final call, where one
    // detected stream is enough.
    return anyTrue && (final || !anyFalse);
}

void TSTransportStream::CreateDetectedStreams() {
    for (const auto& [pid, stream] : pidStreams_) {
        stream->CreateDetectedStreams();
    }
}

void TSTransportStream::Reset() {
    for (const auto& [pid, stream] : pidStreams_) {
        stream->Reset();
    }
    TSTableSupervisor::Reset();
    // The next packet may come from anywhere in the stream; judged against old counters it would
    // pass for a loss or a duplicate. The stream objects themselves stay.
    continuity_ = MakeEmptyContinuity();
}

void TSTransportStream::Close() {
    for (const auto& [pid, stream] : pidStreams_) {
        stream->Close();
    }
}

void TSTransportStream::RemoveChild(SPL::BaseRelation* child) {
    // Null for a child that is not a PID stream; that one goes straight to the base class.
    const auto* stream = dynamic_cast<const TSStreamPIDBase*>(child);
    if (stream != nullptr) {
        for (auto it = pidStreams_.begin(); it != pidStreams_.end();) {
            // Searches by pointer, not by PID, so every entry that names this stream goes. erase
            // returns the next entry, which is why only this branch advances the iterator.
            if (it->second != stream) {
                ++it;
                continue;
            }
            if (it->first < kPIDCount) {
                // Without this FindPIDStream would go on returning the removed stream, for it
                // reads the array and not the map.
                pidIndex_[it->first] = nullptr;
            }
            it = pidStreams_.erase(it);
        }
        if (currentPIDStream_ == stream) {
            currentPIDStream_ = nullptr;
        }
    }
    SPL::BaseStream::RemoveChild(child);
}

}  // namespace SPL_TS
