/*
 * Checks that CCritSec can be taken again by the thread that holds it, shuts other threads out,
 * and reports ownership for the calling thread through CritCheckIn and CritCheckOut.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/DShow.h"

namespace {

TEST(CCritSecTest, IsReentrantAndKnowsItsOwner) {
    CCritSec lock;
    EXPECT_FALSE(CritCheckIn(&lock));
    {
        CAutoLock outer(&lock);
        EXPECT_TRUE(CritCheckIn(&lock));
        {
            CAutoLock inner(&lock);
            EXPECT_TRUE(CritCheckIn(&lock));
        }
        EXPECT_TRUE(CritCheckIn(&lock));  // still held by the outer scope
    }
    EXPECT_FALSE(CritCheckIn(&lock));
    EXPECT_TRUE(CritCheckOut(&lock));
}

TEST(CCritSecThreadTest, ExcludesOtherThreads) {
    CCritSec lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            // The increment is not atomic, so the total reaches 2 * 20000 = 40000 reliably only if
            // the nested locks exclude the other thread.
            CAutoLock hold(&lock);
            CAutoLock again(&lock);
            ++counter;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

TEST(CCritSecThreadTest, OwnershipIsPerThread) {
    CCritSec lock;
    CAutoLock hold(&lock);
    // Starts true so that a pass needs the other thread's answer.
    bool heldElsewhere = true;
    std::thread other([&] { heldElsewhere = CritCheckIn(&lock) != FALSE; });
    other.join();
    EXPECT_FALSE(heldElsewhere);
}

}  // namespace
