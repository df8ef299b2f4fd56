// The searches of the fitting schedule over data prepared once per call. Each search builds what
// depends only on the data and its held values when it starts, and evaluates the same objective
// as the exported function of that name, to the bit.
#ifndef COPYHMM_FIT_FITS_H
#define COPYHMM_FIT_FITS_H

#include "core/flat_rows.h"
#include "hmm/emission_model.h"
#include "hmm/gap_table.h"

namespace copyhmm {

// The pairwise posteriors come as a three-index array or as one flat block, the state
// posteriors as a row-pointer matrix or as one flat block; both layouts give the same result.

// optimize_p, with the gaps of the call's coordinates.
double fit_rate_row(int n_states, const GapTable &gaps, int k, double r, double ***P_klt,
                    double p_weight);
double fit_rate_row(int n_states, const GapTable &gaps, int k, double r,
                    const FlatMatrices<const double> &P_klt, double p_weight);
// fit_rate_row for a refit off the calling thread: it prints nothing, and *capped tells whether
// it would have printed kRateRowCapWarning (fit/search_ranges.h).
double fit_rate_row_unprinted(int n_states, const GapTable &gaps, int k, double r,
                              const FlatMatrices<const double> &P_klt, double p_weight,
                              bool *capped);
// optimize_r. threads: how many threads evaluate the search's candidates when the objective
// forms its logarithms per transition (fit/shared_lanes.h; with tables it is bound by memory
// and stays on one); the result does not depend on it, and the warning is printed on the
// calling thread.
double fit_decay_rate(int n_states, const GapTable &gaps, double **p_mat, double ***P_klt);
double fit_decay_rate(int n_states, const GapTable &gaps, double **p_mat,
                      const FlatMatrices<const double> &P_klt, int threads = 1);
// optimize_lik_hood_alpha and optimize_lik_hood_beta.
double fit_column_alpha(const EmissionData &data, int col, double beta);
double fit_column_beta(const EmissionData &data, int col, double alpha);
// optimize_alpha and optimize_beta.
double fit_weighted_alpha(const EmissionData &data, double beta, double **P_k);
double fit_weighted_alpha(const EmissionData &data, double beta, const FlatRows<const double> &P_k);
double fit_weighted_beta(const EmissionData &data, double alpha, double **P_k);
double fit_weighted_beta(const EmissionData &data, double alpha, const FlatRows<const double> &P_k);

}  // namespace copyhmm

#endif
