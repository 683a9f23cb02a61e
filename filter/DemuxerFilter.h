#pragma once
// The demultiplexer filter: the one COM object a host places in its graph.
// The library serves it under two class IDs: the demultiplexer and the
// stream-parser variant (the same object with its variant flag set, which
// takes only bare audio elementary streams).
//
// Construction builds the members; Init (run by the create functions)
// adds the input pin and the navigation manager and loads the settings
// saved for the host program; destruction saves them again.
//
// Lock order: the filter lock (the base filter's state lock, shared with
// the pins) -> the receive lock -> the navigation lock. The configuration
// lock is a leaf: nothing else is taken while it is held.

#include <cstdint>
#include <memory>

#include "config/DemuxerConfig.h"
#include "filter/DataDispatcher.h"
#include "filter/DemuxerIMPEGSplitterSeeking.h"
#include "filter/DemuxerPinInput.h"
#include "navigation/InputStreamReader.h"
#include "filter/InputBufferLookup.h"
#include "filter/OutPins.h"
#include "filter/OutputPinHost.h"
#include "filter/ParseStage.h"
#include "filter/ReceivePath.h"
#include "navigation/NavFilter.h"
#include "navigation/NavManager.h"
#include "navigation/SRRoot.h"
#include "platform/DShow.h"

namespace DMX {

class DemuxerFilter : public CBaseFilter,
                      public ISpecifyPropertyPages,
                      public DemuxerConfig,
                      public DemuxerIMPEGSplitterSeeking,
                      public NavFilter,
                      public OutputPinHost,
                      public InputBufferLookup {
public:
    // *result is left as it is: the constructor itself cannot fail.
    DemuxerFilter(LPUNKNOWN outer, HRESULT* result);
    ~DemuxerFilter() override;

    // Creates the input pin and the navigation manager, then loads the
    // host program's settings. E_OUTOFMEMORY, or the input pin's failure.
    HRESULT Init();

    // The class factory's create functions: a filter after a successful
    // Init, else null with the failure in *result (nothing is left behind).
    static CUnknown* WINAPI CreateDemuxer(LPUNKNOWN outer, HRESULT* result);
    static CUnknown* WINAPI CreateStreamParser(LPUNKNOWN outer, HRESULT* result);
    // The create functions' second half over a constructed filter (null is
    // E_OUTOFMEMORY): Init, then the variant flag; a failure deletes the filter.
    static CUnknown* Complete(DemuxerFilter* filter, HRESULT* result, bool streamParser);

    DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // IPersist (both routes): the class ID of the variant.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    // IBaseFilter: a task-memory copy of the filter's name.
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) override;

    // ISpecifyPropertyPages: About then Settings for the demultiplexer,
    // its own About page for the stream parser.
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

    // CBaseFilter: pin 0 is the input pin, pins 1... the output pins.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // The demultiplexer's registration record, for both variants.
    const AMOVIESETUP_FILTER* GetSetupData() override;

