// Refit of one row k of the transition rates. With N_kl the expected moves from k to l (l != k),
// the row is N_kl / x; the objective is the negated expected log-likelihood of the moves from k
// (stays included) under normaliser x plus the penalty p_weight * N_k / x.
#include <cmath>

#include "copyhmm.h"
#include "core/eln_ops.h"
#include "fit/golden_section.h"

namespace {

// N_kl summed over the gaps in ascending t, with N_kk = 0; returns N_k, summed in ascending l.
double expected_moves(int S, int T, int k, double ***P_klt, double *moves) {
    for (int l = 0; l < S; ++l) {
        double sum = 0.0;
        if (l != k)
            for (int t = 0; t + 1 < T; ++t) sum = sum + P_klt[t][k][l];
        moves[l] = sum;
    }
    double total = 0.0;
    for (int l = 0; l < S; ++l) total = total + moves[l];
    return total;
}

struct RowFit {
    int S, T;
    double *pos_vec;
    int k;
    double r;
    double ***P_klt;
    double p_weight;
};

double row_objective(double x, void *context) {
    const RowFit &c = *static_cast<RowFit *>(context);
    return p_find_mat_func(c.S, c.T, x, c.pos_vec, c.k, c.r, c.P_klt, c.p_weight);
}

}  // namespace

extern "C" {

double p_find_llimit_func(int n_states, int n_obs, double *, int k, double, double ***P_klt) {
    double *moves = dvector(n_states);
    const double total = expected_moves(n_states, n_obs, k, P_klt, moves);
    free_dvector(moves);
    return 1.0000000000000011e-20 * total + total;
}

double p_find_mat_func(int n_states, int n_obs, double x, double *pos_vec, int k, double r,
                       double ***P_klt, double p_weight) {
    const int S = n_states;
    // A series of fewer than two windows has no gaps (n_obs - 1 would overflow at INT32_MIN).
    const int gaps = n_obs > 1 ? n_obs - 1 : 0;
    double *moves = dvector(S);
    const double total = expected_moves(S, n_obs, k, P_klt, moves);
    double **weights = dmatrix(gaps, S);
    double **prob = dmatrix(gaps, S);
    eln_value **log_prob = dstrmatrix(gaps, S);
    double **terms = dmatrix(gaps, S);
    double *gap_sum = dvector(gaps);
    for (int t = 0; t < gaps; ++t) {
        for (int l = 0; l < S; ++l) weights[t][l] = P_klt[t][k][l];
        const double q = 1.0 - std::exp((pos_vec[t + 1] - pos_vec[t]) * (-r));
        for (int l = 0; l < S; ++l) prob[t][l] = (l == k) ? 0.0 : (q * moves[l]) / x;
        double leave = 0.0;
        for (int l = 0; l < S; ++l) leave = leave + prob[t][l];
        prob[t][k] = 1.0 - leave;
    }
    double s = 0.0;
    for (int t = 0; t < gaps; ++t) {
        double g = 0.0;
        for (int l = 0; l < S; ++l) {
            log_prob[t][l] = chmm::eln(prob[t][l]);
            const double log_p = log_prob[t][l].logind == 1 ? 0.0 : log_prob[t][l].numval;
            terms[t][l] = weights[t][l] * log_p;
            g = g + terms[t][l];
        }
        gap_sum[t] = g;
        s = s + gap_sum[t];
    }
    free_dvector(gap_sum);
    free_dmatrix(terms);
    free_dstrmatrix(log_prob);
    free_dmatrix(prob);
    free_dmatrix(weights);
    free_dvector(moves);
    return (p_weight * total) / x - s;
}

double optimize_p(int n_states, int n_obs, double *pos_vec, int k, double r, double ***P_klt,
                  double p_weight) {
    const double lo = p_find_llimit_func(n_states, n_obs, pos_vec, k, r, P_klt);
    double hi = ((1.0 + p_weight) * 100000) + lo;
    // State 1 starts the chain and carries the first emission fit: its row gets a wider bracket.
    if (k == 1) hi = hi + 10000000000.0;
    RowFit context{n_states, n_obs, pos_vec, k, r, P_klt, p_weight};
    return chmm::golden_section_min(lo, hi, row_objective, &context,
                                    "too many iterations in finding p's, cannot converge!");
}

}
