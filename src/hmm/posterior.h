// State posteriors (normalised per observation) and pairwise posteriors (normalised per gap over
// all S*S pairs), kept in extended-logarithm form. The pairwise posteriors read the transition
// logarithms from any source of hmm/transition_logs.h.
#ifndef COPYHMM_HMM_POSTERIOR_H
#define COPYHMM_HMM_POSTERIOR_H

#include "copyhmm.h"
#include "core/buffer.h"
#include "core/eln_ops.h"

namespace copyhmm {

// Divides by the accumulated sum; a log-zero entry or sum gives log-zero.
inline eln_value normalised(eln_value entry, eln_value sum) {
    if (entry.logind == 1 || sum.logind == 1) return copyhmm::log_zero();
    return eln_value{entry.numval - sum.numval, 0};
}

// The state posteriors of one observation from its forward and backward rows.
inline void state_posterior_row(int n_states, const eln_value *f, const eln_value *b,
                                eln_value *out) {
    eln_value acc = copyhmm::log_zero();
    for (int k = 0; k < n_states; ++k) {
        out[k] = copyhmm::elnproduct(f[k], b[k]);
        acc = copyhmm::elnsum(acc, out[k]);
    }
    for (int k = 0; k < n_states; ++k) out[k] = copyhmm::normalised(out[k], acc);
}

void state_posteriors(int n_obs, int n_states, eln_value **elnf_mat, eln_value **elnb_mat,
                      eln_value **elnP_k);

// The pairwise posteriors of gaps first .. n_obs - 2, one gap after another: the S*S unnormalised
// terms of gap t go to term(j, k) (storage reused from gap to gap is enough), and store(t, j, k,
// value) receives each normalised posterior. tail holds S values of scratch. The matrices are
// read as m[t][k], in any layout of hmm/forward_backward.h.
template <class Rows, class Logs, class Emis, class Term, class Store>
void pair_posteriors_by_gap(int n_obs, int n_states, int first, const Rows &elnf_mat,
                            const Rows &elnb_mat, const Logs &logs, const Emis &eln_emis_mat,
                            eln_value *tail, Term term, Store store) {
    const int S = n_states;
    for (int t = first; t + 1 < n_obs; ++t) {
        const auto log_trans = logs.at(t);
        for (int k = 0; k < S; ++k)
            tail[k] = copyhmm::elnproduct(eln_emis_mat[t + 1][k], elnb_mat[t + 1][k]);
        eln_value acc = copyhmm::log_zero();
        for (int j = 0; j < S; ++j) {
            for (int k = 0; k < S; ++k) {
                const eln_value mid = copyhmm::elnproduct(log_trans(j, k), tail[k]);
                eln_value &cell = term(t, j, k);
                cell = copyhmm::elnproduct(elnf_mat[t][j], mid);
                acc = copyhmm::elnsum(acc, cell);
            }
        }
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) store(t, j, k, copyhmm::normalised(term(t, j, k), acc));
    }
}

template <class Logs>
void pair_posteriors(int n_obs, int n_states, eln_value **elnf_mat, eln_value **elnb_mat,
                     const Logs &logs, eln_value **eln_emis_mat, eln_value ***elnP_klt) {
    Buffer<eln_value> tail(n_states);
    pair_posteriors_by_gap(
        n_obs, n_states, 0, elnf_mat, elnb_mat, logs, eln_emis_mat, tail.data(),
        [elnP_klt](int t, int j, int k) -> eln_value & { return elnP_klt[t][j][k]; },
        [elnP_klt](int t, int j, int k, eln_value value) { elnP_klt[t][j][k] = value; });
}

}  // namespace copyhmm

#endif
