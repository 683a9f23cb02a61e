/*
 * Declares the contracts through which filters, pins, allocators and samples work with each other;
 * nothing is implemented here. A graph takes in filters, an output pin's Connect calls
 * ReceiveConnection on its peer, and the two settle on an AM_MEDIA_TYPE and an allocator. Samples
 * then travel from IMemAllocator::GetBuffer through IMemInputPin::Receive and go back to the
 * allocator on their last Release. Callers reach methods by vtable slot and fields by offset, so
 * reordering or inserting a member breaks separately built code even when everything still
 * compiles.
 */
#pragma once
// The DirectShow streaming interfaces and the structures they pass, with
// the Windows names, method order and layouts.

#include "platform/GuidConst.h"
#include "platform/linux/Storage.h"
#include "platform/linux/Unknown.h"
#include "platform/linux/WinBase.h"
#include "platform/linux/WinTypes.h"

using REFERENCE_TIME = LONGLONG;
using REFTIME = double;
using HEVENT = DWORD_PTR;
using HSEMAPHORE = DWORD_PTR;

// A braced GUID takes 32 hex digits, 4 hyphens and 2 braces, which is 38 characters; the
// terminating null makes 39.
#define CHARS_IN_GUID 39
// Counted in WCHARs with the terminator included, so a name holds at most 127 characters and a
// longer one must be cut before it is copied.
#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

// Describes one stream format. The structure owns what pUnk and pbFormat refer to, so a plain
// assignment leaves two owners of one block; a real copy needs its own format block and its own
// reference.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    // Length of the block at pbFormat. The two must change together: without a format block the
    // length is 0 and the pointer null.
    ULONG cbFormat;
    // Comes from CoTaskMemAlloc, because the side that frees it with CoTaskMemFree need not be the
    // side that allocated it.
    BYTE* pbFormat;
};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// A filter gets from stopped to running by way of paused, and back the same way, so code that
// handles a transition has to expect the middle state.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    // Bytes reserved in front of the address a sample's GetPointer returns. They come on top of
    // cbBuffer and are not part of it.
    LONG cbPrefix;
};

struct IBaseFilter;
struct IFilterGraph;
struct IEnumMediaTypes;
struct IReferenceClock;
struct IMemAllocatorNotifyCallbackTemp;
struct IMoniker;
struct IEnumMoniker;

struct PIN_INFO {
    // QueryPinInfo hands this out with a reference added, so the receiver must release it even
    // when it only wanted the name.
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    // Also carries a reference for the receiver to release, and is null while the filter belongs
    // to no graph.
    IFilterGraph* pGraph;
};

// Sample property flags (IMediaSample2, AM_SAMPLE2_PROPERTIES).
enum tagAM_SAMPLE_PROPERTY_FLAGS {
    AM_SAMPLE_SPLICEPOINT = 0x1,
    AM_SAMPLE_PREROLL = 0x2,
    AM_SAMPLE_DATADISCONTINUITY = 0x4,
    AM_SAMPLE_TYPECHANGED = 0x8,
    AM_SAMPLE_TIMEVALID = 0x10,
    AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
    AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
    AM_SAMPLE_STOPVALID = 0x100,
    AM_SAMPLE_ENDOFSTREAM = 0x200,
    // This value and the next are stream identifiers for dwStreamId, not flags. AM_STREAM_CONTROL
    // has the same value as AM_SAMPLE_SPLICEPOINT, so the two sets must not be mixed in one field.
    AM_STREAM_MEDIA = 0,
    AM_STREAM_CONTROL = 1
};

// Carries all of a sample's properties in one call instead of one getter per property. With 8-byte
// pointers, dwStreamId ends at offset 36 and four bytes of padding put pMediaType at 40.
struct AM_SAMPLE2_PROPERTIES {
    DWORD cbData;
    DWORD dwTypeSpecificFlags;
    // Says which of the fields below count: tStart needs AM_SAMPLE_TIMEVALID and tStop needs
    // AM_SAMPLE_STOPVALID.
    DWORD dwSampleFlags;
    // Bytes of real data in the buffer, as opposed to cbBuffer, which is its capacity.
    LONG lActual;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    AM_MEDIA_TYPE* pMediaType;
    BYTE* pbBuffer;
    LONG cbBuffer;
};

