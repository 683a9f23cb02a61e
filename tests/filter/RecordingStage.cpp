/*
 * Plays the parser's part for a feeding thread: it takes bytes, files them under the current pass
 * and notes irregularities as text instead of failing. Parse and EndOfInput change the state under
 * one mutex and then notify, which wakes tests blocked in the WaitFor calls. The getters return
 * copies made under the same lock, so a test can inspect them while feeding goes on.
 */
#include "tests/filter/RecordingStage.h"

#include <algorithm>
#include <chrono>

namespace FilterTest {

// The caller must already hold mutex_, which cannot be locked twice by one thread.
void RecordingStage::Take(int64_t position, const BYTE* data, int64_t count, bool discontinuity) {
    if (discontinuity || passes_.empty() || passes_.back().ended) {
        if (!discontinuity && !passes_.empty()) faults_ += "a pass began without a discontinuity; ";
        passes_.push_back(Pass{position, {}, false});
    }
    Pass& pass = passes_.back();
    const int64_t expected = pass.start + static_cast<int64_t>(pass.bytes.size());
    if (position != expected) {
        faults_ += "bytes at " + std::to_string(position) + " where " + std::to_string(expected) + " was next; ";
    }
    // A negative count would give insert a reversed range.
    if (count < 0) {
        faults_ += "a negative count; ";
        return;
    }
    pass.bytes.insert(pass.bytes.end(), data, data + count);
}

HRESULT RecordingStage::Parse(int64_t position, BYTE* data, int64_t* count, bool discontinuity) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked before taking anything, so the call that crosses the limit still succeeds: with a
    // limit of 100 and calls of 80, the third one fails.
    if (failAfter_ >= 0 && consumed_ >= failAfter_) {
        *count = 0;
        return E_FAIL;
    }
    int64_t take = *count;
    switch (mode_) {
        case Mode::All: break;
        // A count below 187 consumes nothing.
        case Mode::AllBut187: take = std::max<int64_t>(take - 187, 0); break;
        // Of 400 bytes, 376 are taken.
        case Mode::Packets: take -= take % 188; break;
    }
    Take(position, data, take, discontinuity);
    consumed_ += take;
    *count = take;
    changed_.notify_all();
    return S_OK;
}

HRESULT RecordingStage::EndOfInput(int64_t position, BYTE* data, int64_t count, bool discontinuity) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Even without bytes, a discontinuity or a first call opens a pass, so there is one to mark as
    // ended.
    if (count > 0 || discontinuity || passes_.empty()) Take(position, data, count, discontinuity);
    if (!passes_.empty()) passes_.back().ended = true;
    consumed_ += count;
    ++ends_;
    changed_.notify_all();
    return S_OK;
}

void RecordingStage::FailAfter(int64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAfter_ = bytes;
}

bool RecordingStage::WaitForEnds(int ends, int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before sleeping, so earlier ends count too.
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return ends_ >= ends; });
}

bool RecordingStage::WaitForBytes(int64_t bytes, int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return consumed_ >= bytes; });
}

std::vector<RecordingStage::Pass> RecordingStage::Passes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return passes_;
}

int RecordingStage::Ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
}

int64_t RecordingStage::Consumed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return consumed_;
}

std::string RecordingStage::Faults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
}

}  // namespace FilterTest
