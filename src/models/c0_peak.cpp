// The sample-to-control scale c0 from the tallest peak of the per-window log ratios.
#include <algorithm>
#include <cmath>

#include "models/c0_peak.h"

#include "copyhmm_segment.h"
#include "core/owned.h"
#include "models/median.h"

namespace copyhmm {

namespace {

bool both_positive(int sample, int control) { return sample > 0 && control > 0; }

double log_ratio(int sample, int control) { return std::log(double(sample) / double(control)); }

}  // namespace

double estimate_c0_peak(std::size_t n, const std::int32_t *sample, const std::int32_t *control) {
    const double h = COPYHMM_C0_HALF_WIDTH;
    int m = 0;
    // Counting first gives the exact size of x; the filling loop must use the same test or it
    // would overrun or leave unset values.
    for (std::size_t i = 0; i < n; ++i) m += both_positive(sample[i], control[i]);
    if (m == 0) return std::nan("");
    const Owned<double *, free_dvector> values(dvector(m));
    double *x = values;
    for (std::size_t i = 0, j = 0; i < n; ++i)
        if (both_positive(sample[i], control[i])) x[j++] = log_ratio(sample[i], control[i]);
    std::sort(x, x + m);
    // The interval [x[lo], x[lo] + 2h] holding the most values; the lowest such on ties.
    int best_lo = 0, best_hi = 0;
    // As x is sorted, hi never moves back when lo advances, so the scan is linear after the sort.
    // Were h 0.1, values 0, 0.1, 0.15, 0.9 would give lo 0, hi 2 and a centre of 0.1.
    for (int lo = 0, hi = 0; lo < m; ++lo) {
        if (hi < lo) hi = lo;
        while (hi + 1 < m && x[hi + 1] - x[lo] <= 2.0 * h) ++hi;
        if (hi - lo > best_hi - best_lo) {
            best_lo = lo;
            best_hi = hi;
        }
    }
    const double centre = sorted_median(x + best_lo, best_hi - best_lo + 1);
    double sample_sum = 0.0, control_sum = 0.0;
    // A second pass over the windows in their own order, since sorting x lost which counts gave
    // each ratio. Pooling the counts near the centre weights deep windows more than a mean of
    // ratios would.
    for (std::size_t i = 0; i < n; ++i) {
        if (!both_positive(sample[i], control[i])) continue;
        if (std::fabs(log_ratio(sample[i], control[i]) - centre) > h) continue;
        sample_sum += sample[i];
        control_sum += control[i];
    }
    return sample_sum / control_sum;
}

}  // namespace copyhmm
