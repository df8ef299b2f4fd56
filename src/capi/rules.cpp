// The rules of the segmentation layer as R's .C reaches them: each routine a few lines over the
// typed function that holds the rule.
#include <algorithm>
#include <vector>

#include "copyhmm_segment.h"
#include "models/c0_peak.h"
#include "models/gamma_poisson/defaults.h"
#include "models/start_transitions.h"
#include "pipeline/coordinates.h"
#include "pipeline/segments.h"
#include "pipeline/windows.h"

using namespace copyhmm;

// The values are copied without a length check, so K_vec must have room for all the multipliers
// that the given number of states yields.
extern "C" void copyhmm_default_multipliers(int *n_states, double *K_vec) {
    const std::vector<double> K = specified_multipliers(*n_states);
    std::copy(K.begin(), K.end(), K_vec);
}

// A negative count is treated as 0 before the cast, as it would otherwise wrap to a huge
// std::size_t. The other routines here that cast a count do the same.
extern "C" void copyhmm_estimate_c0(int *n_obs, int *sample, int *control, double *c0) {
    c0[0] = estimate_c0_peak(static_cast<std::size_t>(std::max(*n_obs, 0)), sample, control);
}

extern "C" void copyhmm_estimate_c0_states(int *n_obs, int *sample, int *control, int *n_states,
                                           double *K_vec, double *c0) {
    // The states' multipliers are copied because the estimate takes them as a vector. A negative
    // n_states gives an empty one.
    const std::vector<double> K(K_vec, K_vec + std::max(*n_states, 0));
    c0[0] = estimate_c0_states(static_cast<std::size_t>(std::max(*n_obs, 0)), sample, control, K);
}

// The results come back through alpha[0] and beta[0], which are handed over as the places to fill.
// They rest on the control counts; no sample counts are taken.
extern "C" void copyhmm_default_emission(int *n_obs, int *control, double *alpha, double *beta) {
    start_emission(static_cast<std::size_t>(std::max(*n_obs, 0)), control, alpha[0], beta[0]);
}

// r is a single number, while the matrix and the weights are copied in the element order of
// StartTransitions, so the caller must read p_mat in that same order.
extern "C" void copyhmm_default_transitions(int *n_states, double *r, double *p_mat,
                                            double *p_weight) {
    const StartTransitions t = start_transitions(*n_states);
    r[0] = t.r;
    std::copy(t.p_mat.begin(), t.p_mat.end(), p_mat);
    std::copy(t.weights.begin(), t.weights.end(), p_weight);
}

extern "C" void copyhmm_coordinate_unit(int *n_obs, int *chrom, double *start, double *end,
                                        double *unit) {
    unit[0] = coordinate_unit(static_cast<std::size_t>(std::max(*n_obs, 0)), chrom, start, end);
}

// The unit is an input and is not derived here; copyhmm_coordinate_unit computes one from the same
// coordinates. pos needs one element per window.
extern "C" void copyhmm_positions(int *n_obs, double *start, double *end, double *unit,
                                  double *pos) {
    window_positions(static_cast<std::size_t>(std::max(*n_obs, 0)), start, end, unit[0], pos);
}

extern "C" void copyhmm_informative_windows(int *n_obs, int *sample, int *control, int *keep,
                                            int *n_keep) {
    int kept = 0;
    // The assignment is evaluated inside the sum: each flag is stored in keep[i] and then added.
    // Flags 1, 0, 1 leave n_keep at 2. A count of 0 or less skips the loop and gives 0.
    for (int i = 0; i < *n_obs; ++i) kept += keep[i] = informative_window(sample[i], control[i]);
    n_keep[0] = kept;
}

extern "C" void copyhmm_log2_ratio(int *n_obs, int *sample, int *control, double *c0,
                                   double *log2_ratio) {
    // One c0 serves all the windows, and each ratio depends on its own window's counts alone, so
    // the order of the windows does not matter here.
    for (int i = 0; i < *n_obs; ++i) log2_ratio[i] = window_log2_ratio(sample[i], control[i], *c0);
}

// The number of runs is known just afterwards, so the output vectors should have room for n_obs
// elements, enough for a change of state at each window. n_segments tells how many of them were
// filled.
extern "C" void copyhmm_collapse_segments(int *n_obs, int *chrom, int *state,
                                          double *log2_ratio, int *n_segments, int *first,
                                          int *last, int *seg_state, double *seg_mean) {
    const std::vector<StateRun> runs =
        state_runs(static_cast<std::size_t>(std::max(*n_obs, 0)), chrom, state, log2_ratio);
    for (std::size_t j = 0; j < runs.size(); ++j) {
        // The bounds are stored as state_runs gives them, without the shift by 1 that
        // copyhmm_collect_covariates adds to its own segments.
        first[j] = runs[j].first;
        last[j] = runs[j].last;
        seg_state[j] = runs[j].state;
        seg_mean[j] = runs[j].mean;
    }
    n_segments[0] = static_cast<int>(runs.size());
}
