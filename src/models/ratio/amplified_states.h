// States above the ladder for high-level amplifications.
//
// The default states stop at 10 copies; a focal amplification at 20-40 copies would otherwise be
// left to the outlier part of the emission, window by window, or to the top state. When the
// genome has runs of windows whose ratios lie well above the top state's level, states at
// log-spaced copy ratios above it are added, up to the one that covers the highest run, so that
// such runs are decoded as amplifications with their level. A genome without such runs keeps the
// default states, and its fits are unchanged.
#ifndef COPYHMM_MODELS_RATIO_AMPLIFIED_STATES_H
#define COPYHMM_MODELS_RATIO_AMPLIFIED_STATES_H

#include <vector>

#include "models/model.h"

namespace copyhmm {

// The high states' tumour copy ratios that may be added, in increasing order.
const std::vector<double> &ratio_amplified_multipliers();

// The fewest neighbouring windows above the top state that count as a run.
constexpr int RATIO_AMPLIFIED_RUN = 2;

// K with the subclonal states when the genome's levels need them (subclonal_states.h), then the
// high states the genome's runs need, each inserted before the deletion (K's last state when its
// multiplier is 0). chrom, sample and control are the
// informative windows in genome order; levels the genome's c0 and purity.
std::vector<double> ratio_states_for_data(const std::vector<double> &K, const GenomeLevels &levels,
                                          const std::vector<int> &chrom,
                                          const std::vector<int> &sample,
                                          const std::vector<int> &control);

}  // namespace copyhmm

#endif
