/*
 * Runs the ownership claim and the locks from several threads at once. Threads are joined before
 * their results are read, so the checks themselves need no lock.
 */
#include "parser/framework/BaseRelation.h"
#include "parser/framework/CriticalSection.h"

#include "tests/parser/framework/FrameworkTestDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using FrameworkTest::RecordingStream;

TEST(BaseRelationThreadTest, ConcurrentConstructionClaimsEachOwnObject) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Holds the early threads back so that the loops overlap instead of running one after
            // another.
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kRounds; ++i) {
                auto* parent = new RecordingStream();
                auto* child = new RecordingStream();
                // Built right after two heap objects, so a claim left over from them or from
                // another thread would show here.
                RecordingStream local;
                if (!parent->IsHeapOwned() || !child->IsHeapOwned() || local.IsHeapOwned()) {
                    ++wrong;
                }
                parent->AddChild(child);
                // Frees child as well, so a round leaves nothing behind.
                parent->Release();
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(BaseRelationThreadTest, LibraryLockIsOneLockForEveryThread) {
    SPL::CriticalSection* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes its own array slot, so the writes do not collide.
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = &SPL::GetLibraryLock(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (auto* lock : seen) {
        EXPECT_EQ(lock, &SPL::GetLibraryLock());
    }
}

TEST(BaseRelationThreadTest, AutoLockSerialisesItsHolders) {
    SPL::CriticalSection section;
    // Deliberately not atomic: without exclusion, increments could get lost and the sum fall short
    // of 4 * 10000.
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                SPL::AutoLock lock(section);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 40000);
}

}  // namespace
