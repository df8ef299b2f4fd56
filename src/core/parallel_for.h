// A loop whose iterations are independent, spread over threads.
#ifndef COPYHMM_CORE_PARALLEL_FOR_H
#define COPYHMM_CORE_PARALLEL_FOR_H

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace chmm {

// task(i) for every i in 0 .. n - 1, each once, on at most `threads` threads, the caller's among
// them; with one thread, in ascending i on the caller's. The first exception a task throws is
// rethrown once every thread has ended.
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
    auto work = [&]() {
        for (int i; (i = next++) < n;) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                next = n;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < n_threads; ++t) pool.emplace_back(work);
    work();
    for (auto &t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace chmm

#endif
