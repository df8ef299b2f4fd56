// The exported forward and backward passes: they take the logarithm of every transition
// probability they read from trans_mat.
#include "copyhmm.h"
#include "hmm/forward_backward.h"
#include "hmm/transition_logs.h"

extern "C" int elnfwd_mat_func(int n_obs, int n_states, void *, eln_value **eln_emis_mat,
                               double ***trans_mat, eln_value **elnf_mat) {
    if (n_states < 2 || n_obs < 1) return 0;
    copyhmm::forward_pass(n_obs, n_states, eln_emis_mat, copyhmm::LogsOfMatrices(trans_mat), elnf_mat);
    return 0;
}

extern "C" int elnbwd_mat_func(int n_obs, int n_states, void *, eln_value **eln_emis_mat,
                               double ***trans_mat, eln_value **elnb_mat) {
    if (n_obs < 1) return 0;
    copyhmm::backward_pass(n_obs, n_states, eln_emis_mat, copyhmm::LogsOfMatrices(trans_mat), elnb_mat);
    return 0;
}
