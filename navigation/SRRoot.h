#pragma once
// The stream registry: every program and elementary stream the filter found
// in its source, as a tree of one root, one SRProgram per program number (in
// order of their first stream's arrival) and one SRStream per stream. The
// root owns the programs, which own their streams; it also keeps the
// navigation settings.
//
// No lock of its own: it is changed on the thread that connects the input and
// on the pull thread while streams are detected, and read by the seek
// computation under the navigation lock.

#include "navigation/NavOutsideSeeking.h"
#include "navigation/SRRootSettings.h"
#include "navigation/SRStream.h"
#include "parser/framework/StreamIdentifier.h"
#include "platform/Platform.h"

#include <cstdint>
#include <list>

namespace DMX {

class NavOutsideSeeking;
class SRProgram;
class SRStream;
struct EConfig;

class SRRoot : public std::list<SRProgram*> {
public:
    // outside: the filter's outside seeking callbacks (not owned; may be null).
    explicit SRRoot(NavOutsideSeeking* outside);
    SRRoot(const SRRoot&) = delete;
    SRRoot& operator=(const SRRoot&) = delete;
    virtual ~SRRoot();

    // Deletes every program and stream and resets the settings.
    void Clear();
    // Takes ownership of stream and files it under the program of its
    // identifier, made on first use; dropped when that program cannot be made.
    void AddStream(SRStream* stream);
    SRProgram* FindProgram(uint32_t number) const;
    void GetPrograms(std::list<SRProgram*>& out) const { out = *this; }
    // Every stream, in program order and then stream order.
    void GetStreams(std::list<SRStream*>& out) const;
    // The first stream whose identifier equals streamId (the stored
    // identifier's mode decides), or null.
    SRStream* FindStream(const SPL::StreamIdentifier& streamId) const;
    void UpdateProgramStartTimes();
    // The streams' estimates, then, while "Disable navigation init scan" is
    // on or no estimate set a rate, the source rate from the streams' rates
    // and the first program's clock samples. length: the source's bytes.
    void UpdateBitrate(int64_t length, const EConfig& config);
    // The first non-zero frame duration of a stream; 333333 when none.
    uint32_t GetFrameDuration() const;
    // The smallest start position and the largest end position of the
    // streams' seek results: S_OK, or E_FAIL with *out = the largest value
    // when no stream has one.
    HRESULT GetSeekStartPosition(int64_t* out) const;
    HRESULT GetSeekEndPosition(int64_t* out) const;
    void ResetSeekResults();
    // The settings' duration := the longest that a stream's index gives, or
    // the largest value when none does.
    void UpdateDurationFromIndex();

    NavOutsideSeeking* OutsideSeeking() const { return outside_; }
    size_t StreamCount() const;

    SRRootSettings& Settings() { return settings; }
    const SRRootSettings& Settings() const { return settings; }
    // The copies of the filter's "Always PTS navigation" and "Disable IDR
    // search", written when those parameters are committed.
    void SetAlwaysPTSNavigation(bool on) { settings.alwaysPTSNavigation = on ? 1 : 0; }
    void SetH264SliceTest(bool on) { settings.h264SliceTest = on ? 1 : 0; }

    SRRootSettings settings;

private:
    NavOutsideSeeking* outside_;
};

}  // namespace DMX
