/*
 * Turns each codec the parser library recognises in a container's stream into an output pin, a
 * registry record and an adapter that feeds the pin. A handler checks MayBind, builds the media
 * type, and passes both descriptor and type on to Bind, to BindAudio (which adds the audio gate's
 * kind) or, for MPEG-4 and VC-1, to AttachPlainStream. There the descriptor is copied for the
 * adapter, while pin and record are released to the filter through StreamBinding::Announce. The
 * set bound_ ties the handlers together, since it records what has been announced. A derived
 * detector narrows the choice of codecs by overriding handlers with empty bodies.
 */
#pragma once
// The filter's detector placeholder of a container's new stream id: the
// parser library's detection, whose callbacks bind each stream found to the
// filter. A handler builds the stream's media types, its registry record,
// its output pin with the pin's first-sample gate and the adapter that
// carries the payload to that pin; it announces pin and record to the
// filter and puts the adapter into the container in the placeholder's
// place. Handlers act only while the dispatcher opens, and bind an
// identifier once: a repeated callback, or one for an identifier the
// container already routes to an adapter, makes nothing. A handler that
// fails frees what it made; the stream keeps going to the placeholder and
// is not delivered.
//
// Container, ContainerES: the parser library's container and its
// elementary stream; Adapter: the filter's plain adapter over ContainerES
// (DPSPESStream, DSSESStream, DStreamEPVA). The codec families exist over
// DPSPESStream; over the other two the plain adapter carries every kind
// (the families' clock would never move there).
//
// Runs on the data parser's thread during the initial pass, under its lock.

#include <cstdint>
#include <memory>
#include <new>
#include <set>

#include "filter/DataDispatcher.h"
#include "filter/DemuxerFilter.h"
#include "filter/DemuxerPinOutputAudio.h"
#include "filter/DemuxerPinOutputSimple.h"
#include "filter/DemuxerPinOutputVideo.h"
#include "filter/MediaTypes.h"
#include "filter/PinDelivererAudio.h"
#include "filter/adapters/DPSPESStream.h"
#include "filter/adapters/DStreamAudio.h"
#include "filter/adapters/DStreamH264.h"
#include "filter/adapters/DStreamLPCM.h"
#include "filter/adapters/DStreamVES.h"
#include "filter/adapters/StreamBinding.h"
#include "navigation/SRStreamH264.h"
#include "navigation/SRStreamMPEG4.h"
#include "navigation/SRStreamPES.h"
#include "navigation/SRStreamVC1.h"
#include "navigation/SRStreamVES.h"
#include "navigation/SRStreamVoid.h"
#include "parser/framework/CommonStreamDetector.h"

namespace DMX {

// The adapter of each codec family over a container's plain adapter.
template <class Adapter>
struct AdapterFamilies {
    using VES = Adapter;
    using AES = Adapter;
    using AAC = Adapter;
    using AC3 = Adapter;
    using LPCM = Adapter;
    using H264 = Adapter;
    using DTS = Adapter;
    using DTSHD = Adapter;
};

// Handlers name a family, never a concrete adapter: Families::AC3 is DStreamAC3 here, but
// DSSESStream itself when that is the container's adapter. A new family must be added to both
// templates, or one of the instantiations fails to compile.
template <>
struct AdapterFamilies<DPSPESStream> {
    using VES = DStreamVES;
    using AES = DStreamAES;
    using AAC = DStreamAAC;
    using AC3 = DStreamAC3;
    using LPCM = DStreamLPCM;
    using H264 = DStreamH264;
    using DTS = DStreamDTS;
    using DTSHD = DStreamDTSHD;
};

// Whole-stream handlers bind the detector's own identifier; the substream handlers are given one
// by the callback. One detector can therefore bind several streams, which is why bound_ is a set
// and not a flag.
template <class Container, class ContainerES, class Adapter>
class DCommonStreamDetector : public SPL::CommonStreamDetector<Container, ContainerES> {
    using Base = SPL::CommonStreamDetector<Container, ContainerES>;
    using Families = AdapterFamilies<Adapter>;

public:
    // pesVariant: the pins also offer the MPEG-2 PES media type.
    DCommonStreamDetector(const SPL::StreamIdentifier& identifier, uint32_t expectedKind, Container* container,
                          DataDispatcher* handler, bool pesVariant)
        : Base(identifier, container, expectedKind), handler_(handler), pesVariant_(pesVariant) {}