// IMemAllocator::GetBuffer flags.
#define AM_GBF_PREVFRAMESKIPPED 1
#define AM_GBF_NOTASYNCPOINT 2
// Makes GetBuffer fail at once when no sample is free instead of blocking until one comes back.
#define AM_GBF_NOWAIT 4
#define AM_GBF_NODDSURFACELOCK 8

// The low two bits hold one positioning mode and the rest are independent flags. Incremental (3)
// equals absolute (1) with relative (2), so the mode must be masked before it is compared: 0x5 &
// 0x3 gives 1, an absolute seek, with 0x4 left over for the key frame request.
enum AM_SEEKING_SEEKING_FLAGS {
    AM_SEEKING_NoPositioning = 0x0,
    AM_SEEKING_AbsolutePositioning = 0x1,
    AM_SEEKING_RelativePositioning = 0x2,
    AM_SEEKING_IncrementalPositioning = 0x3,
    AM_SEEKING_PositioningBitsMask = 0x3,
    AM_SEEKING_SeekToKeyFrame = 0x4,
    AM_SEEKING_ReturnTime = 0x8,
    AM_SEEKING_Segment = 0x10,
    AM_SEEKING_NoFlush = 0x20
};

// Unlike the positioning modes, these are separate bits and can be combined and tested one by one.
enum AM_SEEKING_SEEKING_CAPABILITIES {
    AM_SEEKING_CanSeekAbsolute = 0x1,
    AM_SEEKING_CanSeekForwards = 0x2,
    AM_SEEKING_CanSeekBackwards = 0x4,
    AM_SEEKING_CanGetCurrentPos = 0x8,
    AM_SEEKING_CanGetStopPos = 0x10,
    AM_SEEKING_CanGetDuration = 0x20,
    AM_SEEKING_CanPlayBackwards = 0x40,
    AM_SEEKING_CanDoSegments = 0x80,
    AM_SEEKING_Source = 0x100
};

enum QualityMessageType { Famine = 0, Flood = 1 };

// Passed upstream by a renderer that cannot keep pace, so that the source can adapt its rate.
struct Quality {
    QualityMessageType Type;
    // In thousandths of the present rate: 1000 asks for no change, 800 asks for 80 percent of the
    // data.
    LONG Proportion;
    // In 100-nanosecond units, like every REFERENCE_TIME; a positive value means the sample came
    // late, so 500000 is 50 ms behind.
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};

// IPinFlowControl::Block flags.
enum _AM_PIN_FLOW_CONTROL_BLOCK_FLAGS { AM_PIN_FLOW_CONTROL_BLOCK = 0x1 };

// Filter registration records (IFilterMapper2).
enum { MERIT_PREFERRED = 0x800000, MERIT_NORMAL = 0x600000, MERIT_UNLIKELY = 0x400000, MERIT_DO_NOT_USE = 0x200000,
       // Merits are compared as plain numbers. Both compressor values lie below MERIT_DO_NOT_USE,
       // which keeps compressors out of automatic graph building, and the hardware one ranks 0x50
       // above the software one.
       MERIT_SW_COMPRESSOR = 0x100000, MERIT_HW_COMPRESSOR = 0x100050 };

struct REGPINTYPES {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
};

// The older pin record, with one BOOL for each property. REGFILTERPINS2 packs the same four
// properties into dwFlags as REG_PINFLAG_B_* bits.
struct REGFILTERPINS {
    LPWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    // Points to nMediaTypes entries that the record only borrows, so the array must outlive the
    // registration call.
    const REGPINTYPES* lpMediaType;
};

