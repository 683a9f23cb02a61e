#pragma once
// A minimal filter graph for tests: it holds filters, connects pins
// directly (the output pin's Connect, no intermediate filters), changes
// the state of every filter downstream first, seeks through the
// renderers' IMediaSeeking, and collects events, turning the renderers'
// EC_COMPLETE into one EC_COMPLETE of the graph once all of them ended.
//
// Filters join the graph with the graph's system clock as their clock.
// The graph does not hold its own locks while it calls into filters, and
// events may arrive on any thread.

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "platform/com/CUnknown.h"
#include "platform/dshow/CCritSec.h"
#include "platform/dshow/Sdk.h"

namespace Host {

class SystemClock;

class FilterGraph : public CUnknown, public IFilterGraph, public IMediaEventSink {
public:
    FilterGraph();
    // Stops, disconnects and removes every filter.
    ~FilterGraph() override;

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IFilterGraph. A name already in use gets a number appended
    // (VFW_S_DUPLICATE_NAME); pins connect only while the graph is stopped.
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override;
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** filters) override;
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override;
    HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) override;
    HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override;
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override;

    // IMediaEventSink
    HRESULT STDMETHODCALLTYPE Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) override;

    // Control, as a graph manager offers it. Run from stopped pauses
    // first; the stream starts a little after the call.
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    FILTER_STATE State();

    // Seeking through the first renderer that offers IMediaSeeking; while
    // running the graph pauses, seeks and runs again. A seek starts the
    // wait for completion over.
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);
    HRESULT SetTimeFormat(const GUID* format);
    HRESULT GetDuration(LONGLONG* duration);

    // Waits for the graph's EC_COMPLETE or an abort (EC_ERRORABORT,
    // EC_USERABORT), whichever came first: S_OK with its code, E_ABORT on
    // time-out.
    HRESULT WaitForCompletion(DWORD milliseconds, LONG* eventCode);

    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    // Every event the filters sent, in order (EC_COMPLETE as the renderers
    // sent it), and the graph's own EC_COMPLETE.
    std::vector<Event> Events();
    int GraphCompletions();

    IReferenceClock* Clock() const;

private:
    struct Member {
        IBaseFilter* filter;
        Platform::WString name;
    };

    // Filters, downstream first; each referenced for the caller.
    std::vector<IBaseFilter*> FiltersDownstreamFirst();
    std::vector<IBaseFilter*> Renderers();
    static void ReleaseAll(std::vector<IBaseFilter*>& filters);
    HRESULT ChangeState(FILTER_STATE target);
    HRESULT RunFilters();
    void ResetCompletion();
    IMediaSeeking* RendererSeeking();

    // Members and state, held by the control calls. Notify takes only the
    // event lock, so filters may send events while the graph waits on them.
    CCritSec graphLock_;
    std::vector<Member> members_;
    FILTER_STATE state_ = State_Stopped;
    SystemClock* clock_;

    std::mutex eventMutex_;
    std::condition_variable eventArrived_;
    std::vector<Event> events_;
    std::set<LONG_PTR> completed_;  // renderers that sent EC_COMPLETE since the last start
    size_t expectedCompletions_ = 0;
    bool complete_ = false;         // the graph's EC_COMPLETE was sent since the last start
    LONG endCode_ = 0;              // what ended the stream first since the last start: EC_COMPLETE or an abort
    int graphCompletions_ = 0;
};

}  // namespace Host
