// revise_states: the model's revision of the decoded states over the whole genome;
// restore_posteriors: the posteriors of the states it changed.
#include <cmath>

#include "core/parallel_for.h"
#include "models/model_table.h"
#include "pipeline/fitted_windows.h"
#include "pipeline/pipeline.h"
#include "pipeline/windows.h"

namespace copyhmm {

std::size_t revise_states(const GenomePlan &plan, std::vector<ChromosomeFit> &fits,
                          int threads) {
    const ModelContract &model = model_contract(plan.fit.model);
    if (!plan.merge_weak_segments || !model.revise_states) return 0;
    // The fitted windows in genome order, as the outputs read their log2 ratios.
    FittedWindows w = fitted_windows(plan, fits, threads);
    std::vector<int> &state = w.state;
    const std::size_t undone =
        model.revise_states(state.size(), w.chrom.data(), w.log2_ratio.data(), state.data(), threads);
    // A window whose state the revision changed has no posterior until restore_posteriors: the
    // fit gives each window the posterior of its own decoded state only.
    std::size_t next = 0;
    for (ChromosomeFit &fit : fits)
        for (std::size_t i = 0; i < fit.state.size(); ++i) {
            int &s = fit.state[i];
            if (s < 0) continue;
            if (state[next] != s && !fit.posterior.empty()) fit.posterior[i] = std::nan("");
            s = state[next++];
        }
    return undone;
}

void restore_posteriors(const GenomePlan &plan, std::vector<ChromosomeFit> &fits, int threads) {
    std::vector<std::size_t> revised;
    for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
        const ChromosomeFit &fit = fits[j];
        bool changed = false;
        for (std::size_t i = 0; i < fit.posterior.size() && !changed; ++i)
            changed = fit.state[i] >= 0 && std::isnan(fit.posterior[i]);
        if (changed) revised.push_back(j);
    }
    // The revised chromosomes at once, the threads shared among them as among the fits: many
    // short contigs would otherwise start a pool of threads each. Each chromosome's posteriors
    // are the same bits on any number of threads.
    const int per_fit = threads_per_fit(threads, revised.size());
    parallel_for(static_cast<int>(revised.size()), threads, [&](int k) {
        const std::size_t j = revised[static_cast<std::size_t>(k)];
        job_posteriors(plan.fit, plan.jobs[j], fits[j], per_fit);
    });
}

}  // namespace copyhmm
