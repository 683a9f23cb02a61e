#pragma once
// A real filter graph of the platform's own (Wine's, in the Windows test
// run) for tests: the graph manager, its control, event and seeking
// interfaces, and helpers to add filters, connect pins and wait for events.

#include <windows.h>

#include <dshow.h>
#include <wrl/client.h>

#include <string>

namespace WineTest {

using Microsoft::WRL::ComPtr;

// COM initialised for the current thread for the object's lifetime.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

// A path with backslashes for separators, as Windows programs expect.
std::wstring WindowsPath(const std::string& path);
// Windows form of the path of a file under tests/data.
std::wstring TestDataPath(const std::string& name);

// "0x8004020b" and the like, for failure messages.
std::string HResultText(HRESULT hr);

// The first pin of filter in the given direction, or null.
ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction);

class WineGraph {
public:
    WineGraph();
    // S_OK once the graph manager and its interfaces exist.
    HRESULT Result() const { return result_; }

    IGraphBuilder* Builder() const { return builder_.Get(); }
    IMediaControl* Control() const { return control_.Get(); }
    IMediaSeeking* Seeking() const { return seeking_.Get(); }

    // Creates the filter of clsid in-process and adds it under name.
    HRESULT AddNew(REFCLSID clsid, const wchar_t* name, ComPtr<IBaseFilter>& filter);
    HRESULT Add(IBaseFilter* filter, const wchar_t* name);
    // A File Source (Async) that has loaded path.
    HRESULT AddFileSource(const std::wstring& path, ComPtr<IBaseFilter>& source);
    // Connects output pin of from to input pin of to, with no intermediate filters.
    HRESULT ConnectDirect(IBaseFilter* from, IBaseFilter* to);
    // No reference clock: renderers render each sample as it arrives.
    HRESULT RemoveClock();

    // Waits up to timeoutMs for the graph's next event other than those that
    // only report progress; returns its code, or 0 on timeout. The graph's
    // own EC_COMPLETE comes once every renderer has finished.
    long WaitForEvent(DWORD timeoutMs, LONG_PTR* param1 = nullptr);

private:
    HRESULT result_;
    ComPtr<IGraphBuilder> builder_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEvent> events_;
    ComPtr<IMediaSeeking> seeking_;
};

}  // namespace WineTest