    // Final detection; the handlers put the adapters in place, nothing of
    // the parser library's own streams is built.
    bool CreateDetectedStream() override {
        // The result is true whether or not a handler made a pin; a codec that was refused or
        // failed is not reported to the caller.
        this->Detect(true);
        return true;
    }

    // The sequence header supplies the record's bit rate and frame duration. The record is
    // allocated without throwing and may reach Bind as null, which Bind checks before it makes a
    // pin.
    void OnDetectedMPEGVideo(const SPL_VES::VESStreamDetector& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeMPEGVideo(type, d))) return;
        const auto& seq = d.GetSeqHdr();
        // The frame period is cut to the 32-bit duration the record's constructor is given.
        const auto duration = static_cast<uint32_t>(seq.framePeriod);
        Bind<typename Families::VES, DemuxerPinOutputVideoMPEG>(
            id, d, type, std::unique_ptr<SRStream>(new (std::nothrow) SRStreamVES(id, seq.bitRate, duration, d)),
            WSTR("Video"), 0, pesVariant_, false);
    }

    // The one handler that sets the mpegAudio flag, which travels through BindAudio and Bind to
    // StreamBinding::AddMediaTypes.
    void OnDetectedMPEGAudio(const SPL_AES::AESStreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        const auto& header = d.GetReferenceHeader();
        // In the MPEG audio frame header version 3 stands for MPEG-1, so the flag is true for
        // MPEG-2 and 2.5 audio.
        if (FAILED(BuildMediaTypeMPEGAudio(type, d, header.GetVersionId() != 3))) return;
        BindAudio<typename Families::AES>(id, d, type, header.GetBitrate(), WSTR("Audio"), 0,
                                          PinDelivererAudio::kMPEGAudio, pesVariant_, true);
    }

    // The framing decides the pin: LOAS gets a simple pin, ADTS an audio pin with its gate. The
    // record's rate is a fixed 64000 in both cases, not a value read from the stream.
    void OnDetectedAAC(const SPL_AAC::AACStreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeAAC(type, d))) return;
        if (d.IsLOAS()) {
            Bind<typename Families::AAC, DemuxerPinOutputSimple>(id, d, type, PESRecord(id, 64000), WSTR("AAC"), 0,
                                                                 pesVariant_, false);
        } else {
            // The gate kind names ADTS, so LOAS data must not come this way.
            BindAudio<typename Families::AAC>(id, d, type, 64000, WSTR("AAC"), 0, PinDelivererAudio::kAACADTS,
                                              pesVariant_);
        }
    }

    // Uses the plain adapter whatever the container, and passes false where the others pass
    // pesVariant_: these pins do not offer the PES type even when the detector was built for it.
    void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeAES3(type, d))) return;
        Bind<Adapter, DemuxerPinOutputSimple>(id, d, type, PESRecord(id, 64000), WSTR("AES3"), 0, false, false);
    }

    // The identifier is the substream's, not GetStreamId(). The skip of 4 goes to the pin and the
    // adapter alike, and accounts for the header in front of a substream's payload; OnDetectedAC3
    // passes 0, as its payload starts with the audio itself.
    void OnDetectedSubstreamAC3(const SPL_AC3::AC3StreamDescriptor& d, const SPL::StreamIdentifier& id) override {
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeAC3(type, d))) return;
        BindAudio<typename Families::AC3>(id, d, type, d.GetReferenceHeader().GetBitrate(), WSTR("AC3"), 4,
                                          PinDelivererAudio::kAC3, pesVariant_);
    }

    // The same type, family and gate as the substream handler, but for the detector's own
    // identifier and without a header to skip.
    void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeAC3(type, d))) return;
        BindAudio<typename Families::AC3>(id, d, type, d.GetReferenceHeader().GetBitrate(), WSTR("AC3"), 0,
                                          PinDelivererAudio::kAC3, pesVariant_);
    }

    // DVD LPCM has a longer header than the other substreams, hence the skip of 7. It takes a
    // simple pin, as no gate kind is passed for LPCM.
    void OnDetectedSubstreamLPCM(const SPL_LPCM::LPCMStreamDescriptor& d, const SPL::StreamIdentifier& id) override {
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeDVDLPCM(type, d))) return;
        const auto& h = d.GetReferenceHeader();
        // Uncompressed audio has no rate field, so the rate is worked out: 2 channels at 48000 Hz
        // and 16 bits give 1536000 bits per second. Even 8 channels at 192000 Hz and 24 bits,
        // 36864000, fit easily in 32 bits.
        const uint32_t rate = uint32_t{h.GetChannelCount()} * h.GetSamplingFrequency() * h.GetBitsPerSample();
        Bind<typename Families::LPCM, DemuxerPinOutputSimple>(id, d, type, PESRecord(id, rate), WSTR("LPCM"), 7,
                                                              pesVariant_, false);
    }

    // The record is built from the same descriptor as the media type, and LinkRecord later shows
    // it to the pin; a failed allocation is left for Bind to notice.
    void OnDetectedH264(const SPL_H264::H264StreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeH264(type, d, false))) return;
        std::unique_ptr<SRStream> record(new (std::nothrow) SRStreamH264(id, d.GetSeqParSet().GetBitRate(), d));
        Bind<typename Families::H264, DemuxerPinOutputVideoH264>(id, d, type, std::move(record), WSTR("H264"), 0,
                                                                 pesVariant_, false);
    }

    // The record's rate is the constant 1000, not a measured one. The course differs from Bind's,
    // see AttachPlainStream.
    void OnDetectedMPEG4Video(const SPL_MPEG4::MPEG4StreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeMPEG4Video(type, d))) return;
        AttachPlainStream<DemuxerPinOutputVideoMPEG4>(
            id, d, type, std::unique_ptr<SRStream>(new (std::nothrow) SRStreamMPEG4(id, 1000, d)), WSTR("MPEG4"));
    }

    // The record is kept as a raw pointer at first because its codec fields are filled in after
    // construction; the unique_ptr takes it over in the call below.
    void OnDetectedVC1(const SPL_VC1::VC1StreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeVC1(type, d))) return;
        auto* vc1 = new (std::nothrow) SRStreamVC1(id, 1000, d.GetSequenceLayer().GetAvgTimePerFrame());
        if (vc1 != nullptr) {
            // Filled in before the record is linked to the pin and announced: a gate that reads
            // the record must find the sequence layer and entry point there.
            vc1->sequenceLayer = d.GetSequenceLayer();
            vc1->entryPoint = d.GetEntryPoint();
        }
        // A null record is passed on as it is; AttachPlainStream then returns without making
        // anything.
        AttachPlainStream<DemuxerPinOutputVideoVC1>(id, d, type, std::unique_ptr<SRStream>(vc1), WSTR("VC1"));
    }

    // The setting is asked first, so with subpictures off the callback leaves no trace in bound_.
    // The media type does not depend on the descriptor, which only goes into the adapter's copy.
    // One byte is skipped ahead of the payload.
    void OnDetectedSubpicture(const SPL_SUBP::SUBPStreamDescriptor& d, const SPL::StreamIdentifier& id) override {
        if (!StreamBinding::SubpicturesOn(handler_) || !MayBind(id)) return;
        CMediaType type;
        if (FAILED(StreamBinding::BuildSubpictureType(type))) return;
        Bind<Adapter, DemuxerPinOutputSimple>(id, d, type, VoidRecord(id), WSTR("Subpicture"), 1, pesVariant_,
                                              false);
    }

    // The pid, not the descriptor, selects both the media type and the word used in the pin's
    // name.
    void OnDetectedHDMVGraphics(const SPL_HDMV::HDMV_GSStreamDescriptor& d, const SPL::StreamIdentifier& id) override {
        if (!MayBind(id)) return;
        CMediaType type;
        const WCHAR* word = nullptr;
        // This builder returns a bool, not an HRESULT, so FAILED would misread it. On false the
        // word may still be null and must not be used.
        if (!StreamBinding::BuildHDMVGraphicsType(id.pid, type, &word)) return;
        Bind<Adapter, DemuxerPinOutputSimple>(id, d, type, VoidRecord(id), word, 1, pesVariant_, false);
    }

    // Shares the LPCM family with the DVD kind but has its own media type and a shorter header, 4
    // bytes against 7.
    void OnDetectedAVCHDLPCM(const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor& d,
                             const SPL::StreamIdentifier& id) override {
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeHDMVLPCM(type, d))) return;
        const auto& h = d.GetReferenceHeader();
        // Same sum as for DVD LPCM: 6 channels at 48000 Hz and 24 bits give 6912000 bits per
        // second.
        const uint32_t rate = uint32_t{h.GetChannelCount()} * h.GetSamplingFrequency() * h.GetBitsPerSample();
        Bind<typename Families::LPCM, DemuxerPinOutputSimple>(id, d, type, PESRecord(id, rate), WSTR("LPCM"), 4,
                                                              pesVariant_, false);
    }

    // DTS inside a substream: the callback's identifier and a skip of 4, where OnDetectedDTS uses
    // the detector's own identifier and 0.
    void OnDetectedSubstreamDTS(const SPL_DTS::DTSStreamDescriptor& d, const SPL::StreamIdentifier& id) override {
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeDTS(type, d))) return;
        BindAudio<typename Families::DTS>(id, d, type, d.GetReferenceHeader().GetBitrate(), WSTR("DTS"), 4,
                                          PinDelivererAudio::kDTS, pesVariant_);
    }

    void OnDetectedDTS(const SPL_DTS::DTSStreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeDTS(type, d))) return;
        BindAudio<typename Families::DTS>(id, d, type, d.GetReferenceHeader().GetBitrate(), WSTR("DTS"), 0,
                                          PinDelivererAudio::kDTS, pesVariant_);
    }

    // The HD header gives its rate through GetRate, not GetBitrate. The gate is the one plain DTS
    // uses, while media type and adapter family are the HD ones.
    void OnDetectedDTSHD(const SPL_DTS::DTSHDStreamDescriptor& d) override {
        const SPL::StreamIdentifier& id = this->GetStreamId();
        if (!MayBind(id)) return;
        CMediaType type;
        if (FAILED(BuildMediaTypeDTSHD(type, d))) return;
        BindAudio<typename Families::DTSHD>(id, d, type, d.GetReferenceHeader().GetRate(), WSTR("DTSHD"), 0,
                                            PinDelivererAudio::kDTS, pesVariant_);
    }

    // Empty until the first pin is attempted, then the name of the latest one: MakePin formats
    // every name into the same buffer.
    const WCHAR* GetPinName() const { return pinName_; }
    DataDispatcher* GetHandler() const { return handler_; }
    bool IsPESVariant() const { return pesVariant_; }