    // IModuleConfig: the library's, under the configuration lock. Setting
    // "Index to load" or "Index to save" (a string, else E_INVALIDARG)
    // also loads or saves that index file at once.
    HRESULT STDMETHODCALLTYPE SetValue(const GUID* id, const VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetValue(const GUID* id, VARIANT* value) override;

    // CModuleConfig hooks: five parameters are never persisted; committed
    // values are copied into the settings record, and two of them into
    // the stream registry (after the configuration lock is released). A
    // path that cannot be copied is E_OUTOFMEMORY: the record keeps its
    // old path and the change stays pending.
    BOOL IsExcludedFromSave(const GUID* id) override;
    HRESULT ApplyChanges(int count, const GUID* ids, VARIANT* details) override;

    // A new stream's output pin (the pin list takes ownership) and its
    // registry record (the registry takes ownership).
    HRESULT OnStreamAdded(DemuxerPinOutput* pin, SRStream* stream);
    // Unlists every output pin, under the filter lock.
    void RemoveAllOutputPins();

    // NavFilter
    SRRoot* GetSRRoot() override { return &srRoot_; }
    DemuxerConfig* GetDemuxerConfig() override { return this; }
    void OnPlaybackRate(double rate) override;

    // The input pin's calls (DemuxerFilterInput.cpp).
    // A new connection: clears the registry, makes the source's reader,
    // opens the data dispatcher over it (detection, the kind's loop, pins
    // and records found by its initial pass; an unrecognised source fails
    // with VFW_E_UNSUPPORTED_STREAM), sizes the input allocator
    // (65,536-byte buffers, 16 to 1,024 of them, from "Init data length" and
    // the bit rate), names the default index files (the source's file name
    // + ".inx", when it has one) and makes the dispatcher the parse stage.
    // Runs under the filter lock.
    HRESULT OnConnect(IPin* receivePin);
    // The connection breaks: no output pins, nothing pending, the
    // dispatcher closed, an empty registry, no reader, "Stream type" 0.
    HRESULT OnDisconnect();
    void OnBeginFlush();
    void OnEndFlush();
    // The end of a pass, under the receive lock: the pending bytes reach
    // the parse stage's end of input, then end of stream goes downstream.
    HRESULT OnEndOfStream();
    // The pull reader took a new range (it is paused or not yet running).
    void OnSeek();
    // One pulled buffer, under the receive lock.
    HRESULT Receive(IMediaSample* sample, REFERENCE_TIME sampleStart, REFERENCE_TIME rangeStart);
    // Replaces the data dispatcher as the parse stage (not owned; tests of
    // the input road): while one is set, a connection takes any source and
    // opens no dispatcher. Null gives the bytes back to the dispatcher.
    void SetParseStage(ParseStage* stage);
    // File names, terminator included, as the index files take them.
    static constexpr size_t kMaxPathChars = 260;
    // The connected source's file name (the upstream filter's
    // IFileSourceFilter::GetCurFile) into buffer (kMaxPathChars wide
    // characters). E_POINTER for a null buffer; the upstream failures as
    // they come; E_FAIL without IFileSourceFilter or without a name;
    // HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) for a name that could
    // not take ".inx" within kMaxPathChars (it is never cut). Calls into the
    // upstream filter: never under the receive or navigation lock.
    HRESULT GetSourceFileName(WCHAR* buffer);
    // The source's reader made at connection, or null.
    InputStreamReader* SourceReader() { return sourceReader_.get(); }
    // The number of input buffers of 65,536 bytes for an init data length
    // and a bit rate (bits per second).
    static LONG InputBufferCount(uint32_t initDataLength, uint32_t bitRate);

    // OutputPinHost and InputBufferLookup, for the output pins
    // (DemuxerFilterPinHost.cpp): the settings, the input pin's buffers,
    // the registry's frame durations and the seeking object.
    const EConfig* GetSettings() override;
    InputBufferLookup* GetInputBuffers() override { return this; }
    bool GetFrameDuration(const SPL::StreamIdentifier& identifier, uint32_t* duration) override;
    HRESULT QuerySeeking(REFIID riid, void** object) override;
    CMediaSample* SampleHolding(const uint8_t* data, uint32_t size) override;

    bool IsStreamParser() const { return variant_ != 0; }
    CCritSec* FilterLock() { return &filterLock_; }
    CCritSec* ReceiveLock() { return &receiveLock_; }
    DataDispatcher* Dispatcher() { return &dispatcher_; }
    OutPins* OutputPins() { return &outPins_; }
    DemuxerPinInput* InputPin() { return input_.get(); }
    NavManager* Navigation() { return navManager_.get(); }

protected:
    // Builds the navigation manager of Init (the filter's own kind by default).
    virtual NavManager* NewNavManager(HRESULT* result);
    // Replaces *field with a copy of text; false (field unchanged) when
    // there is no memory.
    virtual bool CopyPath(BSTR* field, const OLECHAR* text);
    // The index file of the connected source: path, or the source's name
    // + ".inx" when path is empty. Read or written outside every lock; a
    // load hands the entries over under the navigation lock.
    virtual HRESULT LoadIndex(const WCHAR* path);
    virtual HRESULT SaveIndex(const WCHAR* path);
    // The source's name (kMaxPathChars units) and the index file's.
    HRESULT IndexFileName(const WCHAR* path, WCHAR* source, Platform::WString& file);
    // One indexing pass over the whole source through a copy of reader; the
    // navigation manager is then told the source is indexed. E_OUTOFMEMORY
    // without a navigation loop, E_FAIL when the pass throws.
    virtual HRESULT BuildIndex(const InputStreamReader& reader);

private:
    // The navigation manager over a second loop of the detected kind: S_OK,
    // E_OUTOFMEMORY without a loop, or the manager's failure.
    HRESULT OpenNavigation();
    void LoadSettings();
    void SaveSettings();
    // Both index names := the source's file name + ".inx"; they keep their
    // values when GetSourceFileName fails.
    HRESULT NameDefaultIndex();
    // Loads, builds and saves the index as "Indexing mode" says; the
    // results are not reported.
    void ApplyIndexingMode();
    // Resets what the data road holds (the receive lock is held).
    void FlushDataRoad();

    CCritSec filterLock_;
    CCritSec receiveLock_;
    DataDispatcher dispatcher_;
    OutPins outPins_;
    std::unique_ptr<DemuxerPinInput> input_;
    std::unique_ptr<NavManager> navManager_;
    SRRoot srRoot_;
    ReceivePath receivePath_;
    std::unique_ptr<InputStreamReader> sourceReader_;
    ParseStage* stageOverride_ = nullptr;
    uint8_t variant_ = 0;
    // Set once the saved settings were loaded: only then are they saved again.
    bool settingsLoaded_ = false;
    Platform::WString hostName_;
};

}  // namespace DMX
