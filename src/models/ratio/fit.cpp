// One chromosome's fit of the ratio model: rounds of the chain's expectations
// (hmm/scaled_chain.h), the refits of the rates, the decay rate and the dispersion, then the
// most probable path and each window's posterior probability of its state on it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "copyhmm_segment.h"
#include "core/parallel_for.h"
#include "fit/golden_section.h"
#include "hmm/gap_table.h"
#include "hmm/transition_model.h"
#include "hmm/scaled_chain.h"
#include "models/ratio/emission_tables.h"
#include "models/ratio/gc_bias.h"
#include "models/ratio/refits.h"
#include "models/ratio/ratio_model.h"

namespace copyhmm {

namespace {

// The normal state (copy ratio 1), the second, as the model's states have it.
constexpr int kNormalState = 1;

struct DispersionObjective {
    RatioEmissionTables &tables;
    const std::vector<double> &weight;
};

// The negated expected log-likelihood of the emissions at dispersions exp(log_a) and
// exp(log_b), their tables and sums formed side by side.
void negated_expected(double log_a, double log_b, void *context, double *fa, double *fb) {
    auto *o = static_cast<DispersionObjective *>(context);
    const double v[2] = {std::exp(log_a), std::exp(log_b)};
    double *const f[2] = {fa, fb};
    o->tables.at_both(v, [o, &f](int j, const std::vector<double> &log_f) {
        double sum = 0.0;
        for (std::size_t i = 0; i < log_f.size(); ++i) sum += o->weight[i] * log_f[i];
        *f[j] = -sum;
    });
}

// Every row of the rates refitted, [k * S + l], diagonal 0. The searches run on the caller's
// thread, the only one that may write their warnings to the library's console; with a term per
// distinct gap they cost little.
std::vector<double> refit_rows(const ChainExpectations &e, const copyhmm::GapTable &gaps, int S, double r,
                               const std::vector<double> &weights) {
    std::vector<double> q(gaps.n_distinct()), p(static_cast<std::size_t>(S) * S);
    for (int g = 0; g < gaps.n_distinct(); ++g) q[g] = copyhmm::change_probability(gaps.length(g), r);
    for (int k = 0; k < S; ++k) refit_ratio_row(e, q, S, k, weights[k], &p[static_cast<std::size_t>(k) * S]);
    return p;
}

// The dispersion refitted under the round's posteriors, as ln v; once a round has left v in
// place (to RATIO_FIT_TOLERANCE in ln v), it is not searched again.
double refit_log_dispersion(RatioEmissionTables &tables, const ChainExpectations &e, double v, bool &settled) {
    double log_v = std::log(v);
    if (settled) return log_v;
    DispersionObjective o{tables, e.row_posterior};
    log_v = copyhmm::golden_section_min_paired(std::log(RATIO_DISPERSION_MIN), std::log(RATIO_DISPERSION_MAX),
                                     negated_expected, &o,
                                     "too many iterations in finding the dispersion, cannot converge!");
    settled = !(std::fabs(log_v - std::log(v)) > RATIO_FIT_TOLERANCE);
    return log_v;
}

// The largest change of a round: of r, of any rate, of ln v.
double round_change(double r, double r_new, const std::vector<double> &p_mat,
                    const std::vector<double> &p_new, double v, double log_v) {
    double change = std::fabs(r_new - r);
    for (std::size_t c = 0; c < p_mat.size(); ++c) change = std::fmax(change, std::fabs(p_new[c] - p_mat[c]));
    return std::fmax(change, std::fabs(log_v - std::log(v)));
}

// The gain in log-likelihood below which a round ends the fit: RATIO_FIT_GAIN, or
// RATIO_FIT_GAIN_PER_WINDOW per weighted window when more, so that a longer chromosome is not
// held to a stricter gain per window.
double least_round_gain(int n, const double *shift) {
    int weighted = n;
    if (shift)
        for (int i = 0; i < n; ++i)
            if (std::isnan(shift[i])) --weighted;
    return std::fmax(RATIO_FIT_GAIN, RATIO_FIT_GAIN_PER_WINDOW * weighted);
}

void trace_round(std::FILE *trace, int iter, double loglik, double r, double r_new, double v,
                 double log_v, const std::vector<double> &p_new, int S, double change) {
    double leave = 0.0;
    for (int l = 0; l < S; ++l) leave += p_new[static_cast<std::size_t>(S) + l];
    std::fprintf(trace, "round %d: log-likelihood %.6f, r %.6f -> %.6f, dispersion %.6g -> %.6g, "
                        "normal state's leaving rate %.6g, change %.6g\n",
                 iter, loglik, r, r_new, v, std::exp(log_v), leave, change);
}

// The rates between the caller's layout, column by column ([k + l * S]), and the fit's, row by
// row ([k * S + l]).
std::vector<double> transposed(const std::vector<double> &m, int S) {
    std::vector<double> t(static_cast<std::size_t>(S) * S);
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) t[static_cast<std::size_t>(k) * S + l] = m[static_cast<std::size_t>(k + l * S)];
    return t;
}

// The fitted values, the chromosome's log-likelihood and its most probable path into out.
void decode(RatioEmissionTables &tables, const RatioPairs &pairs, const std::vector<double> &level,
            double v, const std::vector<double> &p_mat, double r, ScaledChain &chain, RatioChromosomeFit &out) {
    chain.set_emission(tables.at(v));
    chain.set_transitions(p_mat, r);
    out.state.resize(pairs.of_window.size());
    out.log_likelihood = chain.log_likelihood_path_and_backward(out.state.data());
    // After the lead window a change before the first window costs what a change after it
    // does, so the first window alone decides which side of it a boundary falls: a lone first
    // window is not a segment of its own (as an outlier window elsewhere is not), it takes the
    // state of the window after it.
    if (out.state.size() >= 2) out.state[0] = out.state[1];
    // Masked windows (state -1) are set by the caller, after this: their posteriors are
    // replaced there by NaN too.
    out.posterior.resize(out.state.size());
    chain.state_posteriors(out.state.data(), out.posterior.data());
    out.r = r;
    out.dispersion = v;
    out.p_mat = transposed(p_mat, static_cast<int>(level.size()));
}

// The distinct pairs of n windows, in GC bins when shift is given.
RatioPairs shifted_pairs(int n, const std::int32_t *sample, const std::int32_t *control,
                         const double *shift, int threads) {
    std::vector<int> window_bin;
    std::vector<double> bin_shift;
    if (shift) gc_shift_bins(static_cast<std::size_t>(n), shift, window_bin, bin_shift);
    return ratio_pairs(static_cast<std::size_t>(n), sample, control,
                       shift ? window_bin.data() : nullptr, bin_shift, threads);
}

// A chromosome's distinct pairs and gaps, formed side by side (each on up to threads threads).
struct PairsAndGaps {
    RatioPairs pairs;
    std::unique_ptr<const copyhmm::GapTable> gaps;
};

PairsAndGaps pairs_and_gaps(int n, const std::int32_t *sample, const std::int32_t *control,
                            const double *pos, const double *shift, int threads) {
    PairsAndGaps w;
    parallel_for(2, threads, [&](int i) {
        if (i == 0) w.pairs = shifted_pairs(n, sample, control, shift, threads);
        else w.gaps = std::make_unique<const copyhmm::GapTable>(n, pos, threads);
    });
    return w;
}

// A chromosome's windows as the chain reads them: their distinct pairs, the states' levels, the
// gaps, the chain and the emission tables by dispersion. The chromosome is read as if a normal
// window lay a typical gap before its first: a change at the start then costs a change, as
// anywhere, and the first windows gather no more calls than the others.
struct ChromosomeChain {
    ChromosomeChain(int n, const std::int32_t *sample, const std::int32_t *control,
                    const double *pos, const std::vector<double> &K, const RatioLevels &levels,
                    int threads, const double *shift)
        : windows(pairs_and_gaps(n, sample, control, pos, shift, threads)),
          pairs(windows.pairs),
          level(ratio_levels_of(K, levels.purity, levels.deletion_level)),
          gaps(*windows.gaps),
          chain(pairs.of_window, gaps, static_cast<int>(K.size()), threads),
          tables(pairs, level, levels.c0, threads) {
        chain.set_lead(kNormalState, 1.0 / COPYHMM_UNIT_GAPS);
    }
    const PairsAndGaps windows;
    const RatioPairs &pairs;
    const std::vector<double> level;
    const copyhmm::GapTable &gaps;
    ScaledChain chain;
    RatioEmissionTables tables;
};

}  // namespace