protected:
    // Only while the dispatcher opens, once per identifier, and not for an
    // identifier the container already routes to an adapter.
    bool MayBind(const SPL::StreamIdentifier& id) const {
        // The null test has to come first. The filter test is what lets MakePin use GetFilter()
        // without checking it again.
        if (handler_ == nullptr || !handler_->IsOpening() || handler_->GetFilter() == nullptr) return false;
        // bound_ covers a stream whose pin was announced but whose adapter never reached the
        // container: looking at the container alone would announce a second pin for it.
        if (bound_.count(id) != 0) return false;
        Container* container = this->GetContainer();
        return container == nullptr || container->GetStreams().count(id) == 0;
    }

    // Rate is in bits per second, as the LPCM handlers compute it. Null on a failed allocation,
    // which Bind treats as a reason to stop.
    static std::unique_ptr<SRStream> PESRecord(const SPL::StreamIdentifier& id, uint32_t rate) {
        return std::unique_ptr<SRStream>(new (std::nothrow) SRStreamPES(id, rate));
    }
    // For graphics, whose record carries only an identifier and a fixed rate of 1000.
    static std::unique_ptr<SRStream> VoidRecord(const SPL::StreamIdentifier& id) {
        return std::unique_ptr<SRStream>(new (std::nothrow) SRStreamVoid(id, 1000));
    }

