// The sample-to-control scale c0 from the tallest peak of the per-window log ratios, and its
// refinement over a mixture of the states; both models start from them.
#ifndef COPYHMM_MODELS_C0_PEAK_H
#define COPYHMM_MODELS_C0_PEAK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace copyhmm {

// Over n windows; NaN when no window has both counts positive. On up to threads threads; the
// same value whatever it is.
double estimate_c0_peak(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                        int threads = 1);

// The mixture estimate over the states' multipliers K, started from estimate_c0_peak; NaN as
// there.
double estimate_c0_states(std::size_t n, const std::int32_t *sample, const std::int32_t *control,
                          const std::vector<double> &K);

}  // namespace copyhmm

#endif
