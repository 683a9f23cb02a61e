#pragma once
// The stream registry: every stream the filter found in its source, and
// the navigation settings shared by the navigation code. It has no lock of
// its own: it is used under the navigation manager's lock.

#include <memory>
#include <vector>

#include "navigation/NavOutsideSeeking.h"
#include "navigation/SRRootSettings.h"
#include "navigation/SRStream.h"

namespace DMX {

class SRRoot {
public:
    // outside: the filter's outside seeking callbacks (not owned).
    explicit SRRoot(NavOutsideSeeking* outside);
    SRRoot(const SRRoot&) = delete;
    SRRoot& operator=(const SRRoot&) = delete;
    virtual ~SRRoot();

    // Takes ownership of stream (null is ignored).
    void AddStream(SRStream* stream);
    // Forgets every stream and resets the settings (the H.264 slice test stays).
    void Clear();
    size_t StreamCount() const { return streams_.size(); }

    SRRootSettings& Settings() { return settings_; }
    const SRRootSettings& Settings() const { return settings_; }
    // The copies of the filter's "Always PTS navigation" and "Disable IDR search".
    void SetAlwaysPTSNavigation(bool on) { settings_.alwaysPTSNavigation = on ? 1 : 0; }
    void SetH264SliceTest(bool on) { settings_.h264SliceTest = on ? 1 : 0; }

    NavOutsideSeeking* OutsideSeeking() const { return outside_; }

private:
    NavOutsideSeeking* const outside_;
    SRRootSettings settings_;
    std::vector<std::unique_ptr<SRStream>> streams_;
};

}  // namespace DMX
