// Refit of the decay rate r over [0, 1] with the transition rates held: the objective is the
// negated expected log-likelihood of every transition, stays included. A transition probability
// of exactly 0 contributes 0, as the row refit counts it, so that a zero rate or a zero-length
// gap does not make the objective non-finite.
#include <cmath>

#include "copyhmm.h"
#include "core/buffer.h"
#include "fit/fits.h"
#include "fit/golden_section.h"
#include "hmm/transition_model.h"

namespace {

constexpr int kLanes = chmm::kSearchBatch;

// ln p, or a mark that p is 0 and its term counts as 0.
struct LogProbability {
    bool zero;
    double log;
};

LogProbability log_probability(double p) {
    if (p == 0) return LogProbability{true, 0.0};
    return LogProbability{false, std::log(p)};
}

double weighted(const LogProbability &p, double weight) { return p.zero ? 0.0 : p.log * weight; }

// Loops over the lanes are unrolled whole, so that every lane's sum stays in a register
// also in builds that do not unroll by themselves (R builds with -O2).

// The objective over one series: -sum over the transitions t, then k, then l of
// ln trans[t][k][l] * P_klt[t][k][l]. When gaps repeat, an evaluation builds the matrix of every
// distinct gap and takes the logarithms of its entries once; otherwise it builds each
// transition's matrix in turn. N candidates are evaluated together, each with its own sum.
class DecayObjective {
public:
    DecayObjective(int S, const chmm::GapTable &gaps, double **p_mat, double ***P_klt)
        : S_(S),
          gaps_(gaps),
          p_mat_(p_mat),
          P_klt_(P_klt),
          row_sum_(S),
          logs_(gaps.repeats() ? kLanes * cells() : 0) {
        chmm::rate_row_sums(p_mat, S, row_sum_.data());
    }

    template <int N>
    void values(const double *r, double *out) {
        static_assert(N <= kLanes, "one table per lane");
        double s[N];
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) s[n] = 0.0;
        if (gaps_.repeats()) {
            for (int n = 0; n < N; ++n) tabulate(r[n], &logs_[n * cells()]);
            for (int t = 0; t < gaps_.n_transitions(); ++t) {
                const int64_t block = static_cast<int64_t>(gaps_.of(t)) * S_ * S_;
                for (int k = 0; k < S_; ++k) {
                    const double *w = P_klt_[t][k];
                    for (int l = 0; l < S_; ++l)
                        #pragma GCC unroll 8
                        for (int n = 0; n < N; ++n)
                            s[n] = s[n] + weighted(logs_[n * cells() + block + k * S_ + l], w[l]);
                }
            }
        } else {
            for (int t = 0; t < gaps_.n_transitions(); ++t) {
                double q[N];
                #pragma GCC unroll 8
                for (int n = 0; n < N; ++n)
                    q[n] = chmm::change_probability(gaps_.length(gaps_.of(t)), r[n]);
                for (int k = 0; k < S_; ++k) {
                    const double *w = P_klt_[t][k];
                    for (int l = 0; l < S_; ++l) {
                        #pragma GCC unroll 8
                        for (int n = 0; n < N; ++n) {
                            const double p = chmm::transition_entry(p_mat_, row_sum_.data(), q[n], k, l);
                            s[n] = s[n] + weighted(log_probability(p), w[l]);
                        }
                    }
                }
            }
        }
        #pragma GCC unroll 8
        for (int n = 0; n < N; ++n) out[n] = -s[n];
    }

private:
    int64_t cells() const { return static_cast<int64_t>(gaps_.n_distinct()) * S_ * S_; }

    void tabulate(double r, LogProbability *table) const {
        for (int g = 0; g < gaps_.n_distinct(); ++g) {
            const double q = chmm::change_probability(gaps_.length(g), r);
            for (int j = 0; j < S_; ++j)
                for (int k = 0; k < S_; ++k)
                    table[(static_cast<int64_t>(g) * S_ + j) * S_ + k] =
                        log_probability(chmm::transition_entry(p_mat_, row_sum_.data(), q, j, k));
        }
    }

    int S_;
    const chmm::GapTable &gaps_;
    double **p_mat_;
    double ***P_klt_;
    chmm::Buffer<double> row_sum_;
    chmm::Buffer<LogProbability> logs_;
};

void decay_objective(const double *r, void *context, double *f) {
    static_cast<DecayObjective *>(context)->values<kLanes>(r, f);
}

}  // namespace

namespace chmm {

double fit_decay_rate(int n_states, int, const GapTable &gaps, double **p_mat, double ***P_klt) {
    DecayObjective objective(n_states, gaps, p_mat, P_klt);
    return golden_section_min_batched(0.0, 1.0, decay_objective, &objective,
                              "too many iterations in finding r, cannot converge!");
}

}  // namespace chmm

extern "C" {

double r_find_func(int n_states, int n_obs, double r, double **p_mat, double *pos_vec,
                   double ***P_klt) {
    const chmm::GapTable gaps(n_obs, pos_vec);
    DecayObjective objective(n_states, gaps, p_mat, P_klt);
    double value;
    objective.values<1>(&r, &value);
    return value;
}

double optimize_r(int n_states, int n_obs, double **p_mat, double *pos_vec, double ***P_klt) {
    const chmm::GapTable gaps(n_obs, pos_vec);
    return chmm::fit_decay_rate(n_states, n_obs, gaps, p_mat, P_klt);
}

}
