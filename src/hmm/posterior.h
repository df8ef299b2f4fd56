// State posteriors (normalised per observation) and pairwise posteriors (normalised per gap over
// all S*S pairs), kept in extended-logarithm form. The pairwise posteriors read the transition
// logarithms from any source of hmm/transition_logs.h.
#ifndef COPYHMM_HMM_POSTERIOR_H
#define COPYHMM_HMM_POSTERIOR_H

#include "copyhmm.h"
#include "core/eln_ops.h"

namespace chmm {

// Divides by the accumulated sum; a log-zero entry or sum gives log-zero.
inline eln_value normalised(eln_value entry, eln_value sum) {
    if (entry.logind == 1 || sum.logind == 1) return chmm::log_zero();
    return eln_value{entry.numval - sum.numval, 0};
}

void state_posteriors(int n_obs, int n_states, eln_value **elnf_mat, eln_value **elnb_mat,
                      eln_value **elnP_k);

template <class Logs>
void pair_posteriors(int n_obs, int n_states, eln_value **elnf_mat, eln_value **elnb_mat,
                     const Logs &logs, eln_value **eln_emis_mat, eln_value ***elnP_klt) {
    const int S = n_states;
    for (int t = 0; t + 1 < n_obs; ++t) {
        const auto log_trans = logs.at(t);
        eln_value acc = chmm::log_zero();
        for (int j = 0; j < S; ++j) {
            for (int k = 0; k < S; ++k) {
                const eln_value tail = chmm::elnproduct(eln_emis_mat[t + 1][k], elnb_mat[t + 1][k]);
                const eln_value mid = chmm::elnproduct(log_trans(j, k), tail);
                elnP_klt[t][j][k] = chmm::elnproduct(elnf_mat[t][j], mid);
                acc = chmm::elnsum(acc, elnP_klt[t][j][k]);
            }
        }
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) elnP_klt[t][j][k] = chmm::normalised(elnP_klt[t][j][k], acc);
    }
}

}  // namespace chmm

#endif
