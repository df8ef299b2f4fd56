// Refit of the emission parameters alpha (over [0, 150]) and beta (over [0, 100]), one held
// while the other is searched. lik_hood_func takes every observation to be in state col;
// alpha_beta_find_func weights each state's log-probability by its posterior. A log-zero term
// counts as 0 in both, not as its placeholder numval. A search prepares the data-only terms of
// the emission model once (hmm/emission_model.h); an evaluation computes the terms under its
// candidate once per distinct total count, for the states it reads.
#include "copyhmm.h"
#include "core/eln_ops.h"
#include "fit/fits.h"
#include "fit/golden_section.h"
#include "hmm/emission_model.h"

namespace {

using chmm::EmissionData;
using chmm::EmissionTerms;

// Loops over the lanes are unrolled whole, so that every lane's sum stays in a register
// also in builds that do not unroll by themselves (R builds with -O2).

// The objectives at N candidates (alpha[n], beta[n]) at once, one lane of the terms each:
// every candidate's sum takes the same operations in the same order as a lone evaluation.
template <int N>
void column_values(const EmissionData &data, EmissionTerms &terms, int col, const double *alpha,
                   const double *beta, double *out) {
    double s[N];
    #pragma GCC unroll 8
    for (int n = 0; n < N; ++n) s[n] = 0.0;
    if (data.n_obs() > 0 && data.n_states() > 0) {
        for (int n = 0; n < N; ++n) terms.set(n, alpha[n], beta[n], col, col + 1);
        for (int t = 0; t < data.n_obs(); ++t) {
            if (terms.log_zero(t, col)) continue;
            double v[N];
            terms.numvals<N>(t, col, v);
            #pragma GCC unroll 8
            for (int n = 0; n < N; ++n) s[n] = s[n] + v[n];
        }
    }
    #pragma GCC unroll 8
    for (int n = 0; n < N; ++n) out[n] = -s[n];
}

template <int N>
void weighted_values(const EmissionData &data, EmissionTerms &terms, const double *alpha,
                     const double *beta, double **P_k, double *out) {
    double s[N];
    #pragma GCC unroll 8
    for (int n = 0; n < N; ++n) s[n] = 0.0;
    if (data.n_obs() > 0 && data.n_states() > 0) {
        for (int n = 0; n < N; ++n) terms.set(n, alpha[n], beta[n], 0, data.n_states());
        for (int t = 0; t < data.n_obs(); ++t) {
            for (int l = 0; l < data.n_states(); ++l) {
                const double w = P_k[t][l];
                if (w == 0 || terms.log_zero(t, l)) {
                    // ln 1 for a weight of 0, log-zero for a log-zero entry: in every lane alike.
                    const eln_value term = chmm::elntimes(terms.entry(t, l, 0), w);
                    if (term.logind != 1) {
                        #pragma GCC unroll 8
                        for (int n = 0; n < N; ++n) s[n] = s[n] + term.numval;
                    }
                } else {
                    // elntimes of a non-zero weight and an entry that is not log-zero.
                    double v[N];
                    terms.numvals<N>(t, l, v);
                    #pragma GCC unroll 8
                    for (int n = 0; n < N; ++n) s[n] = s[n] + w * v[n];
                }
            }
        }
    }
    #pragma GCC unroll 8
    for (int n = 0; n < N; ++n) out[n] = -s[n];
}

struct ColumnSearch {
    const EmissionData &data;
    EmissionTerms terms;
    int col;
    double held;

    ColumnSearch(const EmissionData &d, int c, double h)
        : data(d), terms(d, chmm::kSearchBatch), col(c), held(h) {}
};

struct WeightedSearch {
    const EmissionData &data;
    EmissionTerms terms;
    double held;
    double **P_k;