struct REGPINMEDIUM {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
};

enum { REG_PINFLAG_B_ZERO = 0x1, REG_PINFLAG_B_RENDERER = 0x2, REG_PINFLAG_B_MANY = 0x4, REG_PINFLAG_B_OUTPUT = 0x8 };

struct REGFILTERPINS2 {
    DWORD dwFlags;
    UINT cInstances;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
    UINT nMediums;
    const REGPINMEDIUM* lpMedium;
    const CLSID* clsPinCategory;
};

struct REGFILTER2 {
    // Selects the union member: 1 means cPins and rgPins, 2 means cPins2 and rgPins2. Nothing else
    // tells them apart, and the wrong choice reads one pin record layout as the other.
    DWORD dwVersion;
    DWORD dwMerit;
    union {
        struct {
            ULONG cPins;
            const REGFILTERPINS* rgPins;
        };
        // Occupies the same bytes as the pair above, so a record describes its pins in one form or
        // the other. The unnamed structs let callers write cPins2 directly, as on Windows.
        struct {
            ULONG cPins2;
            const REGFILTERPINS2* rgPins2;
        };
    };
};

// QueryInterface compares these identifiers byte for byte, so they must stay as published. The
// entries down to IID_IAsyncReader differ only in their first group, where one wrong digit can
// name a different interface.
PLATFORM_DEFINE_GUID(IID_IPin, "{56A86891-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IEnumPins, "{56A86892-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IEnumFilters, "{56A86893-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IBaseFilter, "{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IReferenceClock, "{56A86897-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IMediaFilter, "{56A86899-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IMediaSample, "{56A8689A-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IMemAllocator, "{56A8689C-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IMemInputPin, "{56A8689D-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IFilterGraph, "{56A8689F-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IMediaEventSink, "{56A868A2-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IQualityControl, "{56A868A5-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IFileSourceFilter, "{56A868A6-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IAsyncReader, "{56A868AA-0AD4-11CE-B03A-0020AF0BA770}");
PLATFORM_DEFINE_GUID(IID_IEnumMediaTypes, "{89C31040-846B-11CE-97D3-00AA0055595A}");
PLATFORM_DEFINE_GUID(IID_IMediaSeeking, "{36B73880-C2C8-11CF-8B46-00805F6CEF60}");
PLATFORM_DEFINE_GUID(IID_IMediaSample2, "{36B73884-C2C8-11CF-8B46-00805F6CEF60}");
PLATFORM_DEFINE_GUID(IID_IAMovieSetup, "{A3D8CEC0-7E5A-11CF-BBC5-00805F6CEF20}");
PLATFORM_DEFINE_GUID(IID_IMemAllocatorCallbackTemp, "{379A0CF0-C1DE-11D2-ABF5-00A0C905F375}");
PLATFORM_DEFINE_GUID(IID_IMemAllocatorNotifyCallbackTemp, "{92980B30-C1DE-11D2-ABF5-00A0C905F375}");
PLATFORM_DEFINE_GUID(IID_IFilterMapper2, "{B79BB0B0-33C1-11D1-ABE1-00A0C905F375}");
PLATFORM_DEFINE_GUID(IID_IPinFlowControl, "{C56E9858-DBF3-4F6B-8119-384AF2060DEB}");

// One end of a connection. Both ends hold a reference to their peer while connected, so Disconnect
// has to be called on each of the two pins.
struct IPin : public IUnknown {
    // Called on the output pin, which picks a type and offers it through the peer's
    // ReceiveConnection. A null or partly specified mt leaves the choice to the pins.
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    // Gives the caller a counted reference to release, or fails with a null pin when nothing is
    // connected.
    virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) = 0;
    // Fills the caller's structure with a copy, including a new format block, which the caller
    // must free.
    virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) = 0;
    // The string is allocated with CoTaskMemAlloc and the caller frees it. IBaseFilter::FindPin
    // turns the same string back into the pin.
    virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) = 0;
    // Answers S_OK for yes and S_FALSE for no. Both count as success, so SUCCEEDED cannot tell
    // them apart.
    virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) = 0;
    // The count works both ways: the caller passes in the array's capacity and gets back the
    // number of pins.
    virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
    // Flushing travels downstream outside the order of the samples. From here until EndFlush the
    // pin refuses data, which frees a streaming thread that is blocked in Receive.
    virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
    // Comes ahead of the samples it applies to, whose time stamps are then relative to start.
    virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};
using PPIN = IPin*;

struct IEnumPins : public IUnknown {
    // Returns S_FALSE when fewer than count items were left, so a loop must test for S_OK rather
    // than for success. A null fetched is acceptable only when count is 1.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) = 0;
};

struct IEnumMediaTypes : public IUnknown {
    // Each returned structure is allocated for the caller, who has to free its format block and
    // then the structure itself.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** copy) = 0;
};

struct IEnumFilters : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** copy) = 0;
};

struct IFilterGraph : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** filters) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;
};

