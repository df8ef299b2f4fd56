/*
 * Supplies the starting state multipliers, and a Gamma prior matched to the mean and variance of
 * the control counts and clamped to fixed ranges.
 */
#include "models/gamma_poisson/defaults.h"

#include <algorithm>

namespace copyhmm {

std::vector<double> specified_multipliers(int S) {
    std::vector<double> K(static_cast<std::size_t>(std::max(S, 0)));
    if (S >= 1) K[0] = 0.5;
    for (int k = 1; k < S; ++k) K[k] = 1.0 + 0.5 * (k - 1);
    return K;
}

void start_emission(std::size_t n, const std::int32_t *control, double &alpha, double &beta) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += control[i];
    const double mean = n > 0 ? sum / n : 0.0;
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) squares += (control[i] - mean) * (control[i] - mean);
    const double var = n > 1 ? squares / (n - 1) : 0.0;
    // Gamma-mixed Poisson counts have variance mean + mean^2 / alpha, solved here for alpha: mean
    // 10 and variance 30 give alpha 5, beta 0.5. A variance not above the mean has no such
    // solution.
    const double a = var > mean ? mean * mean / (var - mean) : 100.0;
    alpha = std::clamp(a, 0.01, 100.0);
    beta = mean > 0.0 ? std::clamp(alpha / mean, 0.001, 99.0) : 99.0;
}

}  // namespace copyhmm
