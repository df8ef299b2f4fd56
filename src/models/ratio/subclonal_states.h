// States between the ladder's whole copy numbers for genomes with subclonal changes.
//
// A change of one copy in part of the tumour's cells has a level between two rungs of the
// ladder. With whole copy numbers only, the chromosome fits leave such an event in its normal
// neighbour or split it into pieces called one copy up and one down, so that no segment carries
// its level. When the genome-wide mixture says that such levels are there, the fits get states at
// copy numbers 1.5 and 2.5 (the commonest subclonal changes: one copy lost or gained in part of
// the cells), and the segments at them are reported subclonal by their own level.
//
// The test is made on the interior runs (runs.h), which leave out the runs that span a change
// of level and would lie between two rungs without any subclonal level: the mixture of the
// chosen reading's levels, its weights and dispersion refitted, against the same with the
// subclonal states added; the states are added when they raise the log-likelihood by more than
// RATIO_SUBCLONAL_EVIDENCE times ln of the number of interior runs (of an even sample of 2,000
// of them in a larger genome). The dispersion is refitted
// in both, so that waves of the noise, which spread the runs about every level, are taken by it
// and not by the subclonal states. Only a reading fitted to the data is tested: a given c0 or
// purity that is off puts whole clonal levels between two rungs, which the states would then
// split into pieces.
#ifndef COPYHMM_MODELS_RATIO_SUBCLONAL_STATES_H
#define COPYHMM_MODELS_RATIO_SUBCLONAL_STATES_H

#include <vector>

#include "models/ratio/mixture.h"
#include "models/ratio/runs.h"

namespace copyhmm {

// The subclonal states' tumour copy ratios (copy numbers 1.5 and 2.5), in the order they are added.
const std::vector<double> &ratio_subclonal_multipliers();

// How many times ln(interior runs) the subclonal states must gain in log-likelihood.
constexpr double RATIO_SUBCLONAL_EVIDENCE = 3.0;

// Whether the genome's runs (kept, as the reading took them, and their interior runs) need the
// subclonal states under the chosen reading of the ladder K (the states the reading was made
// on), its fits on up to threads threads.
bool needs_subclonal_states(const Runs &kept, const Runs &interior, const std::vector<double> &K,
                            const Reading &chosen, int threads = 1);

// The chosen reading refitted on pairs with states at a copy lost or gained in 30%, 40%, ..., 70%
// of the tumour's cells among its levels (weights, c0 and purity refitted; the dispersion
// held): the runs at subclonal levels are then explained by those states instead of drawing
// the whole-copy ladder towards them.
Reading refit_with_subclonal_states(const RatioPairs &pairs, const std::vector<double> &K,
                                    const Reading &chosen, int threads = 1);

// K with the subclonal states inserted before the deletion (K's last state when its multiplier
// is 0), or at the end; the high states for amplifications come after them.
std::vector<double> with_subclonal_states(const std::vector<double> &K);

}  // namespace copyhmm

#endif
