/*
 * Keeps a set of filters, each held by one reference and driven by one shared clock, and takes
 * them through connecting, pausing, running, seeking and stopping as a unit. Connections are
 * walked pin by pin to put the filters in downstream-first order and to find the renderers whose
 * end-of-stream reports decide when playback is over. Membership and state are guarded by
 * graphLock_, while events and completion have eventMutex_, so filters can report from their own
 * threads during a state change. Completion counting is reset when the graph leaves the stopped
 * state and after a seek, so each playback waits for its own renderers.
 */
#include "platform/host/FilterGraph.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <new>

#include "platform/WideString.h"
#include "platform/dshow/CMediaType.h"
#include "platform/dshow/MulDiv.h"
#include "platform/host/SystemClock.h"

namespace Host {

namespace {

// A snapshot of the graph's filters.
class FilterEnumerator : public CUnknown, public IEnumFilters {
public:
    explicit FilterEnumerator(std::vector<IBaseFilter*> filters, size_t position = 0)
        : CUnknown("Filter enumerator", nullptr), filters_(std::move(filters)), position_(position) {
        // Each enumerator holds its own reference on every filter in its list, so a filter removed
        // from the graph stays valid until the enumerator is gone.
        for (IBaseFilter* filter : filters_) filter->AddRef();
    }
    ~FilterEnumerator() override {
        for (IBaseFilter* filter : filters_) filter->Release();
    }
    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualGUID(riid, IID_IEnumFilters)) return GetInterface(static_cast<IEnumFilters*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
        if (filters == nullptr) return E_POINTER;
        // COM lets fetched be null only when one item is asked for, since S_OK or S_FALSE then
        // tells the whole story.
        if (count > 1 && fetched == nullptr) return E_INVALIDARG;
        ULONG got = 0;
        while (got < count && position_ < filters_.size()) {
            filters[got] = filters_[position_++];
            filters[got]->AddRef();
            ++got;
        }
        if (fetched != nullptr) *fetched = got;
        // S_FALSE marks a short batch: with three filters and position 2, Next(2) hands out one
        // filter and returns S_FALSE. The caller releases what it was given.
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        position_ += count;
        // Landing exactly on the end still counts as a full skip. With three filters and position
        // 1, Skip(2) gives 3 and S_OK, while Skip(3) gives 4, is pulled back to 3 and returns
        // S_FALSE.
        if (position_ > filters_.size()) {
            position_ = filters_.size();
            return S_FALSE;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** copy) override {
        if (copy == nullptr) return E_POINTER;
        auto* clone = new (std::nothrow) FilterEnumerator(filters_, position_);
        if (clone == nullptr) return E_OUTOFMEMORY;
        // A new object starts without a reference; the one GetInterface adds belongs to the
        // caller. The clone continues from the same position but moves independently afterwards.
        return GetInterface(static_cast<IEnumFilters*>(clone), reinterpret_cast<void**>(copy));
    }

private:
    std::vector<IBaseFilter*> filters_;
    size_t position_;
};

// Calls visit for every pin of filter (each referenced during the call).
void ForEachPin(IBaseFilter* filter, const std::function<void(IPin*)>& visit) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || pins == nullptr) {
        return;
    }
    IPin* pin = nullptr;
    ULONG fetched = 0;
    // The pin's reference is dropped right after visit returns, so a visitor that wants to keep
    // the pin must add its own.
    while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
        visit(pin);
        pin->Release();
    }
    pins->Release();
}

PIN_DIRECTION DirectionOf(IPin* pin) {
    // A pin that fails to answer is taken for an input.
    PIN_DIRECTION direction = PINDIR_INPUT;
    pin->QueryDirection(&direction);
    return direction;
}

// The filter a connected pin leads to, referenced; null when unconnected.
IBaseFilter* PeerFilter(IPin* pin) {
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) {
        return nullptr;
    }
    PIN_INFO info{};
    const HRESULT hr = peer->QueryPinInfo(&info);
    peer->Release();
    // QueryPinInfo returns pFilter already referenced, and that reference passes to the caller,
    // who must release it.
    return SUCCEEDED(hr) ? info.pFilter : nullptr;
}

}  // namespace

FilterGraph::FilterGraph() : CUnknown("Host filter graph", nullptr), clock_(new SystemClock) {
    // The graph's own reference on the clock, given back as the last step of the destructor.
    clock_->NonDelegatingAddRef();
}

