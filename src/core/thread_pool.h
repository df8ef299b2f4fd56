// Worker threads started once for a run and reused by every parallel loop in it, rather than
// started and joined by each loop (a run makes thousands of short loops).
//
// A ThreadPool made on a thread becomes that thread's current pool for its lifetime, and every
// worker's; parallel_for (core/parallel_for.h) hands its loops to the current pool. A loop is
// posted with the number of helpers it may take; the thread that posts it works on it too and
// waits only for the helpers that joined, so a loop posted from inside another loop (a fit's
// passes inside the scheduler's fits) takes the workers that are idle and never waits for one
// that is busy: no thread is started from a worker, and nothing waits on work not yet begun.
// A pool made where one is already current starts no threads and leaves the current one.
#ifndef COPYHMM_CORE_THREAD_POOL_H
#define COPYHMM_CORE_THREAD_POOL_H

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace copyhmm {

class ThreadPool {
public:
    // threads - 1 workers beside the calling thread; fewer if the system cannot start them.
    explicit ThreadPool(int threads) {
        if (current() != nullptr) return;
        // Room for every worker first, so that nothing but a thread's start can fail once one
        // has started.
        workers_.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
        for (int t = 1; t < threads; ++t) {
            try {
                workers_.emplace_back([this] { serve(); });
            } catch (const std::system_error &) {
                break;
            }
        }
        owner_ = true;
        current() = this;
    }
    ~ThreadPool() {
        if (!owner_) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : workers_) t.join();
        current() = nullptr;
    }
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // The pool serving the calling thread; null when there is none.
    static ThreadPool *&current() {
        static thread_local ThreadPool *pool = nullptr;
        return pool;
    }

    // work() on at most `helpers` idle workers at once and own() on the calling thread;
    // returns once every call has returned. Neither may throw, and each must end by itself
    // once its share is done (each call takes items until none is left).
    template <class Work, class Own>
    void run(int helpers, Work &work, Own &own) {
        const int wanted = std::min(helpers, static_cast<int>(workers_.size()));
        if (wanted < 1) {
            own();
            return;
        }
        Job job{&call<Work>, &work, wanted, 0};
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(&job);
        }
        for (int k = 0; k < wanted; ++k) wake_.notify_one();
        own();
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        done_.wait(lock, [&job] { return job.active == 0; });
    }

private:
    struct Job {
        void (*run)(void *);
        void *work;
        int open;    // helpers it may still take
        int active;  // helpers working on it
    };

    template <class Work>
    static void call(void *work) {
        (*static_cast<Work *>(work))();
    }

    void serve() {
        current() = this;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Job *job = nullptr;
            wake_.wait(lock, [&] {
                if (stopping_) return true;
                for (Job *j : jobs_)
                    if (j->open > 0) {
                        job = j;
                        return true;
                    }
                return false;
            });
            if (job == nullptr) return;
            --job->open;
            ++job->active;
            lock.unlock();
            job->run(job->work);
            lock.lock();
            if (--job->active == 0) done_.notify_all();
        }
    }

    bool owner_ = false;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<Job *> jobs_;
    std::vector<std::thread> workers_;
};

}  // namespace copyhmm

#endif
