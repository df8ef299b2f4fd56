// One chromosome's fit of the ratio model: the library's passes, posteriors and transition fits
// over the ratio model's emission table, behind a dummy first observation (see ratio_model.h).
#include <algorithm>
#include <cmath>
#include <memory>

#include "copyhmm.h"
#include "core/buffer.h"
#include "core/eln_ops.h"
#include "core/owned.h"
#include "fit/decay_rate_objective.h"
#include "fit/fits.h"
#include "fit/golden_section.h"
#include "fit/search_ranges.h"
#include "hmm/forward_backward.h"
#include "hmm/gap_table.h"
#include "hmm/posterior.h"
#include "hmm/transition_logs.h"
#include "hmm/transition_table.h"
#include "segment/parallel_for.h"
#include "segment/ratio_model.h"
#include "segment/ratio_viterbi.h"

namespace copyhmm {

namespace {

// Transition logarithms of the chain with the dummy observation 0: from it every state is
// entered with probability 1 / S; transition t >= 1 is the real gap t - 1 of inner.
template <class Inner>
class AfterDummy {
public:
    struct Gap {
        bool uniform;
        eln_value even;
        typename Inner::Gap inner;
        eln_value operator()(int j, int k) const { return uniform ? even : inner(j, k); }
    };

    AfterDummy(const Inner &inner, int n_states)
        : inner_(inner), even_{std::log(1.0 / n_states), 0} {}
    Gap at(int t) const {
        if (t == 0) return Gap{true, even_, typename Inner::Gap{}};
        return Gap{false, even_, inner_.at(t - 1)};
    }

private:
    const Inner &inner_;
    eln_value even_;
};

// The working set of one fit: T = n + 1 observations, the dummy first. The pairwise posteriors
// are kept only as probabilities (pair_posteriors forms them gap by gap); the transition
// matrices of every gap only when the table holds no logarithms of distinct gaps. threads: how
// many threads the passes and the row refits may use; the results do not depend on it.
struct Work {
    int n, S, T, threads;
    chmm::Owned<eln_value **, free_dstrmatrix> emis, f, b, post;
    chmm::Owned<double ***, free_darray> P_klt, trans;
    chmm::Owned<double **, free_dmatrix> p_mat, p_new;
    Work(int n_, int S_, bool per_gap_matrices, int threads_)
        : n(n_), S(S_), T(n_ + 1), threads(threads_),
          emis(dstrmatrix(T, S)), f(dstrmatrix(T, S)), b(dstrmatrix(T, S)), post(dstrmatrix(T, S)),
          P_klt(darray(S, S, T - 1)),
          trans(darray(S, S, per_gap_matrices && n_ > 1 ? n_ - 1 : 1)), p_mat(dmatrix(S, S)),
          p_new(dmatrix(S, S)) {}
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;
};

// The pairwise posteriors of gaps first .. last - 1 as probabilities into P_klt.
template <class Logs>
void pair_probabilities(Work &w, const Logs &logs, int first, int last) {
    const int S = w.S;
    chmm::Buffer<eln_value> term(static_cast<std::int64_t>(S) * S), tail(S);
    eln_value *cells = term.data();
    double ***P_klt = w.P_klt;
    chmm::pair_posteriors_by_gap(
        last + 1, S, first, w.f, w.b, logs, w.emis, tail.data(),
        [cells, S](int, int j, int k) -> eln_value & { return cells[j * S + k]; },
        [P_klt](int t, int j, int k, eln_value value) { P_klt[t][j][k] = chmm::eexp(value); });
}

// The forward and the backward pass side by side, then the posteriors, the pairwise ones in
// blocks of gaps; each gap's values are formed as on one thread.
template <class Logs>
void run_passes(Work &w, const Logs &logs) {
    parallel_for(2, w.threads, [&w, &logs](int i) {
        if (i == 0) chmm::forward_pass(w.T, w.S, w.emis, logs, w.f);
        else chmm::backward_pass(w.T, w.S, w.emis, logs, w.b);
    });
    chmm::state_posteriors(w.T, w.S, w.f, w.b, w.post);
    // Gap 0 leaves the dummy observation: its posteriors are never read.
    const int gaps = w.T - 2, blocks = w.threads > 1 ? 4 * w.threads : 1;
    parallel_for(blocks, w.threads, [&w, &logs, gaps, blocks](int i) {
        const auto first = 1 + static_cast<int>(static_cast<std::int64_t>(gaps) * i / blocks);
        const auto last = 1 + static_cast<int>(static_cast<std::int64_t>(gaps) * (i + 1) / blocks);
        pair_probabilities(w, logs, first, last);
    });
}

// Emission rows 1 .. n from the pairs' table; row 0 (the dummy) is never read.
void fill_emission(Work &w, const RatioPairs &pairs, const std::vector<double> &log_f) {
    for (int k = 0; k < w.S; ++k) w.emis[0][k] = chmm::log_one();
    for (int t = 0; t < w.n; ++t) {
        const double *row = &log_f[static_cast<std::size_t>(pairs.of_window[t]) * w.S];
        for (int k = 0; k < w.S; ++k) w.emis[t + 1][k] = eln_value{row[k], 0};
    }
}

// The chromosome's log-likelihood from the last forward pass.
double log_likelihood(const Work &w) {
    eln_value total = chmm::log_zero();
    for (int k = 0; k < w.S; ++k) total = chmm::elnsum(total, w.f[w.T - 1][k]);
    return total.logind == 1 ? -INFINITY : total.numval;
}

// f(logs) with the transition logarithms under (p_mat, r), from the table when it holds them.
template <class F>
void with_logs(Work &w, chmm::TransitionTable &table, double r, F f) {
    table.set(w.p_mat, r);
    if (table.has_logs()) {
        const chmm::LogsOfTable inner(table, w.S);
        f(AfterDummy<chmm::LogsOfTable>(inner, w.S));
    } else {
        if (w.n > 1) table.write(w.trans);
        const chmm::LogsOfMatrices inner(w.trans);
        f(AfterDummy<chmm::LogsOfMatrices>(inner, w.S));
    }
}

// Passes under (p_mat, r); returns the log-likelihood of the chromosome.
double inference(Work &w, chmm::TransitionTable &table, double r) {
    with_logs(w, table, r, [&w](const auto &logs) { run_passes(w, logs); });
    return log_likelihood(w);
}

// The summed state posteriors of each distinct pair, weight[i * S + k].
std::vector<double> pair_weights(const Work &w, const RatioPairs &pairs) {
    std::vector<double> weight(pairs.s.size() * w.S, 0.0);
    for (int t = 0; t < w.n; ++t) {
        double *row = &weight[static_cast<std::size_t>(pairs.of_window[t]) * w.S];
        for (int k = 0; k < w.S; ++k) row[k] += chmm::eexp(w.post[t + 1][k]);
    }
    return weight;
}

struct DispersionObjective {
    const RatioPairs &pairs;
    const std::vector<double> &level;
    double c0;
    const std::vector<double> &weight;
    std::vector<double> log_f;
};

// The negated expected log-likelihood of the emissions at dispersion exp(log_v).
double negated_expected(double log_v, void *context) {
    auto *o = static_cast<DispersionObjective *>(context);
    ratio_log_emission(o->pairs, o->level, o->c0, std::exp(log_v), o->log_f);
    double sum = 0.0;
    for (std::size_t i = 0; i < o->log_f.size(); ++i) sum += o->weight[i] * o->log_f[i];
    return -sum;
}

// Every row of the rates refitted from the real gaps' pairwise posteriors: row k is its expected
// moves divided by the fitted normaliser, diagonal 0.
void refit_rows(Work &w, const chmm::GapTable &gaps, double r, const std::vector<double> &weights) {
    double ***real = w.P_klt + 1;
    parallel_for(w.S, w.threads, [&w, &gaps, r, &weights, real](int k) {
        const double x = chmm::fit_rate_row(w.S, gaps, k, r, real, weights[k]);
        for (int l = 0; l < w.S; ++l) {
            double sum = 0.0;
            for (int t = 0; t + 1 < w.n; ++t) sum = sum + real[t][k][l];
            w.p_new[k][l] = l == k ? 0.0 : sum / x;
        }
    });
}

// The decay-rate objective's candidates shared out among threads, each with its own objective
// (an objective's tables are its own): candidate n is evaluated alone, which forms the same
// sum as it gets in a batch.
struct SharedDecayObjective {
    std::vector<std::unique_ptr<chmm::DecayRateObjective>> part;
};

void shared_decay_values(const double *r, void *context, double *v) {
    auto *o = static_cast<SharedDecayObjective *>(context);
    const int parts = static_cast<int>(o->part.size());
    parallel_for(parts, parts, [o, r, v, parts](int g) {
        for (int n = g; n < chmm::kSearchBatch; n += parts) o->part[g]->values<1>(&r[n], &v[n]);
    });
}

// The refit of r, as chmm::fit_decay_rate makes it, over w.threads threads.
double refit_decay_rate(Work &w, const chmm::GapTable &gaps) {
    if (w.threads <= 1) return chmm::fit_decay_rate(w.S, gaps, w.p_new, w.P_klt + 1);
    SharedDecayObjective o;
    for (int g = 0; g < std::min(w.threads, chmm::kSearchBatch); ++g)
        o.part.push_back(std::make_unique<chmm::DecayRateObjective>(w.S, gaps, w.p_new, w.P_klt + 1));
    return chmm::golden_section_min_batched(0.0, chmm::kDecayRateMax, shared_decay_values, &o,
                                            "too many iterations in finding r, cannot converge!");
}

}  // namespace

RatioChromosomeFit fit_ratio_chromosome(int n, const std::int32_t *sample,
                                        const std::int32_t *control, const double *pos,
                                        const std::vector<double> &K, const RatioLevels &levels,
                                        double r_start, const std::vector<double> &p_mat_start,
                                        const std::vector<double> &weights, std::FILE *trace,
                                        int threads) {
    RatioChromosomeFit out;
    const int S = static_cast<int>(K.size());
    out.dispersion = levels.dispersion;
    out.r = r_start;
    out.p_mat = p_mat_start;
    if (n < 1 || S < 2) return out;

    const RatioPairs pairs = ratio_pairs(static_cast<std::size_t>(n), sample, control);
    const std::vector<double> level = ratio_levels_of(K, levels.purity, levels.deletion_level);
    const chmm::GapTable gaps(n, pos);
    chmm::TransitionTable table(gaps, S);
    Work w(n, S, !table.has_logs(), threads);
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) w.p_mat[k][l] = p_mat_start[static_cast<std::size_t>(k + l * S)];