FilterGraph::~FilterGraph() {
    // Filters are stopped before their pins are touched, because an active filter can refuse to
    // disconnect.
    Stop();
    CAutoLock lock(&graphLock_);
    // All connections are broken in a first pass, before the second pass releases any filter, so
    // no pin is left pointing at a filter that may already be destroyed. Both ends are
    // disconnected because Disconnect acts on one pin alone.
    for (Member& member : members_) {
        ForEachPin(member.filter, [](IPin* pin) {
            IPin* peer = nullptr;
            if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != nullptr) {
                peer->Disconnect();
                peer->Release();
            }
            pin->Disconnect();
        });
    }
    for (Member& member : members_) {
        member.filter->SetSyncSource(nullptr);
        // By the COM rules for graphs a filter keeps the graph pointer without a reference, so it
        // has to be cleared here: a filter held elsewhere may outlive the graph.
        member.filter->JoinFilterGraph(nullptr, nullptr);
        member.filter->Release();
    }
    members_.clear();
    clock_->NonDelegatingRelease();
}

HRESULT STDMETHODCALLTYPE FilterGraph::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IFilterGraph)) {
        return GetInterface(static_cast<IFilterGraph*>(this), object);
    }
    if (IsEqualGUID(riid, IID_IMediaEventSink)) {
        // Filters look up this interface on the graph they joined in order to send events to
        // Notify.
        return GetInterface(static_cast<IMediaEventSink*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

IReferenceClock* FilterGraph::Clock() const { return clock_; }

HRESULT STDMETHODCALLTYPE FilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    if (filter == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&graphLock_);
    Platform::WString unique = name != nullptr ? Platform::WString(name) : Platform::WString(WSTR("Filter"));
    HRESULT result = S_OK;
    // The first pass tries the plain name, later ones append a number. With "Filter" and "Filter
    // 1" present, adding another "Filter" fails on both and settles on "Filter 2". Ending up with
    // a changed name is still a success, reported as VFW_S_DUPLICATE_NAME.
    for (int suffix = 1;; ++suffix) {
        bool taken = false;
        for (const Member& member : members_) {
            if (member.filter == filter) {
                return VFW_E_DUPLICATE_NAME;  // already a member
            }
            taken = taken || Platform::WStrCmp(member.name.c_str(), unique.c_str()) == 0;
        }
        if (!taken) {
            break;
        }
        unique = (name != nullptr ? Platform::WString(name) : Platform::WString(WSTR("Filter"))) + WSTR(" ") +
                 Platform::WStrFromInt64(suffix);
        result = VFW_S_DUPLICATE_NAME;
    }
    // Joining comes before the reference and the list entry, so a filter that refuses leaves
    // nothing to undo.
    HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(hr)) {
        return hr;
    }
    filter->AddRef();
    members_.push_back({filter, unique});
    filter->SetSyncSource(clock_);
    return result;
}

HRESULT STDMETHODCALLTYPE FilterGraph::RemoveFilter(IBaseFilter* filter) {
    CAutoLock lock(&graphLock_);
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (it->filter != filter) {
            continue;
        }
        filter->Stop();
        ForEachPin(filter, [](IPin* pin) {
            IPin* peer = nullptr;
            if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != nullptr) {
                peer->Disconnect();
                peer->Release();
            }
            pin->Disconnect();
        });
        filter->SetSyncSource(nullptr);
        filter->JoinFilterGraph(nullptr, nullptr);
        // The graph's reference is released only after the entry is erased, so the list at no
        // point holds a filter that may be gone. The iterator is invalid from here on, hence the
        // immediate return.
        members_.erase(it);
        filter->Release();
        return S_OK;
    }
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE FilterGraph::EnumFilters(IEnumFilters** filters) {
    if (filters == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&graphLock_);
    std::vector<IBaseFilter*> snapshot;
    // The pointers are copied and then referenced by the enumerator's constructor, all under
    // graphLock_, so none can be removed in between. Later additions and removals do not show in
    // an existing enumerator.
    for (const Member& member : members_) snapshot.push_back(member.filter);
    auto* enumerator = new (std::nothrow) FilterEnumerator(std::move(snapshot));
    if (enumerator == nullptr) {
        return E_OUTOFMEMORY;
    }
    return GetInterface(static_cast<IEnumFilters*>(enumerator), reinterpret_cast<void**>(filters));
}