private:
    // Extra holds the constructor arguments that only some pins have; here that is the audio
    // gate's kind, which BindAudio appends. Returns null when the allocation fails.
    template <class Pin, class... Extra>
    std::unique_ptr<Pin> MakePin(const WCHAR* word, const SPL::StreamIdentifier& id, int32_t skip, Extra... extra) {
        StreamBinding::FormatPinName(pinName_, word, id);
        DemuxerFilter* filter = handler_->GetFilter();
        HRESULT hr = S_OK;
        return std::unique_ptr<Pin>(new (std::nothrow) Pin(filter, filter->FilterLock(), &hr, pinName_, filter, id,
                                                           static_cast<uint32_t>(skip), extra...));
    }

    // The adapter needs a descriptor that it owns, as the callback only lends its own by
    // reference. The copy is made with the concrete type, before it is reduced to the base
    // pointer.
    template <class Descriptor>
    static std::unique_ptr<SPL::BaseStreamDetector> CopyOf(const Descriptor& d) {
        return std::unique_ptr<SPL::BaseStreamDetector>(new (std::nothrow) Descriptor(d));
    }

    // The video gates take their codec context from the stream's record.
    template <class Pin>
    static void LinkRecord(Pin* pin, SRStream* record) {
        // A pin class without SetStreamRecord compiles to an empty function, so Bind can call this
        // for every pin. The pin gets a bare pointer, and ownership of the record stays where it
        // was.
        if constexpr (requires { pin->SetStreamRecord(record); }) pin->SetStreamRecord(record);
    }

    // The common course after the media type: pin, types, adapter, then
    // the announcement and the container's AddStream.
    template <class Family, class Pin, class Descriptor, class... Extra>
    void Bind(const SPL::StreamIdentifier& id, const Descriptor& d, const CMediaType& type,
              std::unique_ptr<SRStream> record, const WCHAR* word, int32_t skip, bool pes, bool mpegAudio,
              Extra... extra) {
        // The steps that can fail run while pin, record and copy are still held by unique_ptr, so
        // any early return frees them and leaves bound_ unchanged. The identifier can then be
        // tried again on a later callback.
        auto copy = CopyOf(d);
        if (!record || !copy) return;
        std::unique_ptr<Pin> pin = MakePin<Pin>(word, id, skip, extra...);
        if (!pin) return;
        // Must come before Announce, after which the record is no longer in this function's hands.
        LinkRecord(pin.get(), record.get());
        if (FAILED(StreamBinding::AddMediaTypes(pin.get(), type, pes, mpegAudio))) return;
        // The adapter is given a bare pointer to the pin. If it cannot be made, the pin has not
        // been announced yet and is simply freed.
        ContainerES* adapter = NewAdapter<Family>(id, std::move(copy), pin.get(), skip);
        if (adapter == nullptr) return;
        bound_.insert(id);
        // The point of no return: pin and record now belong to the filter's side, and only the
        // adapter remains to be handed over.
        StreamBinding::Announce(handler_, pin.release(), record.release());
        Place(adapter);
    }

    // Wraps Bind for the gated audio kinds: it makes the PES record from the rate and appends
    // gateKind as the pin's last constructor argument. An AC-3 substream at 448000, for example,
    // reaches Bind with that rate in its record, a skip of 4 and kAC3 at the end.
    template <class Family, class Descriptor>
    void BindAudio(const SPL::StreamIdentifier& id, const Descriptor& d, const CMediaType& type, uint32_t rate,
                   const WCHAR* word, int32_t skip, uint32_t gateKind, bool pes, bool mpegAudio = false) {
        Bind<Family, DemuxerPinOutputAudio>(id, d, type, PESRecord(id, rate), word, skip, pes, mpegAudio, gateKind);
    }

    // Adapters are stream-graph nodes: allocated through their own operator
    // new, freed by Release.
    template <class Family>
    ContainerES* NewAdapter(const SPL::StreamIdentifier& id, std::unique_ptr<SPL::BaseStreamDetector> copy,
                            DemuxerPinOutput* pin, int32_t skip) {
        // The adapters' allocation throws, unlike the nothrow ones elsewhere in this class;
        // turning the exception into null lets the callers test it in the same way.
        try {
            return new Family(id, std::move(copy), handler_, pin, skip);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    void Place(ContainerES* adapter) {
        try {
            // The container has the adapter once this returns; only when it throws does the
            // adapter still have to be released here.
            this->GetContainer()->AddStream(adapter);
        } catch (const std::bad_alloc&) {
            // The cast names BaseRelation's Release as the one to call; a plain delete would
            // bypass the nodes' own way of being freed.
            static_cast<SPL::BaseRelation*>(adapter)->Release();
        }
    }

    // MPEG-4 and VC-1: the pin is announced before the adapter exists.
    template <class Pin, class Descriptor>
    void AttachPlainStream(const SPL::StreamIdentifier& id, const Descriptor& d, const CMediaType& type,
                           std::unique_ptr<SRStream> record, const WCHAR* word) {
        // Unlike Bind, this always takes the container's plain adapter, a skip of 0 and no audio
        // flags, and the PES type is added on its own later.
        auto copy = CopyOf(d);
        if (!record || !copy) return;
        std::unique_ptr<Pin> pin = MakePin<Pin>(word, id, 0);
        if (!pin) return;
        LinkRecord(pin.get(), record.get());
        // Still before the announcement: a refused media type frees pin and record, and the
        // identifier stays unbound.
        if (FAILED(pin->AddMediaType(type))) return;
        // The bare pointer is kept because the unique_ptr is given up here, while the PES type and
        // the adapter still need the pin.
        Pin* announced = pin.release();
        bound_.insert(id);
        StreamBinding::Announce(handler_, announced, record.release());
        // Added after the main type, which therefore stays first in the pin's list of types.
        if (pesVariant_) StreamBinding::AddPESType(announced, type);
        ContainerES* adapter = NewAdapter<Adapter>(id, std::move(copy), announced, 0);
        if (adapter != nullptr) Place(adapter);
    }

    // Not owned. It may be null, and MayBind then refuses every stream.
    DataDispatcher* const handler_;
    WCHAR pinName_[StreamBinding::kPinNameLength] = {};
    const bool pesVariant_;
    // Identifiers whose pins were announced by this detector; entries are never removed.
    std::set<SPL::StreamIdentifier> bound_;
};

// The MPEG-1 system stream's detector: pins only for MPEG video, MPEG
// audio, subpictures, Blu-ray graphics, DTS and DTS-HD.
template <class Container, class ContainerES, class Adapter>
class DSystemStreamDetector : public DCommonStreamDetector<Container, ContainerES, Adapter> {
public:
    using DCommonStreamDetector<Container, ContainerES, Adapter>::DCommonStreamDetector;

    // Empty bodies keep the base handlers from running, so these codecs get no pin, no record and
    // no entry in bound_. Codecs not listed here keep the handlers of DCommonStreamDetector.
    void OnDetectedAAC(const SPL_AAC::AACStreamDescriptor&) override {}
    void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor&) override {}
    void OnDetectedSubstreamAC3(const SPL_AC3::AC3StreamDescriptor&, const SPL::StreamIdentifier&) override {}
    void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor&) override {}
    void OnDetectedSubstreamLPCM(const SPL_LPCM::LPCMStreamDescriptor&, const SPL::StreamIdentifier&) override {}
    void OnDetectedH264(const SPL_H264::H264StreamDescriptor&) override {}
    void OnDetectedMPEG4Video(const SPL_MPEG4::MPEG4StreamDescriptor&) override {}
    void OnDetectedVC1(const SPL_VC1::VC1StreamDescriptor&) override {}
    void OnDetectedAVCHDLPCM(const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor&, const SPL::StreamIdentifier&) override {}
};

}  // namespace DMX