std::vector<double> ratio_state_posteriors(int n, const std::int32_t *sample,
                                           const std::int32_t *control, const double *pos,
                                           const std::vector<double> &K,
                                           const RatioLevels &levels, double r,
                                           const std::vector<double> &p_mat, const int *state,
                                           int threads, const double *shift) {
    const int S = static_cast<int>(K.size());
    std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)), std::nan(""));
    if (n < 1 || S < 2) return out;
    ChromosomeChain c(n, sample, control, pos, K, levels, threads, shift);
    c.chain.set_emission(c.tables.at(levels.dispersion));
    c.chain.set_transitions(transposed(p_mat, S), r);
    c.chain.forward_and_backward();
    c.chain.state_posteriors(state, out.data());
    return out;
}

RatioChromosomeFit fit_ratio_chromosome(int n, const std::int32_t *sample,
                                        const std::int32_t *control, const double *pos,
                                        const std::vector<double> &K, const RatioLevels &levels,
                                        double r_start, const std::vector<double> &p_mat_start,
                                        const std::vector<double> &weights, std::FILE *trace,
                                        int threads, const double *shift) {
    RatioChromosomeFit out;
    const int S = static_cast<int>(K.size());
    out.dispersion = levels.dispersion;
    out.r = r_start;
    out.p_mat = p_mat_start;
    if (n < 1 || S < 2) return out;

    ChromosomeChain c(n, sample, control, pos, K, levels, threads, shift);
    const copyhmm::GapTable &gaps = c.gaps;
    ScaledChain &chain = c.chain;
    RatioEmissionTables &tables = c.tables;
    std::vector<double> p_mat = transposed(p_mat_start, S);  // row by row, [k * S + l]
    double r = r_start, v = levels.dispersion;
    int iter = 0;
    double last_loglik = -INFINITY;
    const double least_gain = least_round_gain(n, shift);
    bool settled = false, v_settled = false;
    while (n > 1) {
        ++iter;
        chain.set_emission(tables.at(v));
        chain.set_transitions(p_mat, r);
        const ChainExpectations e = chain.expectations();
        const double loglik = e.log_likelihood;
        const std::vector<double> p_new = refit_rows(e, gaps, S, r, weights);
        const double r_new = refit_ratio_decay(e, gaps, S, p_new);
        const double log_v = refit_log_dispersion(tables, e, v, v_settled);
        const double change = round_change(r, r_new, p_mat, p_new, v, log_v);
        if (trace) trace_round(trace, iter, loglik, r, r_new, v, log_v, p_new, S, change);
        r = r_new;
        v = std::exp(log_v);
        p_mat = p_new;
        // On evenly spaced windows only the product of the change probability and the leaving
        // rates is seen: r and the rates then drift along a ridge of equal likelihood, so the
        // fit also ends when a round gains too little in log-likelihood.
        settled = !(change > RATIO_FIT_TOLERANCE) || loglik - last_loglik < least_gain;
        last_loglik = loglik;
        if (settled || iter >= RATIO_FIT_CAP) break;
    }
    decode(tables, c.pairs, c.level, v, p_mat, r, chain, out);
    if (shift)
        for (int i = 0; i < n; ++i)
            if (std::isnan(shift[i])) {
                out.state[i] = -1;
                out.posterior[i] = std::nan("");
            }
    out.n_iter = iter;
    out.at_cap = !settled && n > 1;
    if (trace)
        std::fprintf(trace, "done after %d rounds%s: log-likelihood %.6f, r %.6f, dispersion %.6g\n",
                     iter, out.at_cap ? " (at the cap)" : "", out.log_likelihood, r, v);
    return out;
}

}  // namespace copyhmm
