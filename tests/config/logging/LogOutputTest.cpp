#include "config/logging/LogOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/config/logging/LogTestSupport.h"
#include "tests/support/ScopedRegistry.h"

namespace {

// The first use may come from several threads at once: one logger is made.
TEST(LogOutputThreadTest, ConcurrentFirstUseMakesOneLogger) {
    TestSupport::ScopedRegistry registry;  // the logger may write its registry defaults
    const uint32_t before = LogOutput::CreationCount();
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    std::vector<Logging*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            seen[i] = LogOutput::Instance();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (Logging* logger : seen) EXPECT_EQ(logger, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_LE(LogOutput::CreationCount(), before + 1);
    EXPECT_EQ(LogOutput::Instance(), seen[0]);
    LogTest::DeleteDebugKey(Platform::Utf8FromWide(seen[0]->ModuleName()));
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Code that runs at exit after the logger was destroyed gets a new one.
TEST(LogOutputDeathTest, AskedForAfterItsDestructionAtExitItIsMadeAgain) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::ScopedRegistry* registry = new TestSupport::ScopedRegistry;
            (void)registry;
            // Registered first, so it runs after the logger's own exit handler.
            std::atexit([] {
                Logging* again = LogOutput::Instance();
                std::_Exit(again != nullptr && LogOutput::CreationCount() == 2 ? 3 : 4);
            });
            if (LogOutput::Instance() == nullptr || LogOutput::CreationCount() != 1) std::_Exit(5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}
#endif

}  // namespace
