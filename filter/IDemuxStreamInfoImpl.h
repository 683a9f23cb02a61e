/*
 * Answers a pin's stream queries from an identifier and a header skip that are copied in at
 * construction and stay constant, so a getter returns the same value for the object's whole life
 * and needs no lock. The interface getters pass their value through one static helper that holds
 * the null check. Two const accessors give C++ callers the same data without an HRESULT; the
 * reference one of them returns is valid only as long as this object.
 */
#pragma once
// IDemuxStreamInfo over a copy of a stream's identifier and header skip.
// Its IUnknown methods belong to the object that derives it (the pin).

#include "filter/IDemuxStreamInfo.h"
#include "parser/framework/StreamIdentifier.h"

namespace DMX {

class IDemuxStreamInfoImpl : public IDemuxStreamInfo {
public:
    IDemuxStreamInfoImpl(const SPL::StreamIdentifier& identifier, uint32_t headerSkip)
        : identifier_(identifier), headerSkip_(headerSkip) {}
    virtual ~IDemuxStreamInfoImpl() = default;

    HRESULT STDMETHODCALLTYPE GetProgram(uint32_t* program) override { return Write(program, identifier_.program); }
    HRESULT STDMETHODCALLTYPE GetStreamId(uint32_t* streamId) override {
        return Write(streamId, identifier_.streamId);
    }
    HRESULT STDMETHODCALLTYPE GetSubStreamId(uint32_t* substreamId) override {
        return Write(substreamId, identifier_.substreamId);
    }
    HRESULT STDMETHODCALLTYPE GetPID(uint32_t* pid) override { return Write(pid, identifier_.pid); }
    HRESULT STDMETHODCALLTYPE GetHeaderSkip(uint32_t* headerSkip) override { return Write(headerSkip, headerSkip_); }

    const SPL::StreamIdentifier& GetStreamIdentifier() const { return identifier_; }
    uint32_t GetHeaderSkipCount() const { return headerSkip_; }

private:
    // On a null pointer nothing is written and E_POINTER comes back; otherwise the value is stored
    // first and S_OK returned.
    static HRESULT Write(uint32_t* out, uint32_t value) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = value;
        return S_OK;
    }

    const SPL::StreamIdentifier identifier_;
    const uint32_t headerSkip_;
};

}  // namespace DMX
