// Distance-dependent transition matrices: across gap d the chain leaves state j for k != j with
// probability p_mat[j][k] * q, q = 1 - exp(-r d), and the diagonal keeps the rest of the row.
#include <cmath>

#include "copyhmm.h"

extern "C" double trans_mat_func(int n_states, int n_obs, double r, double **p_mat,
                                 double *pos_vec, double ***trans_mat) {
    if (n_obs <= 1 || n_states <= 0) return 0.0;
    const int S = n_states;
    double *row_sum = dvector(S);
    for (int j = 0; j < S; ++j) {
        double sigma = 0.0;
        for (int k = 0; k < S; ++k) sigma = sigma + p_mat[j][k];
        row_sum[j] = sigma;
    }
    for (int t = 0; t < n_obs - 1; ++t) {
        const double d = pos_vec[t + 1] - pos_vec[t];
        const double q = 1.0 - std::exp(d * (-r));
        double **m = trans_mat[t];
        for (int j = 0; j < S; ++j) {
            for (int k = 0; k < S; ++k) m[j][k] = p_mat[j][k] * q;
            m[j][j] = 1.0 - row_sum[j] * q;
        }
    }
    free_dvector(row_sum);
    return 0.0;
}
