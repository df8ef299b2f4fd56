// The median of values: the middle one, or the mean of the two middle ones.
#ifndef COPYHMM_MODELS_MEDIAN_H
#define COPYHMM_MODELS_MEDIAN_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace copyhmm {

// v[0 .. n-1] sorted, n >= 1.
inline double sorted_median(const double *v, int n) {
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The same of x in any order (reordered), its middle values found by selection rather than a
// sort; NaN when x is empty.
inline double selected_median(std::vector<double> &x) {
    const std::size_t n = x.size();
    if (n == 0) return std::nan("");
    const auto middle = x.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(x.begin(), middle, x.end());
    if (n % 2 == 1) return *middle;
    return (*std::max_element(x.begin(), middle) + *middle) / 2.0;
}

}  // namespace copyhmm

#endif
