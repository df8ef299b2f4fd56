#include "pipeline/coordinates.h"

#include <algorithm>

#include "copyhmm_segment.h"
#include "core/owned.h"
#include "models/median.h"

namespace copyhmm {

namespace {

double midpoint(const double *start, const double *end, std::size_t i) {
    return (start[i] + end[i]) / 2.0;
}

}  // namespace

double coordinate_unit(std::size_t n, const int *chrom, const double *start, const double *end) {
    const Owned<double *, free_dvector> owner(dvector(static_cast<int>(n)));
    double *gaps = owner;
    int m = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (chrom[i] != chrom[i - 1]) continue;
        const double gap = midpoint(start, end, i) - midpoint(start, end, i - 1);
        if (gap > 0.0) gaps[m++] = gap;
    }
    if (m == 0) return 1.0;
    std::sort(gaps, gaps + m);
    return sorted_median(gaps, m) * COPYHMM_UNIT_GAPS;
}

void window_positions(std::size_t n, const double *start, const double *end, double unit,
                      double *pos) {
    if (n < 1) return;
    const double origin = midpoint(start, end, 0);
    for (std::size_t i = 0; i < n; ++i) pos[i] = (midpoint(start, end, i) - origin) / unit;
}

}  // namespace copyhmm