    double r = r_start, v = levels.dispersion;
    std::vector<double> log_f;
    int iter = 0;
    double change = 0.0, last_loglik = -INFINITY;
    bool settled = false, v_settled = false;
    while (n > 1) {
        ++iter;
        ratio_log_emission(pairs, level, levels.c0, v, log_f);
        fill_emission(w, pairs, log_f);
        const double loglik = inference(w, table, r);
        refit_rows(w, gaps, r, weights);
        const double r_new = refit_decay_rate(w, gaps);
        // Once a round has left v in place (to RATIO_FIT_TOLERANCE in ln v), it is not searched again.
        double log_v = std::log(v);
        if (!v_settled) {
            const std::vector<double> weight = pair_weights(w, pairs);
            DispersionObjective o{pairs, level, levels.c0, weight, {}};
            log_v = chmm::golden_section_min(std::log(RATIO_DISPERSION_MIN), std::log(RATIO_DISPERSION_MAX),
                                             negated_expected, &o,
                                             "too many iterations in finding the dispersion, cannot converge!");
            v_settled = !(std::fabs(log_v - std::log(v)) > RATIO_FIT_TOLERANCE);
        }
        change = std::fabs(r_new - r);
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) change = std::fmax(change, std::fabs(w.p_new[k][l] - w.p_mat[k][l]));
        change = std::fmax(change, std::fabs(log_v - std::log(v)));
        if (trace) {
            double leave = 0.0;
            for (int l = 0; l < S; ++l) leave += w.p_new[1][l];
            std::fprintf(trace, "round %d: log-likelihood %.6f, r %.6f -> %.6f, dispersion %.6g -> %.6g, "
                                "normal state's leaving rate %.6g, change %.6g\n",
                         iter, loglik, r, r_new, v, std::exp(log_v), leave, change);
        }
        r = r_new;
        v = std::exp(log_v);
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) w.p_mat[k][l] = w.p_new[k][l];
        // On evenly spaced windows only the product of the change probability and the leaving
        // rates is seen: r and the rates then drift along a ridge of equal likelihood, so the
        // fit also ends when a round gains less than RATIO_FIT_GAIN in log-likelihood.
        settled = !(change > RATIO_FIT_TOLERANCE) || loglik - last_loglik < RATIO_FIT_GAIN;
        last_loglik = loglik;
        if (settled || iter >= RATIO_FIT_CAP) break;
    }
    ratio_log_emission(pairs, level, levels.c0, v, log_f);
    fill_emission(w, pairs, log_f);
    std::vector<int> path(static_cast<std::size_t>(w.T));
    with_logs(w, table, r, [&](const auto &logs) {
        chmm::forward_pass(w.T, S, w.emis, logs, w.f);
        viterbi_path(w.T, S, w.emis, logs, path.data());
    });
    out.log_likelihood = log_likelihood(w);
    out.state.assign(path.begin() + 1, path.end());
    out.r = r;
    out.dispersion = v;
    out.n_iter = iter;
    out.at_cap = !settled && n > 1;
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) out.p_mat[static_cast<std::size_t>(k + l * S)] = w.p_mat[k][l];
    if (trace)
        std::fprintf(trace, "done after %d rounds%s: log-likelihood %.6f, r %.6f, dispersion %.6g\n",
                     iter, out.at_cap ? " (at the cap)" : "", out.log_likelihood, r, v);
    return out;
}

}  // namespace copyhmm
