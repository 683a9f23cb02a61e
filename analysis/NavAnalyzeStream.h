#pragma once
// The analysis driver: parses chosen stretches of the source through the
// navigation parser with every stream's analyser subscribed, until the
// analysers say they have what they need: first the head, then ten sample
// points spread over the file, then windows growing backwards from the end.
// The analysers write the streams' first and last times and bit rates into
// their records. Made on the stack for one analysis; no lock of its own (the
// navigation lock is held by the caller).
//
// The analysers are subscribed only while a call runs: every return, a
// failure or an exception included, unsubscribes them all.

#include <cstdint>
#include <list>

#include "platform/Platform.h"

namespace DMX {

class NavParser;
class SRRoot;
class SRStream;
struct EConfig;

class NavAnalyzeStream {
public:
    explicit NavAnalyzeStream(NavParser* parser) : parser_(parser) {}
    NavAnalyzeStream(const NavAnalyzeStream&) = delete;
    NavAnalyzeStream& operator=(const NavAnalyzeStream&) = delete;
    virtual ~NavAnalyzeStream();

    // The analysis at connection: the head, then (mode "Normal" with usable
    // timestamps) the samples, then (unless "Simplest") the tail. S_OK, or
    // S_FALSE when the tail reached the start of the file with an analyser
    // unsatisfied; E_FAIL when the data ended before the head satisfied
    // them; a parser failure as it came. length: the source's bytes.
    HRESULT Analyze(SRRoot& root, int64_t length, const EConfig& config);
    // The tail alone, for a source that has grown: S_OK or a failure.
    HRESULT AnalyzeTail(SRRoot& root, int64_t length, const EConfig& config);

    HRESULT ScanHead();
    HRESULT ScanSamples(int64_t length);
    // Parses [from, to) and asks every analyser, in list order, about the
    // tail: 0 when all answered true, else 1; or a parser failure. toEnd:
    // the window ends at the source's end, so the parse runs on until the
    // parser reports the end of the data.
    HRESULT ScanRange(int64_t from, int64_t to, bool toEnd = false);
    HRESULT ScanTail(int64_t length);

private:
    void Subscribe(SRRoot& root);
    void Unsubscribe();

    NavParser* const parser_;
    std::list<SRStream*> streams_;
};

}  // namespace DMX