    WeightedSearch(const EmissionData &d, double h, double **p)
        : data(d), terms(d, chmm::kSearchBatch), held(h), P_k(p) {}
};

constexpr int kBatch = chmm::kSearchBatch;

void column_alpha(const double *x, void *context, double *f) {
    ColumnSearch &c = *static_cast<ColumnSearch *>(context);
    double held[kBatch];
    for (double &h : held) h = c.held;
    column_values<kBatch>(c.data, c.terms, c.col, x, held, f);
}

void column_beta(const double *x, void *context, double *f) {
    ColumnSearch &c = *static_cast<ColumnSearch *>(context);
    double held[kBatch];
    for (double &h : held) h = c.held;
    column_values<kBatch>(c.data, c.terms, c.col, held, x, f);
}

void weighted_alpha(const double *x, void *context, double *f) {
    WeightedSearch &c = *static_cast<WeightedSearch *>(context);
    double held[kBatch];
    for (double &h : held) h = c.held;
    weighted_values<kBatch>(c.data, c.terms, x, held, c.P_k, f);
}

void weighted_beta(const double *x, void *context, double *f) {
    WeightedSearch &c = *static_cast<WeightedSearch *>(context);
    double held[kBatch];
    for (double &h : held) h = c.held;
    weighted_values<kBatch>(c.data, c.terms, held, x, c.P_k, f);
}

constexpr double kAlphaMax = 150;
constexpr double kBetaMax = 100;

}  // namespace

namespace chmm {

double fit_column_alpha(const EmissionData &data, int col, double beta) {
    ColumnSearch search(data, col, beta);
    return golden_section_min_batched(0.0, kAlphaMax, column_alpha, &search,
                              "too many iterations in finding likhood_alpha, cannot converge!");
}

double fit_column_beta(const EmissionData &data, int col, double alpha) {
    ColumnSearch search(data, col, alpha);
    return golden_section_min_batched(0.0, kBetaMax, column_beta, &search,
                              "too many iterations in finding likhood_beta, cannot converge!");
}

double fit_weighted_alpha(const EmissionData &data, double beta, double **P_k) {
    WeightedSearch search(data, beta, P_k);
    return golden_section_min_batched(0.0, kAlphaMax, weighted_alpha, &search,
                              "too many iterations in finding alpha, cannot converge!");
}

double fit_weighted_beta(const EmissionData &data, double alpha, double **P_k) {
    WeightedSearch search(data, alpha, P_k);
    return golden_section_min_batched(0.0, kBetaMax, weighted_beta, &search,
                              "too many iterations in finding beta, cannot converge!");
}

}  // namespace chmm

extern "C" {

double lik_hood_func(int n_obs, int n_states, int col, double alpha, double beta, int *sample_vec,
                     int *control_vec, double *K_vec, double c0) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    EmissionTerms terms(data, 1);
    double value;
    column_values<1>(data, terms, col, &alpha, &beta, &value);
    return value;
}

double alpha_beta_find_func(int n_states, int n_obs, double alpha, double beta, int *sample_vec,
                            int *control_vec, double *K_vec, double c0, double **P_k) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    EmissionTerms terms(data, 1);
    double value;
    weighted_values<1>(data, terms, &alpha, &beta, P_k, &value);
    return value;
}

double optimize_lik_hood_alpha(int n_obs, int n_states, int col, double beta, int *sample_vec,
                               int *control_vec, double *K_vec, double c0) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return chmm::fit_column_alpha(data, col, beta);
}

double optimize_lik_hood_beta(int n_obs, int n_states, int col, double alpha, int *sample_vec,
                              int *control_vec, double *K_vec, double c0) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return chmm::fit_column_beta(data, col, alpha);
}

double optimize_alpha(int n_states, int n_obs, double beta, int *sample_vec, int *control_vec,
                      double *K_vec, double c0, double **P_k) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return chmm::fit_weighted_alpha(data, beta, P_k);
}

double optimize_beta(int n_states, int n_obs, double alpha, int *sample_vec, int *control_vec,
                     double *K_vec, double c0, double **P_k) {
    const EmissionData data(n_obs, n_states, sample_vec, control_vec, K_vec, c0);
    return chmm::fit_weighted_beta(data, alpha, P_k);
}

}
