/*
 * Gathers the windows that have a state, from all jobs, into parallel flat columns in plan order.
 * A serial pass over the jobs sets the offsets first and gives the column sizes. The jobs'
 * windows, seen as one long run, are then cut into blocks and walked twice, once to count and once
 * to copy. The running sum of the counts gives each block its own output range, so threads write
 * without locks and the order does not depend on how many there are.
 */
#include "pipeline/fitted_windows.h"

#include <algorithm>
#include <cmath>

#include "core/parallel_for.h"

namespace copyhmm {

FittedWindows fitted_windows(const GenomePlan &plan, const std::vector<ChromosomeFit> &fits,
                             int threads) {
    FittedWindows w;
    const std::size_t jobs = plan.jobs.size();
    // The jobs' windows one after another: job j's are from job_first[j] on.
    std::vector<std::size_t> job_first(jobs + 1, 0);
    // One entry past the last job, so that job j's fitted windows span first[j] to first[j + 1],
    // an empty span when all are masked.
    w.first.assign(jobs + 1, 0);
    for (std::size_t j = 0; j < jobs; ++j) {
        job_first[j + 1] = job_first[j] + plan.jobs[j].window.size();
        std::size_t fitted = 0;
        for (int s : fits[j].state) fitted += s >= 0;
        w.first[j + 1] = w.first[j] + fitted;
    }
    const std::size_t n = job_first[jobs], m = w.first[jobs];
    // The columns sized side by side, each one's pages first touched on its own thread.
    parallel_for(5, threads, [&](int c) {
        switch (c) {
            case 0: return w.chrom.resize(m);
            case 1: return w.state.resize(m);
            case 2: return w.log2_ratio.resize(m);
            case 3: return w.posterior.resize(m);
            default: return w.window.resize(m);
        }
    });
    const int blocks = threads < 2 ? 1
                                   : static_cast<int>(std::max<std::size_t>(
                                         1, std::min<std::size_t>(4 * threads, n / kMinBlock)));
    // Rounded down, so blocks meet without gap or overlap: n = 10 in 4 blocks starts at 0, 2, 5
    // and 7 and ends at 10.
    const auto block_first = [&](int b) { return n * static_cast<std::size_t>(b) / blocks; };
    // Each block's fitted windows counted, then copied from the block's place.
    std::vector<std::size_t> before(static_cast<std::size_t>(blocks) + 1, 0);
    const auto walk = [&](int b, auto &&visit) {
        const std::size_t from = block_first(b), to = block_first(b + 1);
        if (from == to) return;
        std::size_t j = static_cast<std::size_t>(
            std::upper_bound(job_first.begin(), job_first.end(), from) - job_first.begin() - 1);
        for (std::size_t at = from; at < to; ++at) {
            while (at >= job_first[j + 1]) ++j;
            const std::size_t i = at - job_first[j];
            if (fits[j].state[i] >= 0) visit(j, i);
        }
    };
    parallel_for(blocks, threads, [&](int b) {
        std::size_t k = 0;
        walk(b, [&](std::size_t, std::size_t) { ++k; });
        // Stored one place on, so that the sum below yields starts: counts 3, 0, 2 become 0, 3, 3,
        // 5.
        before[static_cast<std::size_t>(b) + 1] = k;
    });
    for (int b = 0; b < blocks; ++b) before[b + 1] += before[b];
    parallel_for(blocks, threads, [&](int b) {
        std::size_t k = before[static_cast<std::size_t>(b)];
        walk(b, [&](std::size_t j, std::size_t i) {
            const ChromosomeJob &job = plan.jobs[j];
            w.chrom[k] = static_cast<int>(job.chrom);
            w.state[k] = fits[j].state[i];
            w.log2_ratio[k] = fitted_log2_ratio(plan, job, i);
            // A fit without posteriors has an empty vector, which must not be indexed.
            w.posterior[k] = fits[j].posterior.empty() ? std::nan("") : fits[j].posterior[i];
            w.window[k] = job.window[i];
            ++k;
        });
    });
    return w;
}

}  // namespace copyhmm
