// The objective of the refit of the decay rate r with the transition rates held: the negated
// expected log-likelihood of every transition, stays included. A transition probability of
// exactly 0 contributes 0, as the row refit counts it, so that a zero rate or a zero-length gap
// does not make the objective non-finite.
#ifndef COPYHMM_FIT_DECAY_RATE_OBJECTIVE_H
#define COPYHMM_FIT_DECAY_RATE_OBJECTIVE_H

#include <cmath>
#include <cstdint>

#include "core/buffer.h"
#include "core/flat_rows.h"
#include "fit/golden_section.h"
#include "hmm/gap_table.h"
#include "hmm/transition_model.h"

namespace copyhmm {

// ln p, or a mark that p is 0 and its term counts as 0.
struct LogProbability {
    bool zero;
    double log;
};

inline LogProbability log_probability(double p) {
    if (p == 0) return LogProbability{true, 0.0};
    return LogProbability{false, std::log(p)};
}

inline double weighted(const LogProbability &p, double weight) {
    return p.zero ? 0.0 : p.log * weight;
}

// Loops over the lanes are unrolled whole, so that every lane's sum stays in a register
// also in builds that do not unroll by themselves (R builds with -O2).

// The objective over one series: -sum over the transitions t, then k, then l of
// ln trans[t][k][l] * P_klt[t][k][l]. An evaluation builds the matrix of every distinct gap and
// takes the logarithms of its entries once when a table of them for at least one lane holds no
// more entries than there are transitions; the lanes are then taken in as few passes over the
// transitions as tables of that size allow. Otherwise it builds each transition's matrix in
// turn. N candidates are evaluated together, each with its own sum, formed alike in every case.
// Pairs is the layout of the posteriors: a three-index array (double ***) or a flat block
// (FlatMatrices<const double>).
template <class Pairs>
class DecayRateObjectiveOf {
public:
    static constexpr int kLanes = kSearchBatch;

    DecayRateObjectiveOf(int S, const GapTable &gaps, double **p_mat, const Pairs &P_klt)
        : S_(S),
          gaps_(gaps),
          p_mat_(p_mat),
          P_klt_(P_klt),
          row_sum_(S),
          table_lanes_(table_lanes(gaps, S)),
          logs_(table_lanes_ * cells()) {
        rate_row_sums(p_mat, S, row_sum_.data());
    }
    DecayRateObjectiveOf(const DecayRateObjectiveOf &) = delete;
    DecayRateObjectiveOf &operator=(const DecayRateObjectiveOf &) = delete;

    // The objective at r[0], ..., r[N - 1] into out.
    template <int N>
    void values(const double *r, double *out) {
        static_assert(N <= kLanes, "one table per lane");
        double s[N];
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) s[n] = 0.0;
        if (table_lanes_ > 0) {
            for (int n = 0; n < N; n += table_lanes_)
                tabulated_pass<N>(N - n < table_lanes_ ? N - n : table_lanes_, &r[n], &s[n]);
        } else {
            for (int t = 0; t < gaps_.n_transitions(); ++t) {
                double q[N];
                #pragma GCC unroll 8
                for (int n = 0; n < N; ++n)
                    q[n] = change_probability(gaps_.length(gaps_.of(t)), r[n]);
                for (int k = 0; k < S_; ++k) {
                    const double *w = P_klt_[t][k];
                    for (int l = 0; l < S_; ++l) {
                        #pragma GCC unroll 8
                        for (int n = 0; n < N; ++n) {
                            const double p = transition_entry(p_mat_, row_sum_.data(), q[n], k, l);
                            s[n] = s[n] + weighted(log_probability(p), w[l]);
                        }
                    }
                }
            }
        }
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) out[n] = -s[n];
    }

    // How many lanes' tables fit in as many entries as there are transitions, at most kLanes;
    // 0 when not one does, and the logarithms are formed per transition.
    static int table_lanes(const GapTable &gaps, int S) {
        const int64_t one = static_cast<int64_t>(gaps.n_distinct()) * S * S;
        if (one == 0 || one > gaps.n_transitions()) return 0;
        const int64_t fit = gaps.n_transitions() / one;
        return fit < kLanes ? static_cast<int>(fit) : kLanes;
    }

private:
    // One pass over the transitions for the M lanes r[0..M-1] (M at most N) into s[0..M-1].
    template <int M>
    void tabulated_pass(int m, const double *r, double *s) {
        if (m < M) {
            if constexpr (M > 1) tabulated_pass<M - 1>(m, r, s);
            return;
        }
        for (int n = 0; n < M; ++n) tabulate(r[n], &logs_[n * cells()]);
        double sum[M];
        #pragma GCC unroll 8
        for (int n = 0; n < M; ++n) sum[n] = s[n];
        for (int t = 0; t < gaps_.n_transitions(); ++t) {
            const int64_t block = static_cast<int64_t>(gaps_.of(t)) * S_ * S_;
            for (int k = 0; k < S_; ++k) {
                const double *w = P_klt_[t][k];
                for (int l = 0; l < S_; ++l)
                    #pragma GCC unroll 8
                    for (int n = 0; n < M; ++n)
                        sum[n] = sum[n] + weighted(logs_[n * cells() + block + static_cast<int64_t>(k) * S_ + l], w[l]);
            }
        }
        #pragma GCC unroll 8
        for (int n = 0; n < M; ++n) s[n] = sum[n];
    }

    int64_t cells() const { return static_cast<int64_t>(gaps_.n_distinct()) * S_ * S_; }

    void tabulate(double r, LogProbability *table) const {
        for (int g = 0; g < gaps_.n_distinct(); ++g) {
            const double q = change_probability(gaps_.length(g), r);
            for (int j = 0; j < S_; ++j)
                for (int k = 0; k < S_; ++k)
                    table[(static_cast<int64_t>(g) * S_ + j) * S_ + k] =
                        log_probability(transition_entry(p_mat_, row_sum_.data(), q, j, k));
        }
    }

    int S_;
    const GapTable &gaps_;
    double **p_mat_;
    Pairs P_klt_;
    Buffer<double> row_sum_;
    int table_lanes_;
    Buffer<LogProbability> logs_;
};

using DecayRateObjective = DecayRateObjectiveOf<double ***>;

}  // namespace copyhmm

#endif