HRESULT STDMETHODCALLTYPE FilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
    if (name == nullptr || filter == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&graphLock_);
    for (const Member& member : members_) {
        if (Platform::WStrCmp(member.name.c_str(), name) == 0) {
            *filter = member.filter;
            // The caller owns this reference.
            member.filter->AddRef();
            return S_OK;
        }
    }
    *filter = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE FilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) {
    if (out == nullptr || in == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&graphLock_);
    // Connections are made only while stopped, and the pins must be passed in output, input order.
    // The output pin then runs the negotiation; a null mt leaves the choice of type to the pins.
    if (state_ != State_Stopped) {
        return VFW_E_NOT_STOPPED;
    }
    if (DirectionOf(out) != PINDIR_OUTPUT || DirectionOf(in) != PINDIR_INPUT) {
        return VFW_E_INVALID_DIRECTION;
    }
    return out->Connect(in, mt);
}

HRESULT STDMETHODCALLTYPE FilterGraph::Reconnect(IPin* pin) {
    if (pin == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&graphLock_);
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)) || peer == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // Either end may be passed in; the roles are sorted out here because Connect has to be called
    // on the output pin.
    IPin* out = DirectionOf(pin) == PINDIR_OUTPUT ? pin : peer;
    IPin* in = out == pin ? peer : pin;
    AM_MEDIA_TYPE type{};
    // The type must be copied before disconnecting, since a pin has no connection type afterwards.
    // If it cannot be read, the connection stays as it was; if the new Connect fails, both pins
    // stay disconnected.
    HRESULT hr = out->ConnectionMediaType(&type);
    if (SUCCEEDED(hr)) {
        out->Disconnect();
        in->Disconnect();
        hr = out->Connect(in, &type);
        FreeMediaType(type);
    }
    peer->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE FilterGraph::Disconnect(IPin* pin) {
    if (pin == nullptr) {
        return E_POINTER;
    }
    // This breaks one end only. The caller must do the same for the other pin.
    return pin->Disconnect();
}

HRESULT STDMETHODCALLTYPE FilterGraph::SetDefaultSyncSource() {
    CAutoLock lock(&graphLock_);
    for (const Member& member : members_) {
        member.filter->SetSyncSource(clock_);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterGraph::Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) {
    // graphLock_ is deliberately not taken: a thread stopping the graph holds it while it may be
    // waiting for the very streaming thread that is calling here, and the two would deadlock.
    std::lock_guard<std::mutex> lock(eventMutex_);
    events_.push_back({eventCode, param1, param2});
    if (eventCode == EC_COMPLETE) {
        // param2 identifies the renderer that finished, so a repeated report from the same one
        // counts once. With two renderers, the first report gives a size of 1 and the second, from
        // the other renderer, gives 2 and completes the graph.
        completed_.insert(param2);
        // With no renderers expected the graph does not complete, and complete_ limits it to one
        // completion per reset.
        if (!complete_ && expectedCompletions_ > 0 && completed_.size() >= expectedCompletions_) {
            complete_ = true;
            ++graphCompletions_;
            // The graph's own completion is added after the renderer's event and differs from it
            // by a param2 of 0.
            events_.push_back({EC_COMPLETE, S_OK, 0});
            // The first ending wins: an abort that came earlier remains the end code even if all
            // renderers finish later.
            if (endCode_ == 0) {
                endCode_ = EC_COMPLETE;
            }
        }
    } else if ((eventCode == EC_ERRORABORT || eventCode == EC_USERABORT) && endCode_ == 0) {
        endCode_ = eventCode;
    }
    eventArrived_.notify_all();
    return S_OK;
}

void FilterGraph::ReleaseAll(std::vector<IBaseFilter*>& filters) {
    for (IBaseFilter* filter : filters) filter->Release();
    filters.clear();
}

// Downstream filters go first so that renderers are ready before anything is delivered to them,
// and so that on stopping they let go of upstream threads blocked in a delivery. Call with
// graphLock_ held; every returned filter carries a reference for ReleaseAll to drop.
std::vector<IBaseFilter*> FilterGraph::FiltersDownstreamFirst() {
    // Depth: the longest chain of connections below a filter (0 for a
    // renderer); lower depths change state first.
    std::map<IBaseFilter*, int> depth;
    std::function<int(IBaseFilter*, int)> depthOf = [&](IBaseFilter* filter, int guard) -> int {
        auto known = depth.find(filter);
        if (known != depth.end()) return known->second;
        int deepest = 0;
        // The guard ends the recursion if connections form a loop. A chain through all members
        // uses guards 0 to size - 1, so it is still measured in full.
        if (guard < static_cast<int>(members_.size())) {
            ForEachPin(filter, [&](IPin* pin) {
                if (DirectionOf(pin) != PINDIR_OUTPUT) return;
                IBaseFilter* below = PeerFilter(pin);
                if (below != nullptr) {
                    // For source, parser, renderer the depths are 2, 1 and 0. Where a filter has
                    // several branches, the longest decides, so it changes state after everything
                    // below it.
                    const int d = depthOf(below, guard + 1) + 1;
                    if (d > deepest) deepest = d;
                    below->Release();
                }
            });
        }
        depth[filter] = deepest;
        return deepest;
    };
    std::vector<std::pair<int, IBaseFilter*>> ordered;
    for (size_t i = 0; i < members_.size(); ++i) {
        ordered.emplace_back(depthOf(members_[i].filter, 0), members_[i].filter);
    }
    // A stable sort keeps filters of equal depth in the order they were added.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<IBaseFilter*> filters;
    for (auto& entry : ordered) {
        entry.second->AddRef();
        filters.push_back(entry.second);
    }
    return filters;
}

std::vector<IBaseFilter*> FilterGraph::Renderers() {
    std::vector<IBaseFilter*> renderers;
    for (const Member& member : members_) {
        int outputs = 0, connectedInputs = 0;
        ForEachPin(member.filter, [&](IPin* pin) {
            if (DirectionOf(pin) == PINDIR_OUTPUT) {
                ++outputs;
            } else {
                IPin* peer = nullptr;
                if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != nullptr) {
                    ++connectedInputs;
                    peer->Release();
                }
            }
        });
        // A renderer without a connected input gets no stream and would not report its end, so
        // counting it would keep the graph from completing.
        if (outputs == 0 && connectedInputs > 0) {
            member.filter->AddRef();
            renderers.push_back(member.filter);
        }
    }
    return renderers;
}

