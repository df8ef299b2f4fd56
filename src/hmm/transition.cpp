// Distance-dependent transition matrices, one per gap (formula in hmm/transition_model.h).
#include "copyhmm.h"
#include "core/buffer.h"
#include "hmm/transition_model.h"

// The matrices go into trans_mat, which must already hold n_obs - 1 of them: three positions give
// two, matrix t lying between positions t and t + 1. The return value is 0.0 on every path and
// carries no result.
extern "C" double trans_mat_func(int n_states, int n_obs, double r, double **p_mat,
                                 double *pos_vec, double ***trans_mat) {
    if (n_obs <= 1 || n_states <= 0) return 0.0;
    const int S = n_states;
    copyhmm::Buffer<double> row_sum(S);
    copyhmm::rate_row_sums(p_mat, S, row_sum.data());
    for (int t = 0; t < n_obs - 1; ++t) {
        const double q = copyhmm::change_probability(pos_vec[t + 1] - pos_vec[t], r);
        copyhmm::fill_transition_matrix(p_mat, row_sum.data(), q, S, trans_mat[t]);
    }
    return 0.0;
}
