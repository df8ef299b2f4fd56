// State posteriors (normalised per observation) and pairwise posteriors (normalised per gap over
// all S*S pairs), kept in extended-logarithm form.
#include "copyhmm.h"
#include "core/eln_ops.h"


namespace {

// Divides by the accumulated sum; a log-zero entry or sum gives log-zero.
eln_value normalised(eln_value entry, eln_value sum) {
    if (entry.logind == 1 || sum.logind == 1) return chmm::log_zero();
    return eln_value{entry.numval - sum.numval, 0};
}

}  // namespace

extern "C" int elnP_k_mat_func(int n_obs, int n_states, eln_value **elnf_mat,
                               eln_value **elnb_mat, eln_value **elnP_k) {
    if (n_states <= 0) return 0;
    for (int t = 0; t < n_obs; ++t) {
        eln_value acc = chmm::log_zero();
        for (int k = 0; k < n_states; ++k) {
            elnP_k[t][k] = chmm::elnproduct(elnf_mat[t][k], elnb_mat[t][k]);
            acc = chmm::elnsum(acc, elnP_k[t][k]);
        }
        for (int k = 0; k < n_states; ++k) elnP_k[t][k] = normalised(elnP_k[t][k], acc);
    }
    return 0;
}

extern "C" int elnP_klt_mat_func(int n_obs, int n_states, eln_value **elnf_mat,
                                 eln_value **elnb_mat, double ***trans_mat,
                                 eln_value **eln_emis_mat, eln_value ***elnP_klt) {
    if (n_states <= 0) return 0;
    const int S = n_states;
    for (int t = 0; t + 1 < n_obs; ++t) {
        eln_value acc = chmm::log_zero();
        for (int j = 0; j < S; ++j) {
            for (int k = 0; k < S; ++k) {
                const eln_value tail = chmm::elnproduct(eln_emis_mat[t + 1][k], elnb_mat[t + 1][k]);
                const eln_value mid = chmm::elnproduct(chmm::eln(trans_mat[t][j][k]), tail);
                elnP_klt[t][j][k] = chmm::elnproduct(elnf_mat[t][j], mid);
                acc = chmm::elnsum(acc, elnP_klt[t][j][k]);
            }
        }
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) elnP_klt[t][j][k] = normalised(elnP_klt[t][j][k], acc);
    }
    return 0;
}