// The time source that the filters of a graph share. Readings never go backwards, but their zero
// point is arbitrary, so only differences mean anything.
struct IReferenceClock : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) = 0;
    // Signals the event once, when the clock reaches baseTime + streamTime. The cookie identifies
    // the request for Unadvise.
    virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                                                 DWORD_PTR* cookie) = 0;
    // Releases the semaphore once per period until Unadvise is called, so ticks that nobody has
    // waited for add up instead of being lost.
    virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                                     HSEMAPHORE semaphore, DWORD_PTR* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR cookie) = 0;
};

struct IMediaFilter : public IPersist {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    // Here start is the clock reading at which stream time is zero, so stream time is the clock
    // minus start. With a start of 50000000 and a clock at 70000000, it is 20000000, or 2 seconds.
    virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) = 0;
    // State changes may finish later than the call that began them; this waits up to the timeout
    // and can report a transition that is still under way.
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD milliSecsTimeout, FILTER_STATE* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) = 0;
};

struct IBaseFilter : public IMediaFilter {
    virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) = 0;
    // The filter keeps the graph pointer without adding a reference, because the graph already
    // holds the filter and a cycle would keep both alive. A null graph tells the filter that it
    // has left.
    virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) = 0;
};

// A buffer on loan from an allocator. The last Release puts it back in the pool rather than
// destroying it, so a sample that is kept too long can starve the upstream filter.
struct IMediaSample : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) = 0;
    // The buffer's capacity, returned directly and not as an HRESULT; GetActualDataLength tells
    // how much of it is filled.
    virtual LONG STDMETHODCALLTYPE GetSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    // The times are passed by pointer so that null can mean "no time stamp".
    virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    // The Is... methods reply with S_OK or S_FALSE, so a result must be compared with S_OK.
    virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL isSyncPoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL isPreroll) = 0;
    virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
    // Sets a type only when the format changes at this sample; otherwise it returns S_FALSE and a
    // null pointer.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
};
using PMEDIASAMPLE = IMediaSample*;

struct IMediaSample2 : public IMediaSample {
    // Copies only the first size bytes of AM_SAMPLE2_PROPERTIES, so a caller can ask for the
    // leading fields alone. This makes the field order part of the contract.
    virtual HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperties(DWORD size, const BYTE* properties) = 0;
};

struct IMemAllocator : public IUnknown {
    // The allocator may settle on other values than those requested, so callers must go by actual.
    // It has to be decommitted, with no samples outstanding, while the values change.
    virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    // Wakes threads that wait in GetBuffer and makes them fail. Memory still in use by outstanding
    // samples is freed only after they return.
    virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** buffer, REFERENCE_TIME* startTime,
                                                REFERENCE_TIME* endTime, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* buffer) = 0;
};

struct IMemAllocatorNotifyCallbackTemp : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE NotifyRelease() = 0;
};

