#pragma once
// A worker thread with a request/reply channel, as filters use for their
// streaming threads: a controlling thread sends a request with CallWorker
// and blocks until the worker answers it with Reply; the worker takes
// requests with GetRequest, or peeks with CheckRequest between units of
// work (a peeked request stays pending until it is replied to).

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Platform.h"
#include "platform/dshow/CCritSec.h"

class CAMThread {
public:
    explicit CAMThread(HRESULT* result = nullptr);
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Serialises CallWorker; derived classes take it in their own public
    // operations that talk to the worker.
    CCritSec m_AccessLock;
    // Free for the worker to hold while it works.
    CCritSec m_WorkerLock;

    // Starts the thread; FALSE when one exists already or cannot start.
    BOOL Create();
    // Sends a request and waits for its reply. Without a thread, or when
    // the thread ends before replying, the answer is E_FAIL.
    DWORD CallWorker(DWORD request);
    // Waits for the thread to end and forgets it. Called from the worker
    // itself it returns at once (a thread cannot wait for itself).
    void Close();
    // TRUE from Create until Close, even after ThreadProc has returned.
    BOOL ThreadExists() const;

    // Worker side.
    DWORD GetRequest();
    BOOL CheckRequest(DWORD* request);
    void Reply(DWORD result);

    // Initialises COM for the calling thread (multithreaded); the worker
    // does this itself before ThreadProc.
    static HRESULT CoInitializeHelper();

protected:
    virtual DWORD ThreadProc() = 0;

private:
    void Run();

    mutable std::mutex threadMutex_;
    std::thread thread_;

    std::mutex channelMutex_;
    std::condition_variable channelChanged_;
    bool requestPending_ = false;
    bool replied_ = false;
    bool exited_ = false;
    DWORD request_ = 0;
    DWORD result_ = 0;
};
