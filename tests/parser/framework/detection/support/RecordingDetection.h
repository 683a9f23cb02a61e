/*
 * Turns detection callbacks into a list that a test can compare with what it expects. The
 * overrides drop the descriptor they are handed and pass a fixed label, plus the stream identifier
 * where the callback has one, to a single private append. A test drives the parser with this
 * object as its detection set, then reads the entries back in call order, whole or as bare labels.
 * Nothing clears the list, so it grows for as long as the object lives.
 */
#pragma once
// A detection set that records every callback it gets, in order.

#include "parser/framework/DetectStreams.h"

#include <string>
#include <vector>

namespace DetectionTest {

struct Callback {
    // The callback's name without its OnDetected prefix, such as "AC3" for OnDetectedAC3.
    std::string name;
    SPL::StreamIdentifier identifier;  // the substream's or the stream's, when the callback gets one
};

// Records the callbacks of any class that has DetectStreams's callbacks
// (DetectStreams itself, or a placeholder built on it).
template <typename Base>
class Recording : public Base {
public:
    using Base::Base;

    // None of these overrides calls the Base version, so whatever Base does in a callback does not
    // run here.
    void OnDetectedMPEGVideo(const SPL_VES::VESStreamDetector&) override { Add("MPEGVideo"); }
    void OnDetectedMPEGAudio(const SPL_AES::AESStreamDescriptor&) override { Add("MPEGAudio"); }
    void OnDetectedAAC(const SPL_AAC::AACStreamDescriptor&) override { Add("AAC"); }
    void OnDetectedAES3(const SPL_AES3::AES3StreamDescriptor&) override { Add("AES3"); }
    void OnDetectedSubstreamAC3(const SPL_AC3::AC3StreamDescriptor&, const SPL::StreamIdentifier& id) override {
        Add("SubstreamAC3", id);
    }
    void OnDetectedAC3(const SPL_AC3::AC3StreamDescriptor&) override { Add("AC3"); }
    void OnDetectedSubstreamLPCM(const SPL_LPCM::LPCMStreamDescriptor&, const SPL::StreamIdentifier& id) override {
        Add("SubstreamLPCM", id);
    }
    void OnDetectedH264(const SPL_H264::H264StreamDescriptor&) override { Add("H264"); }
    void OnDetectedMPEG4Video(const SPL_MPEG4::MPEG4StreamDescriptor&) override { Add("MPEG4Video"); }
    void OnDetectedVC1(const SPL_VC1::VC1StreamDescriptor&) override { Add("VC1"); }
    void OnDetectedSubpicture(const SPL_SUBP::SUBPStreamDescriptor&, const SPL::StreamIdentifier& id) override {
        Add("Subpicture", id);
    }
    void OnDetectedKind16() override { Add("Kind16"); }
    void OnDetectedHDMVGraphics(const SPL_HDMV::HDMV_GSStreamDescriptor&, const SPL::StreamIdentifier& id) override {
        Add("HDMVGraphics", id);
    }
    void OnDetectedAVCHDLPCM(const SPL_AVCHDLPCM::AVCHDLPCMStreamDescriptor&,
                             const SPL::StreamIdentifier& id) override {
        Add("AVCHDLPCM", id);
    }
    void OnDetectedSubstreamDTS(const SPL_DTS::DTSStreamDescriptor&, const SPL::StreamIdentifier& id) override {
        Add("SubstreamDTS", id);
    }
    void OnDetectedDTS(const SPL_DTS::DTSStreamDescriptor&) override { Add("DTS"); }
    void OnDetectedDTSHD(const SPL_DTS::DTSHDStreamDescriptor&) override { Add("DTSHD"); }
    void OnDetectedPlainPES() override { Add("PlainPES"); }

    // Refers to the live list: later callbacks appear in it and may move its elements, so keep no
    // pointer to an element across further detection.
    const std::vector<Callback>& Callbacks() const { return callbacks_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Callback& callback : callbacks_) {
            names.push_back(callback.name);
        }
        return names;
    }

private:
    // Callbacks without an identifier store one built from empty braces, so an entry alone does
    // not tell whether an identifier was given.
    void Add(const char* name, const SPL::StreamIdentifier& id = {}) { callbacks_.push_back({name, id}); }

    std::vector<Callback> callbacks_;
};

using RecordingDetectStreams = Recording<SPL::DetectStreams>;

}  // namespace DetectionTest
