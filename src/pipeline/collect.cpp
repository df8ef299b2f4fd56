// collect_segments: the jobs' states in table order, the windows' log2 ratios and the segments.
#include <cmath>
#include <utility>

#include "copyhmm_segment.h"
#include "core/parallel_for.h"
#include "models/gc_curve.h"
#include "pipeline/fitted_windows.h"
#include "pipeline/pipeline.h"
#include "pipeline/segments.h"
#include "pipeline/windows.h"

namespace copyhmm {

double copy_ratio(const FitSettings &fit, int state) { return fit.K[state]; }

int whole_copies(double copies, int normal) {
    const double below = std::floor(copies);
    if (copies - below != 0.5) return static_cast<int>(std::lround(copies));
    if (copies > normal || below == 0.0) return static_cast<int>(below) + 1;
    return static_cast<int>(below);
}

int copy_number(const FitSettings &fit, int state) { return whole_copies(2.0 * fit.K[state], 2); }

int copy_number(const GenomePlan &plan, std::size_t chrom, int state) {
    if (plan.sex.chromosomes.empty()) return copy_number(plan.fit, state);
    const ChromosomeExpectation &e = plan.sex.chromosomes[chrom];
    return whole_copies(e.copies_per_ratio * plan.fit.K[state], e.normal_copies);
}

int normal_copies(const GenomePlan &plan, std::size_t chrom) {
    return plan.sex.chromosomes.empty() ? 2 : plan.sex.chromosomes[chrom].normal_copies;
}

double chromosome_c0(const GenomePlan &plan, std::size_t chrom) {
    if (plan.sex.chromosomes.empty()) return plan.fit.c0;
    return plan.fit.c0 * plan.sex.chromosomes[chrom].ratio_shift;
}

double fitted_log2_ratio(const GenomePlan &plan, const ChromosomeJob &job, std::size_t i) {
    double log2_ratio = window_log2_ratio(job.sample[i], job.control[i], chromosome_c0(plan, job.chrom));
    const double shift = plan.fit.gc_curve.empty() || job.gc.empty()
                             ? 0.0
                             : gc_curve_shift(plan.fit.gc_curve, job.gc[i]);
    if (shift != 0.0) log2_ratio -= shift / std::log(2.0);
    return log2_ratio;
}

namespace {

// The mean of v over a run's windows, summed in window order (NaN when any is).
double run_mean(const std::vector<double> &v, const StateRun &s) {
    double sum = 0.0;
    for (int i = s.first; i <= s.last; ++i) sum += v[static_cast<std::size_t>(i)];
    return sum / (s.last - s.first + 1);
}

}  // namespace

Segmentation collect_segments(const WindowTable &table, GenomePlan plan,
                              std::vector<ChromosomeFit> fits, int threads) {
    Segmentation g;
    const std::size_t n_chrom = table.chrom_names.size();
    // The columns filled side by side, each one's pages first touched on its own thread.
    parallel_for(3, threads, [&](int c) {
        if (c == 0) g.state.assign(table.size(), -1);
        if (c == 1) g.log2_ratio.assign(table.size(), std::nan(""));
        if (c == 2) g.posterior.assign(table.size(), std::nan(""));
    });
    g.chromosomes.resize(n_chrom);
    for (std::size_t c = 0; c < n_chrom; ++c)
        g.chromosomes[c].n_windows = table.chrom_first[c + 1] - table.chrom_first[c];

    // The fitted windows of the genome in table order, as the shared rules take them, with
    // their log2 ratios (GC-corrected when the plan has a curve). A window the model masked has no
    // state, no log2 ratio and no part in a segment, as a dropped window.
    const FittedWindows w = fitted_windows(plan, fits, threads);
    const std::vector<int> &chrom = w.chrom, &state = w.state;
    const std::vector<double> &log2_ratio = w.log2_ratio, &posterior = w.posterior;
    const std::vector<std::size_t> &window = w.window;
    for_blocks(static_cast<int>(window.size()), threads, [&](int first, int last) {
        for (std::size_t k = static_cast<std::size_t>(first); k < static_cast<std::size_t>(last); ++k) {
            g.state[window[k]] = state[k];
            g.log2_ratio[window[k]] = log2_ratio[k];
            g.posterior[window[k]] = posterior[k];
        }
    });
    for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
        ChromosomeJob &job = plan.jobs[j];
        ChromosomeSummary &summary = g.chromosomes[job.chrom];
        summary.fitted = true;
        summary.n_fitted += w.first[j + 1] - w.first[j];
        fits[j].state.clear();
        fits[j].posterior.clear();
        summary.fit = std::move(fits[j]);
        job = ChromosomeJob{job.chrom, {}, {}, {}, {}, {}, {}, job.ratio_shift};
    }

    for (const StateRun &s : state_runs(chrom.size(), chrom.data(), state.data(), log2_ratio.data()))
        g.segments.push_back({static_cast<std::size_t>(chrom[s.first]), window[s.first],
                              window[s.last], s.last - s.first + 1, s.state, s.mean,
                              run_mean(posterior, s)});
    g.plan = std::move(plan);
    return g;
}

}  // namespace copyhmm
