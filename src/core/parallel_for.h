// A loop whose iterations are independent, spread over threads.
#ifndef COPYHMM_CORE_PARALLEL_FOR_H
#define COPYHMM_CORE_PARALLEL_FOR_H

#include <algorithm>
#include <atomic>
#include <exception>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/thread_pool.h"

namespace copyhmm {

// task(i) for every i in 0 .. n - 1, each once, on at most `threads` threads, the caller's among
// them; with one thread, in ascending i on the caller's. The first exception a task throws is
// rethrown once every thread has ended. Within a run that holds a ThreadPool the other threads
// are its idle workers (the caller takes the first task itself, so that a loop whose first
// task watches for the host's interrupt always has it on the caller's thread); elsewhere they
// are started for the loop, and a thread the system cannot start leaves its share to the
// threads already running. Tasks are taken in ascending i, so a task may wait for the
// progress of one with a lower i.
template <class Task>
void parallel_for(int n, int threads, Task task) {
    const int n_threads = std::max(1, std::min(threads, n));
    if (n_threads == 1) {
        for (int i = 0; i < n; ++i) task(i);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto attempt = [&](int i) {
        try {
            task(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            next = n;
        }
    };
    auto work = [&]() {
        for (int i; (i = next++) < n;) attempt(i);
    };
    if (ThreadPool *const shared = ThreadPool::current()) {
        // Task 0 is the caller's before any helper can take a task; it runs once they may.
        next = 1;
        auto caller_first = [&]() {
            attempt(0);
            work();
        };
        shared->run(n_threads - 1, work, caller_first);
        if (failure) std::rethrow_exception(failure);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 1; t < n_threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (auto &t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// task(first, last) over blocks that cover 0 .. n - 1 in order, four per thread but none
// shorter than kMinBlock items (so a short series starts no idle threads); with one thread,
// one block on the caller's.
constexpr int kMinBlock = 1024;

template <class Task>
void for_blocks(int n, int threads, Task task) {
    const int64_t wanted = threads > 1 ? 4 * static_cast<int64_t>(threads) : 1;
    const int blocks = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(wanted, n / kMinBlock)));
    parallel_for(blocks, threads, [&](int i) {
        task(static_cast<int>(static_cast<int64_t>(n) * i / blocks),
             static_cast<int>(static_cast<int64_t>(n) * (i + 1) / blocks));
    });
}

}  // namespace copyhmm

#endif
