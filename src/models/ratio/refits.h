// The ratio model's refits of the transition rates and of the decay rate from what one round
// of the chain's expectations gives (hmm/scaled_chain.h).
#ifndef COPYHMM_MODELS_RATIO_REFITS_H
#define COPYHMM_MODELS_RATIO_REFITS_H

#include <vector>

#include "hmm/gap_table.h"
#include "hmm/scaled_chain.h"

namespace copyhmm {

// The refit of row k of the rates from the expected moves: the move rates N_kl / x with x the
// normaliser that maximises the expected log-likelihood of the moves from k less the penalty
// p_weight N_k / x; q the change probability of each distinct gap under the r of the moves.
// Writes the row, row[l], diagonal 0.
void refit_ratio_row(const ChainExpectations &e, const std::vector<double> &q, int S, int k,
                     double p_weight, double *row);

// The refit of the decay rate over [0, 1] with the rates p_mat ([j * S + k]) held.
double refit_ratio_decay(const ChainExpectations &e, const GapTable &gaps, int S,
                         const std::vector<double> &p_mat);

}  // namespace copyhmm

#endif
