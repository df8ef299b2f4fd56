/*
 * Exposes the state and pair posteriors through C entry points, which guard against an empty state
 * set, hand over to the templates and return 0.
 */
#include "hmm/posterior.h"

#include "hmm/transition_logs.h"

namespace copyhmm {

// Row t of the result is formed from row t of the forward and backward matrices, so both passes
// must be complete first.
void state_posteriors(int n_obs, int n_states, eln_value **elnf_mat, eln_value **elnb_mat,
                      eln_value **elnP_k) {
    for (int t = 0; t < n_obs; ++t) state_posterior_row(n_states, elnf_mat[t], elnb_mat[t], elnP_k[t]);
}

}  // namespace copyhmm

extern "C" int elnP_k_mat_func(int n_obs, int n_states, eln_value **elnf_mat,
                               eln_value **elnb_mat, eln_value **elnP_k) {
    // Without states, elnP_k is left untouched.
    if (n_states <= 0) return 0;
    copyhmm::state_posteriors(n_obs, n_states, elnf_mat, elnb_mat, elnP_k);
    return 0;
}

extern "C" int elnP_klt_mat_func(int n_obs, int n_states, eln_value **elnf_mat,
                                 eln_value **elnb_mat, double ***trans_mat,
                                 eln_value **eln_emis_mat, eln_value ***elnP_klt) {
    if (n_states <= 0) return 0;
    copyhmm::pair_posteriors(n_obs, n_states, elnf_mat, elnb_mat, copyhmm::LogsOfMatrices(trans_mat),
                          eln_emis_mat, elnP_klt);
    return 0;
}
