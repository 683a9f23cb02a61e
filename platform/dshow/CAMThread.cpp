/*
 * Runs a virtual ThreadProc on its own thread and passes it one request at a time. threadMutex_
 * guards the thread handle, channelMutex_ the request, reply and exit flags, and one condition
 * variable signals in both directions. CallWorker posts a request and sleeps until Reply, or the
 * end of Run, wakes it.
 */
#include "platform/dshow/CAMThread.h"

CAMThread::CAMThread(HRESULT* /*result*/) {}

// The derived part is already destroyed here, so a class whose ThreadProc uses its own members has
// to end the thread before this point.
CAMThread::~CAMThread() { Close(); }

HRESULT CAMThread::CoInitializeHelper() {
#ifdef _WIN32
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
#else
    return S_FALSE;
#endif
}

BOOL CAMThread::Create() {
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (thread_.joinable()) {
        return FALSE;
    }
    {
        // Cleared before the thread starts; an exited_ left over from an earlier run would make
        // CallWorker fail at once.
        std::lock_guard<std::mutex> channel(channelMutex_);
        exited_ = false;
        requestPending_ = false;
        replied_ = false;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

void CAMThread::Run() {
#ifdef _WIN32
    const HRESULT com = CoInitializeHelper();
#endif
    ThreadProc();
#ifdef _WIN32
    // S_FALSE also counts as success here, and COM wants each successful initialisation balanced.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
#endif
    std::lock_guard<std::mutex> lock(channelMutex_);
    exited_ = true;
    channelChanged_.notify_all();
}

DWORD CAMThread::CallWorker(DWORD request) {
    CAutoLock access(&m_AccessLock);
    if (!ThreadExists()) {
        return static_cast<DWORD>(E_FAIL);
    }
    std::unique_lock<std::mutex> lock(channelMutex_);
    if (exited_) {
        return static_cast<DWORD>(E_FAIL);
    }
    request_ = request;
    requestPending_ = true;
    replied_ = false;
    channelChanged_.notify_all();
    channelChanged_.wait(lock, [this] { return replied_ || exited_; });
    if (!replied_) {
        requestPending_ = false;
        return static_cast<DWORD>(E_FAIL);
    }
    replied_ = false;
    return result_;
}

void CAMThread::Close() {
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) {
            return;
        }
        // Moved out so that the join runs without threadMutex_, which a worker calling
        // ThreadExists needs; thread_ is then empty and Create can start a new one.
        ending = std::move(thread_);
    }
    ending.join();
}

BOOL CAMThread::ThreadExists() const {
    std::lock_guard<std::mutex> lock(threadMutex_);
    return thread_.joinable() ? TRUE : FALSE;
}

DWORD CAMThread::GetRequest() {
    std::unique_lock<std::mutex> lock(channelMutex_);
    // Reading does not consume the request: until Reply, another GetRequest returns the same one
    // at once.
    channelChanged_.wait(lock, [this] { return requestPending_; });
    return request_;
}

BOOL CAMThread::CheckRequest(DWORD* request) {
    std::lock_guard<std::mutex> lock(channelMutex_);
    if (!requestPending_) {
        return FALSE;
    }
    if (request != nullptr) {
        *request = request_;
    }
    return TRUE;
}

void CAMThread::Reply(DWORD result) {
    std::lock_guard<std::mutex> lock(channelMutex_);
    result_ = result;
    requestPending_ = false;
    replied_ = true;
    channelChanged_.notify_all();
}
