/*
 * Evaluates a piecewise linear GC curve and turns a window's covariates into its shift, with NaN
 * marking a masked window.
 */
#include "models/gc_curve.h"

#include <cmath>

namespace copyhmm {

double gc_curve_shift(const GcCurve &curve, double gc) {
    const std::size_t m = curve.gc.size();
    if (m == 0) return 0.0;
    // Negated so that a NaN gc returns here and never reaches the knot search.
    if (!(gc > curve.gc[0])) return curve.shift[0];
    if (!(gc < curve.gc[m - 1])) return curve.shift[m - 1];
    std::size_t j = 1;
    while (curve.gc[j] < gc) ++j;
    // Here gc[j - 1] < gc <= gc[j], so the divisor is positive.
    const double t = (gc - curve.gc[j - 1]) / (curve.gc[j] - curve.gc[j - 1]);
    return curve.shift[j - 1] + t * (curve.shift[j] - curve.shift[j - 1]);
}

bool gc_masked(double gc, double mappability) {
    return !(gc >= GC_MASK_LOW && gc <= GC_MASK_HIGH) || mappability < GC_MASK_MAPPABILITY;
}

double gc_window_shift(const GcCurve &curve, const std::vector<double> &gc,
                       const std::vector<double> &mappability, std::size_t i) {
    if (curve.empty()) return 0.0;
    const double map = mappability.empty() ? NAN : mappability[i];
    // With a fitted curve, a missing gc column masks every window, while missing mappability masks
    // none.
    const double g = gc.empty() ? NAN : gc[i];
    return gc_masked(g, map) ? NAN : gc_curve_shift(curve, g);
}

}  // namespace copyhmm
