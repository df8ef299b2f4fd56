// Per-window rules: which windows carry information, and their log2 ratios. The two counts are
// added in 64 bits, so that no pair of 32-bit counts can overflow the test.
#include <cmath>
#include <cstdint>

#include "copyhmm_segment.h"

extern "C" void copyhmm_informative_windows(int *n_obs, int *sample, int *control, int *keep,
                                            int *n_keep) {
    int kept = 0;
    for (int i = 0; i < *n_obs; ++i) {
        keep[i] = static_cast<int64_t>(sample[i]) + control[i] > 0 ? 1 : 0;
        kept += keep[i];
    }
    n_keep[0] = kept;
}

extern "C" void copyhmm_log2_ratio(int *n_obs, int *sample, int *control, double *c0,
                                   double *log2_ratio) {
    for (int i = 0; i < *n_obs; ++i)
        log2_ratio[i] = std::log2((sample[i] + 0.5) / (c0[0] * (control[i] + 0.5)));
}
