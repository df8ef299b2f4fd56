// collect_segments: the jobs' states in table order, the windows' log2 ratios and the segments.
#include <cmath>
#include <utility>

#include "copyhmm_segment.h"
#include "pipeline/pipeline.h"

namespace copyhmm {

double copy_ratio(const FitSettings &fit, int state) { return fit.K[state]; }

int copy_number(const FitSettings &fit, int state) {
    return static_cast<int>(std::lround(2.0 * fit.K[state]));
}

Segmentation collect_segments(const WindowTable &table, GenomePlan plan,
                              std::vector<ChromosomeFit> fits) {
    Segmentation g;
    const std::size_t n_chrom = table.chrom_names.size();
    g.state.assign(table.size(), -1);
    g.log2_ratio.assign(table.size(), std::nan(""));
    g.chromosomes.resize(n_chrom);
    for (std::size_t c = 0; c < n_chrom; ++c)
        g.chromosomes[c].n_windows = table.chrom_first[c + 1] - table.chrom_first[c];

    // The fitted windows of the genome in table order, as the shared rules take them.
    std::vector<int> chrom, state, sample, control;
    std::vector<std::size_t> window;
    for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
        ChromosomeJob &job = plan.jobs[j];
        ChromosomeSummary &summary = g.chromosomes[job.chrom];
        summary.fitted = true;
        summary.n_fitted = job.window.size();
        for (std::size_t i = 0; i < job.window.size(); ++i) {
            g.state[job.window[i]] = fits[j].state[i];
            chrom.push_back(static_cast<int>(job.chrom));
            state.push_back(fits[j].state[i]);
            sample.push_back(job.sample[i]);
            control.push_back(job.control[i]);
            window.push_back(job.window[i]);
        }
        fits[j].state.clear();
        summary.fit = std::move(fits[j]);
        job = ChromosomeJob{job.chrom, {}, {}, {}, {}};
    }

    int n = static_cast<int>(chrom.size());
    std::vector<double> log2_ratio(chrom.size());
    copyhmm_log2_ratio(&n, sample.data(), control.data(), &plan.fit.c0, log2_ratio.data());
    for (int i = 0; i < n; ++i) g.log2_ratio[window[i]] = log2_ratio[i];

    int m = 0;
    std::vector<int> first(chrom.size()), last(chrom.size()), seg_state(chrom.size());
    std::vector<double> seg_mean(chrom.size());
    copyhmm_collapse_segments(&n, chrom.data(), state.data(), log2_ratio.data(), &m,
                              first.data(), last.data(), seg_state.data(), seg_mean.data());
    for (int s = 0; s < m; ++s)
        g.segments.push_back({static_cast<std::size_t>(chrom[first[s]]), window[first[s]],
                              window[last[s]], last[s] - first[s] + 1, seg_state[s],
                              seg_mean[s]});
    g.plan = std::move(plan);
    return g;
}

}  // namespace copyhmm
