// The ratio model's emission one state at a time: the column of each state over the pairs, as
// the genome-wide mixture forms it (models/ratio/mixture_table.h), so that a state whose level
// has not moved keeps its column. Each entry is the one ratio_log_emission's table has, bit for
// bit.
#ifndef COPYHMM_MODELS_RATIO_EMISSION_COLUMNS_H
#define COPYHMM_MODELS_RATIO_EMISSION_COLUMNS_H

#include <vector>

#include "models/ratio/ratio_model.h"

namespace copyhmm {

// ln of the outlier part's share of each of the pairs' totals (what every state's emission
// adds its beta-binomial part to); it depends on the totals alone.
std::vector<double> ratio_outlier_spread(const RatioPairs &pairs);

// The columns of the states at level[j] under c0 and v: out[j][i] the emission of pair i, as
// ratio_log_emission's out[i * S + k] for a state of that level; regular[j], when not null,
// receives its regular share likewise. spread is ratio_outlier_spread(pairs). On up to threads
// threads; the same columns whatever it is.
void ratio_log_emission_columns(const RatioPairs &pairs, const std::vector<double> &level,
                                double c0, double v, const std::vector<double> &spread,
                                const std::vector<double *> &out,
                                const std::vector<double *> &regular, int threads = 1);

}  // namespace copyhmm

#endif
