// Where the forward, backward and pairwise passes find the logarithm of a transition
// probability: at(t) gives an accessor whose (j, k) is copyhmm::eln(trans_mat[t][j][k]), either taken
// from trans_mat on every read, formed from a TransitionTable's change probabilities on every
// read, or looked up in the table's logarithms.
#ifndef COPYHMM_HMM_TRANSITION_LOGS_H
#define COPYHMM_HMM_TRANSITION_LOGS_H

#include "copyhmm.h"
#include "core/eln_ops.h"
#include "hmm/transition_table.h"

namespace copyhmm {

class LogsOfMatrices {
public:
    struct Gap {
        double **m;
        eln_value operator()(int j, int k) const { return copyhmm::eln(m[j][k]); }
    };

    explicit LogsOfMatrices(double ***trans_mat) : trans_mat_(trans_mat) {}
    Gap at(int t) const { return Gap{trans_mat_[t]}; }

private:
    double ***trans_mat_;
};

class LogsOfEntries {
public:
    struct Gap {
        const TransitionTable *table;
        int t;
        eln_value operator()(int j, int k) const { return copyhmm::eln(table->entry(t, j, k)); }
    };

    explicit LogsOfEntries(const TransitionTable &table) : table_(table) {}
    Gap at(int t) const { return Gap{&table_, t}; }

private:
    const TransitionTable &table_;
};

class LogsOfTable {
public:
    struct Gap {
        const eln_value *block;
        int S;
        eln_value operator()(int j, int k) const { return block[static_cast<int64_t>(j) * S + k]; }
    };

    // table must hold logarithms (has_logs()).
    LogsOfTable(const TransitionTable &table, int n_states) : table_(table), S_(n_states) {}
    Gap at(int t) const { return Gap{table_.logs_of(t), S_}; }

private:
    const TransitionTable &table_;
    int S_;
};

}  // namespace copyhmm

#endif
