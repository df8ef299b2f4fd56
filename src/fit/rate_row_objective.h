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
#include "fit/golden_section.h"
#include "hmm/gap_table.h"
#include "hmm/transition_model.h"

namespace chmm {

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
// logarithms once per distinct gap, then sums P_klt[t][k][l] ln pi_t(l) over every transition.
// N candidates are evaluated together, each with its own lane of the table and its own sums.
class RateRowObjective {
public:
    static constexpr int kLanes = kSearchBatch;

    RateRowObjective(int S, const GapTable &gaps, int k, double r, double ***P_klt,
                     double p_weight)
        : S_(S),
          k_(k),
          gaps_(gaps),
          p_weight_(p_weight),
          moves_(S),
          weights_(static_cast<int64_t>(gaps.n_transitions()) * S),
          q_(gaps.n_distinct()),
          log_prob_(kLanes * cells()),
          prob_(S) {
        for (int t = 0; t < gaps.n_transitions(); ++t)
            for (int l = 0; l < S; ++l) weights_[static_cast<int64_t>(t) * S + l] = P_klt[t][k][l];
        total_ = expected_moves(S, gaps.n_transitions(), k, [this, S](int t, int l) {
            return weights_[static_cast<int64_t>(t) * S + l];
        }, moves_.data());
        for (int g = 0; g < gaps.n_distinct(); ++g)
            q_[g] = change_probability(gaps.length(g), r);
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
        for (int n = 0; n < N; ++n) tabulate(x[n], n, N);
        double s[N];
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) s[n] = 0.0;
        for (int t = 0; t < gaps_.n_transitions(); ++t) {
            const double *w = &weights_[static_cast<int64_t>(t) * S];
            const double *log_p = &log_prob_[static_cast<int64_t>(gaps_.of(t)) * S * N];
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
    int64_t cells() const { return static_cast<int64_t>(gaps_.n_distinct()) * S_; }

    // ln pi(l) of every distinct gap under x, a log-zero probability counted as 0, into the
    // given lane of the table, whose lanes lie side by side for each gap and l.
    void tabulate(double x, int lane, int lanes) {
        const int S = S_;
        double *prob = prob_.data();
        for (int g = 0; g < gaps_.n_distinct(); ++g) {
            for (int l = 0; l < S; ++l) prob[l] = (l == k_) ? 0.0 : (q_[g] * moves_[l]) / x;
            double leave = 0.0;
            for (int l = 0; l < S; ++l) leave = leave + prob[l];
            prob[k_] = 1.0 - leave;
            double *row = &log_prob_[static_cast<int64_t>(g) * S * lanes];
            for (int l = 0; l < S; ++l) {
                const eln_value e = chmm::eln(prob[l]);
                row[l * lanes + lane] = e.logind == 1 ? 0.0 : e.numval;
            }
        }
    }

    int S_, k_;
    const GapTable &gaps_;
    double p_weight_, total_;
    Buffer<double> moves_, weights_, q_, log_prob_, prob_;
};

}  // namespace chmm

#endif
