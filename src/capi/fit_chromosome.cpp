// One chromosome's whole fit: its coordinates, then one call of CNV_HMM_func_1.
#include <cstdio>

#include "copyhmm_segment.h"
#include "core/console.h"
#include "core/owned.h"
#include "pipeline/coordinates.h"

namespace {

// The index of the first window whose two counts are both 0, or -1.
int first_empty_window(int n, const int *sample, const int *control) {
    // The scan stops at the first window with both counts 0, so counts (5,3), (0,4), (0,0) give 2:
    // the second window still carries information through its control count.
    for (int i = 0; i < n; ++i)
        if (sample[i] == 0 && control[i] == 0) return i;
    return -1;
}

}  // namespace

extern "C" void copyhmm_fit_chromosome(int *n_states, int *n_obs, int *sample, int *control,
                                       double *start, double *end, double *unit, double *K_vec,
                                       double *c0, double *alpha, double *beta, double *r,
                                       double *p_mat, double *p_weight, char **log_file,
                                       int *state, int *n_iter, double *alpha_beta_diff,
                                       double *alpha_out, double *beta_out, double *r_out) {
    // This check comes before the allocation and the fit, so a refusal sets only n_iter, to 0, and
    // leaves state and the other outputs as the caller passed them.
    const int empty = first_empty_window(*n_obs, sample, control);
    if (empty >= 0) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "copyhmm_fit_chromosome: window %d has sample and control counts 0\n",
                      empty);
        copyhmm::console_error(text);
        n_iter[0] = 0;
        return;
    }
    const copyhmm::Owned<double *, free_dvector> pos(dvector(*n_obs));
    // A negative count is clamped to 0 because the cast to the unsigned size_t would otherwise
    // turn it into a huge length.
    copyhmm::window_positions(static_cast<std::size_t>(*n_obs > 0 ? *n_obs : 0), start, end, *unit, pos);
    // One variable fills three pointer arguments of CNV_HMM_func_1, and nothing here reads it
    // afterwards.
    int unused = 0;
    CNV_HMM_func_1(n_states, n_obs, alpha, beta, sample, control, &unused, &unused, pos, K_vec,
                   c0, state, &unused, r, p_mat, p_weight, n_iter, alpha_beta_diff, alpha_out,
                   beta_out, r_out, log_file);
}
