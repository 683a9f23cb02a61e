/*
 * Coordinates streaming threads with a thread that blocks the pin, using one mutex, one condition
 * variable and a three-step state. Block moves the state from NotBlocked to Pending, and
 * CompleteBlockIfIdle moves it on to Blocked once users_ is zero; unblocking returns it to
 * NotBlocked and wakes the waiters. Active and Inactive maintain active_, which lets a waiting
 * StartUsingOutputPin give up. Format changes and disconnection are guarded by m_pLock instead.
 */
#include "platform/dshow/CDynamicOutputPin.h"

CDynamicOutputPin::CDynamicOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                                     LPCWSTR name)
    : CBaseOutputPin(objectName, filter, lock, result, name) {}

CDynamicOutputPin::~CDynamicOutputPin() = default;

HRESULT STDMETHODCALLTYPE CDynamicOutputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IPinFlowControl)) {
        return GetInterface(static_cast<IPinFlowControl*>(this), object);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
}

HRESULT STDMETHODCALLTYPE CDynamicOutputPin::Disconnect() {
    // Goes straight to DisconnectInternal under the lock, with no test of the filter's state.
    CAutoLock lock(m_pLock);
    return DisconnectInternal();
}

void CDynamicOutputPin::CompleteBlockIfIdle() {
    // The caller must hold blockMutex_. Block calls this for a pin that is already idle,
    // StopUsingOutputPin for the moment the last user leaves.
    if (blockState_ == BlockState::Pending && users_ == 0) {
        blockState_ = BlockState::Blocked;
#ifdef _WIN32
        if (blockEvent_ != nullptr) {
            SetEvent(blockEvent_);
        }
#endif
        // The event is signalled once per block and then forgotten; the handle is not closed here.
        blockEvent_ = nullptr;
        blockChanged_.notify_all();
    }
}

HRESULT STDMETHODCALLTYPE CDynamicOutputPin::Block(DWORD blockFlags, HANDLE event) {
    if ((blockFlags & ~static_cast<DWORD>(AM_PIN_FLOW_CONTROL_BLOCK)) != 0) {
        return E_INVALIDARG;
    }
#ifndef _WIN32
    if (event != nullptr) {
        return E_INVALIDARG;
    }
#endif
    std::unique_lock<std::mutex> lock(blockMutex_);
    if (blockFlags == 0) {
        if (blockState_ == BlockState::NotBlocked) {
            return S_FALSE;
        }
        // This also cancels a block that is still pending: the thread waiting in Block wakes and
        // returns VFW_E_STATE_CHANGED.
        blockState_ = BlockState::NotBlocked;
        blockEvent_ = nullptr;
        blockChanged_.notify_all();
        return S_OK;
    }
    if (blockState_ != BlockState::NotBlocked) {
        return VFW_E_PIN_ALREADY_BLOCKED;
    }
    if (users_ > 0 && user_ == std::this_thread::get_id() && event == nullptr) {
        // The streaming thread itself would wait for itself.
        return VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD;
    }
    blockState_ = BlockState::Pending;
    blockEvent_ = event;
    CompleteBlockIfIdle();
    // With an event the block may still be pending on return; StopUsingOutputPin then completes it
    // and signals.
    if (event != nullptr) {
        return S_OK;
    }
    // The wait releases blockMutex_, which StopUsingOutputPin needs in order to lower users_ and
    // end the wait.
    blockChanged_.wait(lock, [this] { return blockState_ != BlockState::Pending; });
    return blockState_ == BlockState::Blocked ? S_OK : VFW_E_STATE_CHANGED;
}

HRESULT CDynamicOutputPin::StartUsingOutputPin() {
    std::unique_lock<std::mutex> lock(blockMutex_);
    blockChanged_.wait(lock, [this] { return blockState_ == BlockState::NotBlocked || !active_; });
    // The state decides, not active_: an inactive pin that is not blocked can still be used. On
    // this failure no use is counted, so no StopUsingOutputPin is due.
    if (blockState_ != BlockState::NotBlocked) {
        return VFW_E_STATE_CHANGED;
    }
    ++users_;
    user_ = std::this_thread::get_id();
    return S_OK;
}

void CDynamicOutputPin::StopUsingOutputPin() {
    std::lock_guard<std::mutex> lock(blockMutex_);
    if (users_ > 0) {
        --users_;
    }
    CompleteBlockIfIdle();
}

bool CDynamicOutputPin::StreamingThreadUsingOutputPin() {
    std::lock_guard<std::mutex> lock(blockMutex_);
    return users_ > 0;
}

HRESULT CDynamicOutputPin::ChangeOutputFormat(const AM_MEDIA_TYPE* mt, REFERENCE_TIME segmentStart,
                                              REFERENCE_TIME segmentStop, double segmentRate) {
    if (mt == nullptr) {
        return E_POINTER;
    }
    // The flush discards data queued downstream in the old format before the type changes. A
    // failing step ends the sequence and leaves the type as it was.
    HRESULT hr = DeliverBeginFlush();
    if (FAILED(hr)) {
        return hr;
    }
    hr = DeliverEndFlush();
    if (FAILED(hr)) {
        return hr;
    }
    hr = DeliverNewSegment(segmentStart, segmentStop, segmentRate);
    if (FAILED(hr)) {
        return hr;
    }
    HRESULT copied = S_OK;
    const CMediaType type(*mt, &copied);
    if (FAILED(copied)) {
        return copied;
    }
    return ChangeMediaType(&type);
}

HRESULT CDynamicOutputPin::ChangeMediaType(const CMediaType* mt) {
    if (mt == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // S_FALSE is a success code that means refusal, so the test is against S_OK rather than with
    // FAILED.
    if (m_Connected->QueryAccept(mt) != S_OK) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return SetMediaType(mt);
}

HRESULT CDynamicOutputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    // An uncommitted allocator hands out no buffers, so a pin connected while the filter is not
    // stopped needs the commit at once. A failed commit becomes the result of the connection.
    if (SUCCEEDED(hr) && !IsStopped() && m_pAllocator != nullptr) {
        hr = m_pAllocator->Commit();
    }
    return hr;
}

HRESULT CDynamicOutputPin::Active() {
    {
        // The inner scope drops blockMutex_ before the base class is called, so it is not held
        // during that work.
        std::lock_guard<std::mutex> lock(blockMutex_);
        active_ = true;
    }
    return CBaseOutputPin::Active();
}

HRESULT CDynamicOutputPin::Inactive() {
    {
        std::lock_guard<std::mutex> lock(blockMutex_);
        active_ = false;
        blockChanged_.notify_all();
    }
    return CBaseOutputPin::Inactive();
}