void FilterGraph::ResetCompletion() {
    // The pins are queried before eventMutex_ is taken, because a filter may call Notify, which
    // needs that mutex. The event list and the count of graph completions are kept across resets.
    std::vector<IBaseFilter*> renderers = Renderers();
    std::lock_guard<std::mutex> lock(eventMutex_);
    completed_.clear();
    expectedCompletions_ = renderers.size();
    complete_ = false;
    endCode_ = 0;
    ReleaseAll(renderers);
}

HRESULT FilterGraph::ChangeState(FILTER_STATE target) {
    std::vector<IBaseFilter*> filters = FiltersDownstreamFirst();
    HRESULT result = S_OK;
    for (IBaseFilter* filter : filters) {
        // Any target other than State_Stopped means Pause. A failure does not end the loop: the
        // remaining filters still get the change, and the first failure is what is returned.
        // Recording state_ is left to the caller.
        const HRESULT hr = target == State_Stopped ? filter->Stop() : filter->Pause();
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
    }
    ReleaseAll(filters);
    return result;
}

HRESULT FilterGraph::RunFilters() {
    REFERENCE_TIME now = 0;
    clock_->GetTime(&now);
    // In 100 ns units this is 10 * 10,000,000 / 1000 = 100,000, or 10 ms ahead. All filters
    // receive the same start, so they agree on where stream time zero lies.
    const REFERENCE_TIME start = now + 10 * UNITS / MILLISECONDS;  // a moment to get every filter going
    std::vector<IBaseFilter*> filters = FiltersDownstreamFirst();
    HRESULT result = S_OK;
    for (IBaseFilter* filter : filters) {
        const HRESULT hr = filter->Run(start);
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
    }
    ReleaseAll(filters);
    return result;
}

HRESULT FilterGraph::Run() {
    CAutoLock lock(&graphLock_);
    if (state_ == State_Running) {
        return S_OK;
    }
    if (state_ == State_Stopped) {
        // The renderers are counted before any filter is paused, as pausing starts the data flow.
        // When running on from a pause this is skipped, so reports already received still count.
        ResetCompletion();
        const HRESULT hr = ChangeState(State_Paused);
        if (FAILED(hr)) {
            // Some filters may have paused before the failure, so all are stopped again and state_
            // stays State_Stopped.
            ChangeState(State_Stopped);
            return hr;
        }
    }
    const HRESULT hr = RunFilters();
    state_ = FAILED(hr) ? state_ : State_Running;
    return hr;
}

