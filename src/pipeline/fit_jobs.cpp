// fit_jobs: the genome scheduler, and the rule by which the jobs running at once share threads.
#include <algorithm>
#include <chrono>
#include <exception>
#include <new>

#include "core/parallel_for.h"
#include "pipeline/pipeline.h"

namespace copyhmm {

// Runs the jobs' fits in a parallel loop, in order of size, and files each result under its index
// in the plan, so the running order never shows in the output. The thread share is worked out
// once, before the loop starts, and is the same for every fit: with 8 threads and 3 jobs, 3 run at
// once and each fit gets 8 / 3 = 2. A standard exception from a fit or from the callback leaves
// the loop body as a JobError carrying the job's index.
int threads_per_fit(int threads, std::size_t jobs) {
    const int available = std::max(threads, 1);
    const std::size_t at_once =
        std::max<std::size_t>(1, std::min(static_cast<std::size_t>(available), jobs));
    return std::min(kMaxFitThreads, std::max(1, available / static_cast<int>(at_once)));
}

namespace {

// The jobs' indices, the most windows first, ties in genome order.
std::vector<std::size_t> largest_first(const std::vector<ChromosomeJob> &jobs) {
    std::vector<std::size_t> order(jobs.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&jobs](std::size_t a, std::size_t b) {
        return jobs[a].window.size() > jobs[b].window.size();
    });
    return order;
}

}  // namespace

std::vector<ChromosomeFit> fit_jobs(const GenomePlan &plan, int threads,
                                    const std::vector<std::string> &trace_paths,
                                    const JobDone &on_done) {
    const std::vector<std::size_t> order = largest_first(plan.jobs);
    const int per_fit = threads_per_fit(threads, order.size());
    std::vector<ChromosomeFit> fits(plan.jobs.size());
    parallel_for(static_cast<int>(order.size()), threads, [&](int i) {
        const std::size_t j = order[static_cast<std::size_t>(i)];
        const ChromosomeJob &job = plan.jobs[j];
        try {
            const auto t0 = std::chrono::steady_clock::now();
            // order is a permutation and fits already has its full size, so each iteration writes
            // its own element and needs no lock.
            fits[j] = fit_job(plan.fit, job, trace_paths[job.chrom], per_fit);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
            if (on_done) on_done(j, fits[j], took.count());
        } catch (const std::bad_alloc &e) {
            // bad_alloc is itself a std::exception, so its handler has to come first.
            throw JobError(j, true, e.what());
        } catch (const std::exception &e) {
            throw JobError(j, false, e.what());
        }
    });
    return fits;
}

}  // namespace copyhmm
