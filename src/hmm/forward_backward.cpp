// Forward and backward recursions in extended-logarithm arithmetic. The chain starts in state 1
// with certainty, and the emission of observation 0 does not enter the forward values.
#include "copyhmm.h"
#include "core/eln_ops.h"


extern "C" int elnfwd_mat_func(int n_obs, int n_states, void *, eln_value **eln_emis_mat,
                               double ***trans_mat, eln_value **elnf_mat) {
    if (n_states < 2 || n_obs < 1) return 0;
    const int S = n_states;
    for (int j = 0; j < S; ++j) elnf_mat[0][j] = chmm::log_zero();
    elnf_mat[0][1] = chmm::log_one();
    for (int t = 0; t + 1 < n_obs; ++t) {
        for (int j = 0; j < S; ++j) {
            eln_value acc = chmm::log_zero();
            for (int k = 0; k < S; ++k)
                acc = chmm::elnsum(acc, chmm::elnproduct(elnf_mat[t][k], chmm::eln(trans_mat[t][k][j])));
            elnf_mat[t + 1][j] = chmm::elnproduct(acc, eln_emis_mat[t + 1][j]);
        }
    }
    return 0;
}

extern "C" int elnbwd_mat_func(int n_obs, int n_states, void *, eln_value **eln_emis_mat,
                               double ***trans_mat, eln_value **elnb_mat) {
    if (n_obs < 1) return 0;
    const int S = n_states;
    for (int j = 0; j < S; ++j) elnb_mat[n_obs - 1][j] = chmm::log_one();
    for (int t = n_obs - 2; t >= 0; --t) {
        for (int j = 0; j < S; ++j) {
            eln_value acc = chmm::log_zero();
            for (int k = 0; k < S; ++k) {
                const eln_value tail = chmm::elnproduct(eln_emis_mat[t + 1][k], elnb_mat[t + 1][k]);
                acc = chmm::elnsum(acc, chmm::elnproduct(chmm::eln(trans_mat[t][j][k]), tail));
            }
            elnb_mat[t][j] = acc;
        }
    }
    return 0;
}
