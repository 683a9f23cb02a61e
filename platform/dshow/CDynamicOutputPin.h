#pragma once
// An output pin whose flow can be blocked while the graph changes
// (IPinFlowControl), whose format can change during streaming, and which
// can be disconnected while the filter runs.
//
// A streaming thread brackets its use of the pin with StartUsingOutputPin
// and StopUsingOutputPin; Block waits (or, with an event on Windows,
// signals) until no thread uses the pin, and StartUsingOutputPin waits
// while the pin is blocked.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/dshow/CBaseOutputPin.h"

class CDynamicOutputPin : public CBaseOutputPin, public IPinFlowControl {
public:
    CDynamicOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name);
    ~CDynamicOutputPin() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IPin: allowed while the filter runs.
    HRESULT STDMETHODCALLTYPE Disconnect() override;

    // IPinFlowControl: AM_PIN_FLOW_CONTROL_BLOCK blocks, 0 unblocks. With an
    // event the call returns at once and the event is set when the block
    // takes effect (Windows only; on Linux an event is E_INVALIDARG).
    HRESULT STDMETHODCALLTYPE Block(DWORD blockFlags, HANDLE event) override;

    // Waits while the pin is blocked; VFW_E_STATE_CHANGED when the pin
    // became inactive meanwhile.
    HRESULT StartUsingOutputPin();
    void StopUsingOutputPin();
    bool StreamingThreadUsingOutputPin();

    // Flush, new segment, then ChangeMediaType.
    HRESULT ChangeOutputFormat(const AM_MEDIA_TYPE* mt, REFERENCE_TIME segmentStart, REFERENCE_TIME segmentStop,
                               double segmentRate);
    // Takes the new type when the peer accepts it (QueryAccept); a type the
    // peer refuses is VFW_E_TYPE_NOT_ACCEPTED (no reconnection is tried).
    HRESULT ChangeMediaType(const CMediaType* mt);

    HRESULT CompleteConnect(IPin* receivePin) override;  // commits when not stopped
    HRESULT Active() override;
    HRESULT Inactive() override;  // releases a blocked streaming thread

private:
    enum class BlockState { NotBlocked, Pending, Blocked };

    // Moves a pending block to blocked once no thread uses the pin.
    void CompleteBlockIfIdle();

    std::mutex blockMutex_;
    std::condition_variable blockChanged_;
    BlockState blockState_ = BlockState::NotBlocked;
    int users_ = 0;
    std::thread::id user_;  // the last thread that started using the pin
    bool active_ = false;
    HANDLE blockEvent_ = nullptr;
};
