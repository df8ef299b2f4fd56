// The distance-dependent transition matrix: across a gap d the chain leaves state j for k != j
// with probability p_mat[j][k] q, q = 1 - exp(-r d), and the diagonal keeps the rest of the row,
// 1 - sigma_j q, with sigma_j the whole row of p_mat, diagonal included.
#ifndef COPYHMM_HMM_TRANSITION_MODEL_H
#define COPYHMM_HMM_TRANSITION_MODEL_H

#include <cmath>

namespace copyhmm {

inline double change_probability(double d, double r) { return 1.0 - std::exp(d * (-r)); }

// sigma_j for every row, summed from 0.0 in ascending column order.
inline void rate_row_sums(double **p_mat, int S, double *row_sum) {
    for (int j = 0; j < S; ++j) {
        double sigma = 0.0;
        for (int k = 0; k < S; ++k) sigma = sigma + p_mat[j][k];
        row_sum[j] = sigma;
    }
}

inline double transition_entry(double **p_mat, const double *row_sum, double q, int j, int k) {
    return j == k ? 1.0 - row_sum[j] * q : p_mat[j][k] * q;
}

inline void fill_transition_matrix(double **p_mat, const double *row_sum, double q, int S,
                                   double **m) {
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) m[j][k] = transition_entry(p_mat, row_sum, q, j, k);
}

}  // namespace copyhmm

#endif
