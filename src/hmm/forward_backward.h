// Forward and backward recursions in extended-logarithm arithmetic, over any source of
// transition logarithms (hmm/transition_logs.h). The chain starts in state 1 with certainty,
// and the emission of observation 0 does not enter the forward values. Every accumulator
// starts at log-zero and takes its terms in ascending state order. The emission matrix and the
// forward and backward matrices may be row-pointer matrices or any view read as m[t][k]
// (core/flat_rows.h, hmm/emission_model.h's EmissionMatrix).
#ifndef COPYHMM_HMM_FORWARD_BACKWARD_H
#define COPYHMM_HMM_FORWARD_BACKWARD_H

#include "copyhmm.h"
#include "core/eln_ops.h"

namespace copyhmm {

// Needs n_states >= 2 and n_obs >= 1.
template <class Emis, class Logs, class Rows>
void forward_pass(int n_obs, int n_states, const Emis &eln_emis_mat, const Logs &logs,
                  const Rows &elnf_mat) {
    const int S = n_states;
    for (int j = 0; j < S; ++j) elnf_mat[0][j] = copyhmm::log_zero();
    elnf_mat[0][1] = copyhmm::log_one();
    for (int t = 0; t + 1 < n_obs; ++t) {
        const auto log_trans = logs.at(t);
        for (int j = 0; j < S; ++j) {
            eln_value acc = copyhmm::log_zero();
            for (int k = 0; k < S; ++k) acc = copyhmm::elnsum(acc, copyhmm::elnproduct(elnf_mat[t][k], log_trans(k, j)));
            elnf_mat[t + 1][j] = copyhmm::elnproduct(acc, eln_emis_mat[t + 1][j]);
        }
    }
}

// Needs n_obs >= 1.
template <class Emis, class Logs, class Rows>
void backward_pass(int n_obs, int n_states, const Emis &eln_emis_mat, const Logs &logs,
                   const Rows &elnb_mat) {
    const int S = n_states;
    for (int j = 0; j < S; ++j) elnb_mat[n_obs - 1][j] = copyhmm::log_one();
    for (int t = n_obs - 2; t >= 0; --t) {
        const auto log_trans = logs.at(t);
        for (int j = 0; j < S; ++j) {
            eln_value acc = copyhmm::log_zero();
            for (int k = 0; k < S; ++k) {
                const eln_value tail = copyhmm::elnproduct(eln_emis_mat[t + 1][k], elnb_mat[t + 1][k]);
                acc = copyhmm::elnsum(acc, copyhmm::elnproduct(log_trans(j, k), tail));
            }
            elnb_mat[t][j] = acc;
        }
    }
}

}  // namespace copyhmm

#endif
