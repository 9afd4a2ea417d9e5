/*
 * Runs numbered jobs on worker threads and checks how they are waited for, handed out, cancelled
 * and how they fail. finish(i) returns once job i has ended, and runs it on the calling thread if
 * nobody has begun it. The job functions use local variables by reference, so these are declared
 * before the Jobs object and outlive it.
 */
#include "platform/Jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvanta::platform {
namespace {

TEST(Jobs, EveryJobRunsOnceWhateverOrderItIsAskedFor) {
    constexpr std::size_t count = 500;
    std::vector<std::atomic<int>> runs(count);
    Jobs jobs(count, [&](std::size_t i) { ++runs[i]; });
    EXPECT_EQ(jobs.size(), count);
    // Counts from 499 down to 0. The test comes before the decrement because an unsigned index
    // can't go below zero.
    for (std::size_t i = count; i-- > 0;) {
        EXPECT_TRUE(jobs.finish(i));
        EXPECT_TRUE(jobs.done(i));
    }
    for (const auto& run : runs) {
        EXPECT_EQ(run, 1);
    }
}

TEST(Jobs, AJobNobodyHasBegunRunsOnTheThreadThatAsks) {
    // Every worker is held by a job that waits for this thread; the last job can only be done here.
    const std::size_t held = workerCount();
    std::latch release(1);
    std::atomic<int> waiting{0};
    std::thread::id ranOn;
    Jobs jobs(held + 1, [&](std::size_t i) {
        if (i < held) {
            ++waiting;
            release.wait();
        } else {
            ranOn = std::this_thread::get_id();
        }
    });
    // Has to come before the release: with the workers held, a finish() that just waited for one
    // of them would never return.
    EXPECT_TRUE(jobs.finish(held));
    release.count_down();
    for (std::size_t i = 0; i < held; ++i) {
        EXPECT_TRUE(jobs.finish(i));
    }
    if (waiting == static_cast<int>(held)) {
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }
}

TEST(Jobs, NextHandsOutEveryJobOnce) {
    constexpr std::size_t count = 300;
    Jobs jobs(count, [](std::size_t) {});
    // A multiset keeps duplicates, so an index handed out twice shows in the counts; a plain set
    // would hide it.
    std::multiset<std::size_t> seen;
    while (const auto i = jobs.next()) {
        EXPECT_TRUE(jobs.done(*i));
        seen.insert(*i);
    }
    ASSERT_EQ(seen.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(seen.count(i), 1u);
    }
    EXPECT_FALSE(jobs.next());
}

TEST(Jobs, CancelledJobsNeverBeginAndRunningOnesEndFirst) {
    constexpr std::size_t count = 1000;
    std::latch started(1);
    std::latch release(1);
    std::vector<std::atomic<int>> runs(count);
    std::atomic<bool> firstEnded{false};
    Jobs jobs(count, [&](std::size_t i) {
        ++runs[i];
        if (i == 0) {
            started.count_down();
            release.wait();
            firstEnded = true;
        }
    });
    // Another thread asks for job 0, since that call stays blocked until the release.
    std::thread asker([&] { jobs.finish(0); });
    // Cancelling before job 0 has begun would drop it, and nothing would be left running for
    // cancel() to wait for.
    started.wait();
    std::thread releaser([&] {
        // The pause gives this test's main thread time to enter cancel() while job 0 is still
        // held. If cancel() did not wait, firstEnded would most likely still be false when it is
        // checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.count_down();
    });
    jobs.cancel();
    EXPECT_TRUE(firstEnded);
    // A job is done exactly when it ran; none begins after the cancel.
    for (std::size_t i = 0; i < count; ++i) {
        // For a job that was dropped, finish() returns false; it neither runs it nor waits.
        EXPECT_EQ(jobs.finish(i), runs[i] == 1) << i;
        EXPECT_LE(runs[i], 1);
    }
    asker.join();
    releaser.join();
}

TEST(Jobs, FailuresComeBackToTheCaller) {
    Jobs jobs(3, [](std::size_t i) {
        if (i == 1) {
            throw std::runtime_error("job 1 failed");
        }
    });
    EXPECT_TRUE(jobs.finish(0));
    try {
        // The exception is thrown again in the thread that asks for job 1; the jobs before and
        // after it still finish normally.
        jobs.finish(1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "job 1 failed");
    }
    EXPECT_TRUE(jobs.finish(2));

    try {
        parallelFor(100, [](std::size_t i) {
            if (i == 40 || i == 70) {
                throw std::runtime_error("item " + std::to_string(i));
            }
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        // Two items throw, and the one with the lower index is reported, whichever thread fails
        // first.
        EXPECT_STREQ(error.what(), "item 40");
    }
    std::vector<int> squares(1000);
    // Each item writes to its own element, so no lock is needed. The largest square, 999 * 999 =
    // 998,001, fits an int.
    parallelFor(squares.size(), [&](std::size_t i) { squares[i] = static_cast<int>(i * i); });
    for (std::size_t i = 0; i < squares.size(); ++i) {
        EXPECT_EQ(squares[i], static_cast<int>(i * i));
    }
}

} // namespace
} // namespace orvanta::platform
