// The transition matrices of one inference pass, built per distinct gap: the change probability
// of every distinct gap and, when gaps repeat, the extended logarithm of every entry of every
// distinct matrix, which the forward, backward and pairwise passes then read in place of the
// logarithm of trans_mat. With mostly distinct gaps the passes take the logarithms of the
// entries themselves, as a table would hold about as many matrices as there are transitions.
#ifndef COPYHMM_HMM_TRANSITION_TABLE_H
#define COPYHMM_HMM_TRANSITION_TABLE_H

#include <cstdint>

#include "copyhmm.h"
#include "core/buffer.h"
#include "hmm/gap_table.h"

namespace copyhmm {

class TransitionTable {
public:
    TransitionTable(const GapTable &gaps, int n_states);
    TransitionTable(const TransitionTable &) = delete;
    TransitionTable &operator=(const TransitionTable &) = delete;

    // The matrices under the rates p_mat and the decay rate r; p_mat is read again by write().
    void set(double **p_mat, double r);
    // trans_mat[t] for every transition t.
    void write(double ***trans_mat) const;
    // Matrices 0 to count - 1, one after another in m, entry (j, k) of matrix t at
    // (t S + j) S + k.
    void write_first(int count, double *m) const;
    // Entry (j, k) of the matrix of transition t, as write() forms it.
    double entry(int t, int j, int k) const;

    bool has_logs() const { return has_logs_; }
    // eln of trans_mat[t][j][k] at j S + k; only when has_logs().
    const eln_value *logs_of(int t) const {
        return &logs_[static_cast<uint64_t>(gaps_.of(t)) * S_ * S_];
    }

private:
    const GapTable &gaps_;
    int S_;
    bool has_logs_;
    double **p_mat_;
    Buffer<double> row_sum_, q_;
    Buffer<eln_value> logs_;
};

}  // namespace copyhmm

#endif
