/*
 * Turns rates and gap lengths into transition probabilities, with one change probability shared by
 * all transitions of the same distinct gap. set() has to come first, as it fills the row sums, the
 * change probabilities and, when gaps repeat, the logarithms. The writers and entry() then compute
 * each probability from these and from the caller's p_mat, which is held by pointer and must stay
 * alive and unchanged until the next set().
 */
#include "hmm/transition_table.h"

#include "core/eln_ops.h"
#include "hmm/transition_model.h"

namespace copyhmm {

TransitionTable::TransitionTable(const GapTable &gaps, int n_states)
    : gaps_(gaps),
      S_(n_states),
      has_logs_(gaps.repeats()),
      p_mat_(nullptr),
      row_sum_(S_),
      q_(gaps.n_distinct()),
      logs_(has_logs_ ? static_cast<int64_t>(gaps.n_distinct()) * S_ * S_ : 0) {}

void TransitionTable::set(double **p_mat, double r) {
    p_mat_ = p_mat;
    rate_row_sums(p_mat, S_, row_sum_.data());
    for (int g = 0; g < gaps_.n_distinct(); ++g) {
        q_[g] = change_probability(gaps_.length(g), r);
        // Without repeated gaps logs_ is empty, so there is no block to address.
        if (!has_logs_) continue;
        eln_value *block = &logs_[static_cast<uint64_t>(g) * S_ * S_];
        for (int j = 0; j < S_; ++j)
            for (int k = 0; k < S_; ++k)
                block[static_cast<int64_t>(j) * S_ + k] = copyhmm::eln(transition_entry(p_mat, row_sum_.data(), q_[g], j, k));
    }
}

void TransitionTable::write(double ***trans_mat) const {
    for (int t = 0; t < gaps_.n_transitions(); ++t)
        fill_transition_matrix(p_mat_, row_sum_.data(), q_[gaps_.of(t)], S_, trans_mat[t]);
}

void TransitionTable::write_first(int count, double *m) const {
    for (int t = 0; t < count; ++t)
        for (int j = 0; j < S_; ++j)
            for (int k = 0; k < S_; ++k)
                m[(static_cast<int64_t>(t) * S_ + j) * S_ + k] = entry(t, j, k);
}

double TransitionTable::entry(int t, int j, int k) const {
    return transition_entry(p_mat_, row_sum_.data(), q_[gaps_.of(t)], j, k);
}

}  // namespace copyhmm
