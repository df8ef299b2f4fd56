// The specified model's default states and starting emission parameters.
#ifndef COPYHMM_MODELS_GAMMA_POISSON_DEFAULTS_H
#define COPYHMM_MODELS_GAMMA_POISSON_DEFAULTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace copyhmm {

// S >= 2 multipliers: 0.5, 1, 1.5, 2, ...
std::vector<double> specified_multipliers(int S);

// The Gamma prior's starting alpha and beta from the moments of n control counts.
void start_emission(std::size_t n, const std::int32_t *control, double &alpha, double &beta);

}  // namespace copyhmm

#endif
