// The objectives of the emission refit at N candidates (alpha[n], beta[n]) at once, one lane of
// the emission terms each: every candidate's sum takes the same operations in the same order as
// a lone evaluation (N = 1). column_values takes every observation to be in state col;
// weighted_values weights each state's log-probability by its posterior P_k. A log-zero term
// counts as 0 in both, not as its placeholder numval.
#ifndef COPYHMM_FIT_EMISSION_OBJECTIVES_H
#define COPYHMM_FIT_EMISSION_OBJECTIVES_H

#include "copyhmm.h"
#include "core/eln_ops.h"
#include "hmm/emission_model.h"

namespace copyhmm {

// Loops over the lanes are unrolled whole, so that every lane's sum stays in a register
// also in builds that do not unroll by themselves (R builds with -O2).

// terms must have at least N lanes.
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

// terms must have at least N lanes; P_k is read as P_k[t][l] (a row-pointer matrix or a
// core/flat_rows.h view).
template <int N, class Rows>
void weighted_values(const EmissionData &data, EmissionTerms &terms, const double *alpha,
                     const double *beta, const Rows &P_k, double *out) {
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
                    const eln_value term = copyhmm::elntimes(terms.entry(t, l, 0), w);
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

}  // namespace copyhmm

#endif