struct IMemAllocatorCallbackTemp : public IMemAllocator {
    virtual HRESULT STDMETHODCALLTYPE SetNotify(IMemAllocatorNotifyCallbackTemp* notify) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFreeCount(LONG* buffersFree) = 0;
};

struct IMemInputPin : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) = 0;
    // Ends the negotiation by naming the allocator that will be used. With readOnly set, the
    // receiver must not alter the samples, as others may be reading them.
    virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
    // S_OK asks for more and S_FALSE tells the sender to stop. A receiver that needs the sample
    // after returning must add its own reference.
    virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;
};

struct IAsyncReader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                                       IMemAllocator** actual) = 0;
    // Queues a read and returns; WaitForNext delivers finished samples, possibly in another order,
    // with user handed back to match them. The sample's times carry the file position, as bytes
    // times 10000000, so offset 512 is written as 5120000000.
    virtual HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) = 0;
    virtual HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
};

struct IMediaSeeking : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) = 0;
    // The mask works both ways: the caller passes the capabilities it wants and gets back those
    // that are present. S_FALSE means that only some are.
    virtual HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                        const GUID* sourceFormat) = 0;
    // The positions are not const because AM_SEEKING_ReturnTime makes the call write back the
    // resulting reference times. Each position has its own flags, so one can move while the other
    // stays.
    virtual HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                   DWORD stopFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(double rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRate(double* rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) = 0;
};

struct IFileSourceFilter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) = 0;
};

struct IAMovieSetup : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Register() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;
};
using PAMOVIESETUP = IAMovieSetup*;

struct IMediaEventSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IQualityControl : public IUnknown {
    // The Quality structure travels by value, so its size and layout are part of the calling
    // convention.
    virtual HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* self, Quality q) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) = 0;
};

struct IPinFlowControl : public IUnknown {
    // Zero flags unblock the pin. When blocking, a non-null event makes the call return at once
    // and signals when the pin is blocked; with a null event the call itself waits.
    virtual HRESULT STDMETHODCALLTYPE Block(DWORD blockFlags, HANDLE event) = 0;
};

struct IFilterMapper2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID category, DWORD categoryMerit, LPCWSTR description) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* category, LPCOLESTR instance, REFCLSID filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker,
                                                     const CLSID* category, LPCOLESTR instance,
                                                     const REGFILTER2* registration) = 0;
    // The type arrays hold pairs of major type and subtype, so a count of 2 makes the callee read
    // four GUIDs.
    virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** filters, DWORD flags, BOOL exactMatch,
                                                          DWORD merit, BOOL inputNeeded, DWORD inputTypeCount,
                                                          const GUID* inputTypes, const REGPINMEDIUM* inputMedium,
                                                          const CLSID* inputPinCategory, BOOL render,
                                                          BOOL outputNeeded, DWORD outputTypeCount,
                                                          const GUID* outputTypes, const REGPINMEDIUM* outputMedium,
                                                          const CLSID* outputPinCategory) = 0;
};

// Sizes on x86-64, where the pointer members are 8 bytes.
static_assert(sizeof(void*) != 8 || sizeof(AM_MEDIA_TYPE) == 88, "AM_MEDIA_TYPE layout");
// 8 bytes of pointer, 4 of direction and 128 two-byte characters make 268, padded to 272 for the
// pointer's alignment. A four-byte WCHAR would fail here.
static_assert(sizeof(void*) != 8 || sizeof(PIN_INFO) == 272, "PIN_INFO layout");
// The 256 bytes of the name already end on a pointer boundary, so adding the pointer gives 264
// without padding.
static_assert(sizeof(void*) != 8 || sizeof(FILTER_INFO) == 264, "FILTER_INFO layout");
// Has no pointers and therefore no exemption for other pointer sizes; it fails if LONG follows the
// 8-byte long of 64-bit Linux.
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16, "ALLOCATOR_PROPERTIES layout");
