// Coordinates handed to the library: window midpoints, restarted per chromosome, in a unit of
// typical gaps.
#include <algorithm>

#include "copyhmm_segment.h"
#include "models/median.h"

namespace {

double midpoint(const double *start, const double *end, int i) { return (start[i] + end[i]) / 2.0; }

}  // namespace

extern "C" void copyhmm_coordinate_unit(int *n_obs, int *chrom, double *start, double *end,
                                        double *unit) {
    const int n = *n_obs;
    double *gaps = dvector(n);
    int m = 0;
    for (int i = 1; i < n; ++i) {
        if (chrom[i] != chrom[i - 1]) continue;
        const double gap = midpoint(start, end, i) - midpoint(start, end, i - 1);
        if (gap > 0.0) gaps[m++] = gap;
    }
    double median = 1.0;
    if (m > 0) {
        std::sort(gaps, gaps + m);
        median = copyhmm::sorted_median(gaps, m);
    }
    free_dvector(gaps);
    unit[0] = m > 0 ? median * COPYHMM_UNIT_GAPS : 1.0;
}

extern "C" void copyhmm_positions(int *n_obs, double *start, double *end, double *unit,
                                  double *pos) {
    const int n = *n_obs;
    if (n < 1) return;
    const double origin = midpoint(start, end, 0);
    for (int i = 0; i < n; ++i) pos[i] = (midpoint(start, end, i) - origin) / unit[0];
}
