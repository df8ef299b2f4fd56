// The objective of the refit of one row k of the transition rates. With N_kl the expected moves
// from k to l (l != k), the row is N_kl / x; the objective is the negated expected
// log-likelihood of the moves from k (stays included) under normaliser x plus the penalty
// p_weight * N_k / x.
#ifndef COPYHMM_FIT_RATE_ROW_OBJECTIVE_H
#define COPYHMM_FIT_RATE_ROW_OBJECTIVE_H

#include <cstdint>

#include "copyhmm.h"
#include "core/buffer.h"
#include "core/eln_ops.h"
#include "core/flat_rows.h"
#include "fit/golden_section.h"
#include "hmm/gap_table.h"
#include "hmm/transition_model.h"

namespace copyhmm {

// N_kl summed over the gaps in ascending t, with N_kk = 0, from the posteriors of row k at
// weight(t, l); returns N_k, summed in ascending l.
template <typename Weight>
double expected_moves(int S, int gaps, int k, Weight weight, double *moves) {
    for (int l = 0; l < S; ++l) {
        double sum = 0.0;
        if (l != k)
            for (int t = 0; t < gaps; ++t) sum = sum + weight(t, l);
        moves[l] = sum;
    }
    double total = 0.0;
    for (int l = 0; l < S; ++l) total = total + moves[l];
    return total;
}

// Loops over the lanes are unrolled whole, so that every lane's sum stays in a register
// also in builds that do not unroll by themselves (R builds with -O2).

// The objective of row k over one series. What does not depend on x is computed once: the
// posteriors of the row, N_kl, N_k and the change probability q of every distinct gap. An
// evaluation forms the move probabilities pi(l) = (q N_kl) / x, the stay 1 - sum pi, and their
// logarithms, then sums P_klt[t][k][l] ln pi_t(l) over every transition. When gaps repeat the
// logarithms are formed once per distinct gap into a table; otherwise once per transition, as a
// table would hold about as many rows as there are transitions. N candidates are evaluated
// together, each with its own lane of the logarithms and its own sums.
class RateRowObjective {
public:
    static constexpr int kLanes = kSearchBatch;

    // The posteriors from a three-index array: row k of each transition is copied once.
    RateRowObjective(int S, const GapTable &gaps, int k, double r, double ***P_klt,
                     double p_weight)
        : RateRowObjective(S, gaps, k, p_weight, static_cast<int64_t>(gaps.n_transitions()) * S) {
        for (int t = 0; t < gaps.n_transitions(); ++t)
            for (int l = 0; l < S; ++l) weights_[static_cast<int64_t>(t) * S + l] = P_klt[t][k][l];
        prepare(weights_.data(), S, r);
    }
    // The posteriors from one flat block, read in place.
    RateRowObjective(int S, const GapTable &gaps, int k, double r,
                     const FlatMatrices<const double> &P_klt, double p_weight)
        : RateRowObjective(S, gaps, k, p_weight, 0) {
        prepare(gaps.n_transitions() > 0 ? P_klt[0][k] : nullptr, static_cast<int64_t>(S) * S, r);
    }
    RateRowObjective(const RateRowObjective &) = delete;
    RateRowObjective &operator=(const RateRowObjective &) = delete;

    // N_k.
    double total() const { return total_; }

    // The objective at x[0], ..., x[N - 1] into out.
    template <int N>
    void values(const double *x, double *out) {
        static_assert(N <= kLanes, "one table per lane");
        const int S = S_;
        const bool table = gaps_.repeats();
        if (table)
            for (int n = 0; n < N; ++n)
                for (int g = 0; g < gaps_.n_distinct(); ++g)
                    tabulate(g, x[n], n, N, &log_prob_[static_cast<int64_t>(g) * S * N]);
        double s[N];
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) s[n] = 0.0;
        for (int t = 0; t < gaps_.n_transitions(); ++t) {
            const double *w = &weights_of_[static_cast<int64_t>(t) * stride_];
            const double *log_p;
            if (table) {
                log_p = &log_prob_[static_cast<int64_t>(gaps_.of(t)) * S * N];
            } else {
                for (int n = 0; n < N; ++n) tabulate(gaps_.of(t), x[n], n, N, log_prob_.data());
                log_p = log_prob_.data();
            }
            double g[N];
            #pragma GCC unroll 8
            for (int n = 0; n < N; ++n) g[n] = 0.0;
            for (int l = 0; l < S; ++l) {
                #pragma GCC unroll 8
                for (int n = 0; n < N; ++n) g[n] = g[n] + w[l] * log_p[l * N + n];
            }
            #pragma GCC unroll 8
            for (int n = 0; n < N; ++n) s[n] = s[n] + g[n];
        }
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) out[n] = (p_weight_ * total_) / x[n] - s[n];
    }

private:
    RateRowObjective(int S, const GapTable &gaps, int k, double p_weight, int64_t copied)
        : S_(S),
          k_(k),
          gaps_(gaps),
          p_weight_(p_weight),
          moves_(S),
          weights_(copied),
          q_(gaps.n_distinct()),
          log_prob_(kLanes * (gaps.repeats() ? cells() : S)),
          prob_(S) {}

    // Row k of transition t at weights[t stride + l].
    void prepare(const double *weights, int64_t stride, double r) {
        weights_of_ = weights;
        stride_ = stride;
        total_ = expected_moves(S_, gaps_.n_transitions(), k_, [this](int t, int l) {
            return weights_of_[static_cast<int64_t>(t) * stride_ + l];
        }, moves_.data());
        for (int g = 0; g < gaps_.n_distinct(); ++g)
            q_[g] = change_probability(gaps_.length(g), r);
    }

    int64_t cells() const { return static_cast<int64_t>(gaps_.n_distinct()) * S_; }

    // ln pi(l) of distinct gap g under x, a log-zero probability counted as 0, into the given
    // lane of row, whose lanes lie side by side for each l.
    void tabulate(int g, double x, int lane, int lanes, double *row) {
        const int S = S_;
        double *prob = prob_.data();
        for (int l = 0; l < S; ++l) prob[l] = (l == k_) ? 0.0 : (q_[g] * moves_[l]) / x;
        double leave = 0.0;
        for (int l = 0; l < S; ++l) leave = leave + prob[l];
        prob[k_] = 1.0 - leave;
        for (int l = 0; l < S; ++l) {
            const eln_value e = copyhmm::eln(prob[l]);
            row[l * lanes + lane] = e.logind == 1 ? 0.0 : e.numval;
        }
    }

    int S_, k_;
    const GapTable &gaps_;
    double p_weight_, total_ = 0.0;
    const double *weights_of_ = nullptr;
    int64_t stride_ = 0;
    Buffer<double> moves_, weights_, q_, log_prob_, prob_;
};

}  // namespace copyhmm

#endif