HRESULT FilterGraph::Pause() {
    CAutoLock lock(&graphLock_);
    // Pausing in the middle of playback keeps the completions collected so far; only a start from
    // stopped clears them.
    if (state_ == State_Stopped) {
        ResetCompletion();
    }
    const HRESULT hr = ChangeState(State_Paused);
    if (SUCCEEDED(hr)) {
        state_ = State_Paused;
    }
    return hr;
}

HRESULT FilterGraph::Stop() {
    CAutoLock lock(&graphLock_);
    const HRESULT hr = ChangeState(State_Stopped);
    // The graph counts as stopped even if a filter reported a failure, which is then returned.
    state_ = State_Stopped;
    return hr;
}

FILTER_STATE FilterGraph::State() {
    CAutoLock lock(&graphLock_);
    return state_;
}

// Picks the first renderer, in the order added, that offers IMediaSeeking; renderers pass such
// calls upstream. The caller must release the result, which is null when none offers it.
IMediaSeeking* FilterGraph::RendererSeeking() {
    std::vector<IBaseFilter*> renderers = Renderers();
    IMediaSeeking* seeking = nullptr;
    for (IBaseFilter* renderer : renderers) {
        if (SUCCEEDED(renderer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
            break;
        }
        seeking = nullptr;
    }
    ReleaseAll(renderers);
    return seeking;
}

HRESULT FilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    CAutoLock lock(&graphLock_);
    IMediaSeeking* seeking = RendererSeeking();
    if (seeking == nullptr) {
        return E_NOTIMPL;
    }
    const bool running = state_ == State_Running;
    // A running graph is paused for the seek while state_ stays State_Running; a paused or stopped
    // graph is not started by seeking.
    if (running) {
        ChangeState(State_Paused);
    }
    const HRESULT hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
    seeking->Release();
    // This comes after the seek so that ends reported for the old position, up to that moment, are
    // forgotten and the renderers must finish again.
    ResetCompletion();
    if (running) {
        // Running again passes a new start time, since samples after a seek are stamped from zero.
        // With the clock at 5 s, a sample stamped 0 is due at 5.010 s. This happens even if the
        // seek failed, and the seek's result is the one returned.
        RunFilters();
    }
    return hr;
}

HRESULT FilterGraph::SetTimeFormat(const GUID* format) {
    CAutoLock lock(&graphLock_);
    IMediaSeeking* seeking = RendererSeeking();
    if (seeking == nullptr) {
        return E_NOTIMPL;
    }
    const HRESULT hr = seeking->SetTimeFormat(format);
    seeking->Release();
    return hr;
}

HRESULT FilterGraph::GetDuration(LONGLONG* duration) {
    CAutoLock lock(&graphLock_);
    IMediaSeeking* seeking = RendererSeeking();
    if (seeking == nullptr) {
        return E_NOTIMPL;
    }
    // The value is in the time format currently set on that renderer.
    const HRESULT hr = seeking->GetDuration(duration);
    seeking->Release();
    return hr;
}

HRESULT FilterGraph::WaitForCompletion(DWORD milliseconds, LONG* eventCode) {
    std::unique_lock<std::mutex> lock(eventMutex_);
    // Testing endCode_ rather than the wakeup alone catches an ending that arrived before this
    // call. The code is not consumed: further calls return at once until ResetCompletion clears
    // it.
    auto done = [this] { return endCode_ != 0; };
    const bool ended = milliseconds == INFINITE
                           ? (eventArrived_.wait(lock, done), true)
                           : eventArrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    if (!ended) {
        // Only a timeout leads here; playback goes on and the caller can wait again.
        return E_ABORT;
    }
    if (eventCode != nullptr) {
        *eventCode = endCode_;
    }
    return S_OK;
}

std::vector<FilterGraph::Event> FilterGraph::Events() {
    std::lock_guard<std::mutex> lock(eventMutex_);
    // Returned as a copy, because filters can append events as soon as the mutex is released.
    return events_;
}

int FilterGraph::GraphCompletions() {
    std::lock_guard<std::mutex> lock(eventMutex_);
    return graphCompletions_;
}

}  // namespace Host
