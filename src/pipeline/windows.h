// Per-window rules: which windows carry information, and their log2 ratios.
#ifndef COPYHMM_PIPELINE_WINDOWS_H
#define COPYHMM_PIPELINE_WINDOWS_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "models/model.h"

namespace copyhmm {

// A window carries information when either library has reads; the counts are added in 64 bits,
// so that no pair of 32-bit counts can overflow the test.
inline bool informative_window(std::int32_t sample, std::int32_t control) {
    return static_cast<std::int64_t>(sample) + control > 0;
}

// log2((sample + 0.5) / (c0 (control + 0.5))): the half counts keep a zero count finite.
inline double window_log2_ratio(std::int32_t sample, std::int32_t control, double c0) {
    return std::log2((sample + 0.5) / (c0 * (control + 0.5)));
}

}  // namespace copyhmm

#endif
