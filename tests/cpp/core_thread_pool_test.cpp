// Parallel loops on a run's pool of workers: every task once, loops inside loops, failures
// carried to the caller, the first task on the caller's thread, and no thread beyond the pool's.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel_for.h"
#include "core/thread_pool.h"

namespace {

using copyhmm::parallel_for;
using copyhmm::ThreadPool;

// Each (outer, inner) pair of a loop inside a loop, counted; with and without a pool.
TEST(ThreadPool, RunsEveryTaskOfNestedLoopsOnce) {
    struct Case {
        int pool, outer, inner, threads;
    };
    const Case cases[] = {{0, 7, 5, 3}, {4, 7, 5, 3}, {4, 1, 9, 4}, {4, 9, 1, 8},
                          {2, 3, 3, 1}, {8, 40, 40, 8}, {4, 0, 3, 4}};
    for (const Case &c : cases) {
        std::unique_ptr<ThreadPool> pool(c.pool > 0 ? new ThreadPool(c.pool) : nullptr);
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.outer * c.inner));
        parallel_for(c.outer, c.threads, [&](int i) {
            parallel_for(c.inner, c.threads, [&](int j) { ++seen[static_cast<std::size_t>(i * c.inner + j)]; });
        });
        for (std::size_t k = 0; k < seen.size(); ++k)
            EXPECT_EQ(seen[k].load(), 1) << "pool " << c.pool << " outer " << c.outer << " cell " << k;
    }
}

TEST(ThreadPool, CarriesATasksFailureToTheCallerAndStaysUsable) {
    const ThreadPool pool(4);
    for (int failing : {0, 5, 11}) {
        EXPECT_THROW(parallel_for(12, 4, [&](int i) {
                         parallel_for(3, 4, [&](int) {
                             if (i == failing) throw std::runtime_error("task failed");
                         });
                     }),
                     std::runtime_error)
            << failing;
    }
    std::atomic<int> total{0};
    parallel_for(100, 4, [&](int i) { total += i; });
    EXPECT_EQ(total.load(), 4950);
}

// The first task is the caller's, and later tasks may wait on its progress (as a chain's
// block takers wait on its passes).
TEST(ThreadPool, GivesTheFirstTaskToTheCallerAndLetsLaterTasksWaitOnIt) {
    const ThreadPool pool(4);
    const std::thread::id caller = std::this_thread::get_id();
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> first_done{false};
        std::thread::id first_on;
        parallel_for(4, 4, [&](int i) {
            if (i == 0) {
                first_on = std::this_thread::get_id();
                first_done = true;
            } else {
                while (!first_done) std::this_thread::yield();
            }
        });
        EXPECT_EQ(first_on, caller);
    }
}

// Loop after loop, and under a second pool made inside the run, the tasks run on the caller and
// the first pool's workers only.
TEST(ThreadPool, StartsNoThreadsBeyondTheRunsPool) {
    const ThreadPool pool(3);
    std::mutex m;
    std::set<std::thread::id> ids;
    const auto record = [&](int) {
        const std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
    };
    for (int round = 0; round < 20; ++round) parallel_for(30, 3, record);
    {
        const ThreadPool inner(8);
        EXPECT_EQ(ThreadPool::current(), &pool);
        for (int round = 0; round < 20; ++round) parallel_for(30, 8, record);
    }
    EXPECT_EQ(ThreadPool::current(), &pool);
    EXPECT_LE(ids.size(), 3u);
}

}  // namespace
