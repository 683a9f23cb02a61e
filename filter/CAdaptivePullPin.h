#pragma once
// A pull reader: a worker thread that reads an upstream IAsyncReader in
// order, one allocator buffer at a time, over a byte range, and hands each
// buffer to Receive. It follows a source that is still growing, can be
// moved to another range (Seek) and calls EndOfStream when a pass over the
// range is done.
//
// Times are reference times of one unit per 100 ns over byte positions:
// byte position x 10,000,000.
//
// Caller's contract:
//  1. Connect agrees the allocator with the reader; Active starts (or
//     resumes) the thread, PauseThread and StopThread halt it; Disconnect
//     stops it and lets go of the reader.
//  2. A pass reads [range start rounded down to the alignment, range stop or
//     the end]; its first buffer is marked as a discontinuity. While the
//     source grows a buffer is read only once the source has all of it; the
//     pass ends (EndOfStream) once it has stopped growing and is read.
//  3. A read failure ends the pass with EndOfStream after the bytes read.
//     Other failures (Length, GetBuffer, Receive) end the loop with
//     OnError. Failures caused by our own pause or stop, and Receive's
//     S_FALSE, end it quietly. Receive's kFlushing (the receiver is being
//     flushed by someone else) drops that buffer: the pass waits until the
//     flush is over and goes on with the next one, marked as a
//     discontinuity; our own pause or stop ends the wait quietly.
//  4. EndOfStream answering S_OK ends the loop; another answer starts a new
//     pass only when a Seek has cleared the end-reached flag meanwhile.
//  5. Locks: the caller's outer lock (OuterLock, the filter's) comes first;
//     Seek with restart holds it throughout and serialises the seeks; the
//     control operations serialise on m_AccessLock, which no flush runs
//     under; the range has a leaf lock of its own, held around nothing else.

#include <atomic>
#include <cstdint>

#include "platform/DShow.h"

namespace DMX {

class CAdaptivePullPin : public CAMThread {
public:
    CAdaptivePullPin();
    ~CAdaptivePullPin() override;
    CAdaptivePullPin(const CAdaptivePullPin&) = delete;
    CAdaptivePullPin& operator=(const CAdaptivePullPin&) = delete;

    // pin must offer IAsyncReader. VFW_E_ALREADY_CONNECTED while connected;
    // the allocator's or the length's failure is returned (disconnected).
    HRESULT Connect(IUnknown* pin, IMemAllocator* allocator, BOOL synchronous);
    HRESULT Disconnect();
    // Commits the allocator and starts the thread when there is none, then
    // runs the reader loop. E_UNEXPECTED when not connected.
    HRESULT Active();
    HRESULT PauseThread();
    // S_FALSE when there is no thread; decommits the allocator.
    HRESULT StopThread();
    // A new range. With restart a running reader is flushed (BeginFlush,
    // EndFlush), paused, moved and run again.
    HRESULT Seek(REFERENCE_TIME start, REFERENCE_TIME stop, bool restart);

    // Receive's answer while the receiver is flushing (a success code).
    static constexpr HRESULT kFlushing = 2;

    IAsyncReader* GetReader() const { return reader_; }
    IMemAllocator* GetAllocator() const { return allocator_; }
    bool IsEndReached() const { return endReached_.load(); }
    bool IsConnected() const { return reader_ != nullptr; }
    void GetRange(REFERENCE_TIME* start, REFERENCE_TIME* stop);

protected:
    enum Request : DWORD { kPause = 0, kRun = 1, kExit = 2 };
    enum State : uint32_t { kPaused = 0, kRunning = 1, kStopped = 2 };

    DWORD ThreadProc() override;
    // props null: the class's default request (3 buffers of 65536 bytes).
    virtual HRESULT DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props);

    virtual HRESULT Receive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual void OnError(HRESULT hr) = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT OnSeek() = 0;
    virtual bool KeepReading() = 0;
    // Whether the receiver's flush is still under way (after kFlushing).
    virtual bool Flushing() { return false; }
    // Taken before the reader's own locks by Seek with restart; null: none.
    virtual CCritSec* OuterLock() { return nullptr; }

    // How long a pass waits for a growing source before it looks again.
    static constexpr DWORD kGrowthWaitMs = 5;

    IAsyncReader* reader_ = nullptr;
    IMemAllocator* allocator_ = nullptr;

private:
    // The passes over the range; returns when the loop ends.
    void ReaderLoop();
    // One pass: true when another pass should follow.
    bool Pass();
    // Ends a pass: end-reached, EndOfStream; true when another pass follows.
    bool EndPass();
    // Whether a failure comes from our own pause or stop.
    bool Halting(HRESULT hr);
    // Waits out a flush someone else started: false when our own pause or
    // stop came meanwhile.
    bool SitOutFlush();
    void ReleasePendingRequests();
    void ReleaseAll();

    CCritSec fieldsLock_;
    REFERENCE_TIME rangeStart_ = 0;
    REFERENCE_TIME rangeStop_ = 0;
    uint32_t synchronous_ = 1;
    std::atomic<bool> endReached_{false};
    std::atomic<uint32_t> state_{kStopped};
};

}  // namespace DMX
