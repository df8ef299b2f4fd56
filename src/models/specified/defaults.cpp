// Default states and starting parameters of a fit.
#include <algorithm>

#include "copyhmm_segment.h"

// Five states give 0.5, 1, 1.5, 2 and 2.5, which keeps the normal ratio 1 at index 1.
extern "C" void copyhmm_default_multipliers(int *n_states, double *K_vec) {
    const int S = *n_states;
    if (S >= 1) K_vec[0] = 0.5;
    for (int k = 1; k < S; ++k) K_vec[k] = 1.0 + 0.5 * (k - 1);
}

extern "C" void copyhmm_default_emission(int *n_obs, int *control, double *alpha, double *beta) {
    const int n = *n_obs;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += control[i];
    const double mean = n > 0 ? sum / n : 0.0;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) squares += (control[i] - mean) * (control[i] - mean);
    const double var = n > 1 ? squares / (n - 1) : 0.0;
    // Moment estimate from variance = mean + mean^2 / alpha: mean 50 and variance 100 give alpha
    // 50 and beta 1. Counts no more variable than their mean get the upper bound, 100.
    const double a = var > mean ? mean * mean / (var - mean) : 100.0;
    alpha[0] = std::clamp(a, 0.01, 100.0);
    beta[0] = mean > 0.0 ? std::clamp(alpha[0] / mean, 0.001, 99.0) : 99.0;
}

extern "C" void copyhmm_default_transitions(int *n_states, double *r, double *p_mat,
                                            double *p_weight) {
    const int S = *n_states;
    r[0] = COPYHMM_START_R;
    for (int l = 0; l < S; ++l) {
        // The diagonal is tested first, so a single state never divides by S - 1 = 0.
        for (int k = 0; k < S; ++k) p_mat[k + l * S] = k == l ? 0.0 : COPYHMM_START_LEAVE / (S - 1);
        p_weight[l] = 0.0;
    }
}
