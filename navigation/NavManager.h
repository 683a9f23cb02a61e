#pragma once
// The filter's navigation hub. The filter creates one, owns it and
// aggregates it (its outer unknown is the filter's). It opens the source for
// navigation (analysis, bit rate, duration), owns the seeking object the
// output pins hand out, turns each start, stop and rate into a byte range
// for the input's pull reader, and steps back a group of pictures at the
// end of the data when playing backwards. No thread of its own.
//
// Its lock (the navigation lock) comes after the filter lock and the
// receive lock. It owns the index processor and hands out its IIndexConfig:
// a seek goes through the index when the filter's own index has entries or a
// host's index is set, and scans otherwise.

#include <atomic>
#include <cstdint>
#include <memory>

#include "navigation/NavFilter.h"
#include "navigation/NavInputHelper.h"
#include "navigation/NavParser.h"
#include "navigation/NavSeekHost.h"
#include "navigation/NavSeekImpl.h"
#include "navigation/NavSeekPosition.h"
#include "navigation/index/NavIndexProcessor.h"
#include "platform/DShow.h"

namespace DMX {

class InputStreamReader;

// The range and times the filter sends downstream with a new segment.
struct NavSegment {
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    int64_t startPosition = kNone;
    int64_t stopPosition = kNone;
    int64_t startTime = kNone;
    int64_t stopTime = kNone;
    double rate = 1.0;
};

class NavManager : public CUnknown, public NavInputHelper, public CCritSec, public NavSeekHost {
public:
    static constexpr int64_t kOpenStop = NavSeekImpl::kOpenStop;

    // filter and filterLock outlive the manager; outer is the filter's outer
    // unknown. *result is left as it is.
    NavManager(NavFilter* filter, LPUNKNOWN outer, CCritSec* filterLock, HRESULT* result);
    ~NavManager() override;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** object) override;

    // Tells the manager that an index describes the source: its duration
    // (the registry's, from the index) then gives the bit rate, and seeks
    // read the index where it covers every navigable stream. Under the
    // navigation lock.
    virtual void SetIndexed(bool indexed);
    bool IsIndexed() const { return indexed_; }

    // Closes the navigation parser and forgets the source: not opened, no
    // segment. Under the navigation lock.
    void Reset();
    // Opens the source for navigation: the parser over reader and loop
    // (ownership of loop taken), the stream-type classification, the
    // analysis, the bit rate, the duration. S_OK when a bit rate resulted,
    // else the analysis failure or E_FAIL; exceptions become E_FAIL.
    HRESULT Open(const InputStreamReader& reader, SPL::ParserProcessorBase* loop, uint32_t streamType);
    // A known duration (100 ns) sets the bit rate from the total length; a
    // duration <= 0 changes nothing, INT64_MAX takes the registry's bit rate.
    void SetDuration(int64_t duration, bool fromIndex);
    // The duration in 100 ns; a grown source is re-analysed once per
    // change of its available length.
    int64_t GetDuration() override;
    // The input became active: re-applies the last start time.
    HRESULT Activate();
    // The input delivered end of stream: S_OK when the reader was moved to
    // replay the previous group (reverse play), else S_FALSE or a failure.
    HRESULT EndOfStream();

    NavSegment GetSegment();
    bool IsGrowing() const override { return growing_; }
    NavSeekImpl* Seeking() const { return seeking_.get(); }
    NavParser& Parser() { return parser_; }
    NavFilter* Filter() const { return filter_; }
    NavIndexProcessor* IndexProcessor() const { return index_.get(); }
    CCritSec* FilterLock() const { return filterLock_; }

    // NavSeekHost
    bool IsOpened() const override { return opened_; }
    int64_t GetStartTime() override { return NavInputHelper::GetStartTime(); }
    int64_t GetAvailableLength() override { return NavInputHelper::GetAvailableLength(); }
    // start and stop in the seeking object's current format.
    HRESULT SetPositions(int64_t start, int64_t stop, double rate) override;
    void SetRate(double rate) override;
    double GetPlaybackRate() const override { return playbackRate_; }

protected:
    // The analysis passes and the scan processor's three operations, over
    // the registry and the navigation parser (tests replace them).
    virtual HRESULT Analyze(int64_t length);
    virtual HRESULT AnalyzeTail(int64_t length);
    virtual HRESULT ScanSeek(const NavSeekPosition& target);
    virtual HRESULT ScanSeekAndVideoStreams(const NavSeekPosition& target);
    virtual HRESULT ScanVideoStreams();
    // Whether an index serves the seeks: the filter's own index with
    // entries for a stream, or a host's index.
    virtual bool IndexInUse() const;

private:
    HRESULT OpenLocked(const InputStreamReader& reader, SPL::ParserProcessorBase* loop, uint32_t streamType);
    HRESULT ComputeIndexSeek(const NavSeekPosition& a, const NavSeekPosition& b, double rate, int64_t* start,
                             int64_t* stop);
    HRESULT ComputeSeek(const NavSeekPosition& a, const NavSeekPosition& b, double rate, bool scanStop,
                        int64_t* start, int64_t* stop, bool* fromIndex);
    // Reverse play: the scan's seek and reverse step to a; start and stop
    // from the stepped group.
    HRESULT ReverseStart(const NavSeekPosition& a, int64_t* start, int64_t* stop);
    // Reset without dropping a host's index (an open starts with it).
    void Forget();
    void SetBitRate(uint32_t bitRate);
    int64_t SourceLength() const;

    // Set on an application thread, read by the pull thread's end of stream.
    std::atomic<float> playbackRate_{1.0f};
    NavFilter* const filter_;
    CCritSec* const filterLock_;
    NavParser parser_;
    std::unique_ptr<NavSeekImpl> seeking_;
    std::unique_ptr<NavIndexProcessor> index_;
    // Written under the navigation lock; the seeking object reads them under
    // the filter lock only.
    std::atomic<bool> opened_{false};
    NavSegment segment_;
    bool durationFromIndex_ = false;
    std::atomic<bool> growing_{false};
    bool indexed_ = false;
};

}  // namespace DMX
