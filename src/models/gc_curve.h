// The GC curve of a fit (models/model.h's GcCurve): its value at a window's GC, and which
// windows a GC correction leaves out. The fits and the collected log2 ratios read it here.
#ifndef COPYHMM_MODELS_GC_CURVE_H
#define COPYHMM_MODELS_GC_CURVE_H

#include "models/model.h"

namespace copyhmm {

// Windows outside this GC range are masked: few windows lie there, their bias is steep and
// poorly estimated, and their reads are the least reliable of either library.
constexpr double GC_MASK_LOW = 0.2;
constexpr double GC_MASK_HIGH = 0.8;
// Windows of lower mean mappability are masked: their reads are mostly lost or mismapped.
constexpr double GC_MASK_MAPPABILITY = 0.5;

// b(gc): linear between the knots, constant beyond the ends; 0 for an empty curve.
double gc_curve_shift(const GcCurve &curve, double gc);

// Whether a correction leaves the window out: gc NaN or outside [GC_MASK_LOW, GC_MASK_HIGH],
// or mappability below GC_MASK_MAPPABILITY (NaN mappability, unknown, masks nothing).
bool gc_masked(double gc, double mappability);

// The window's correction, the log-odds to take from its share: NaN for a masked window; 0
// for every window when the curve is empty. gc and mappability may be empty (no column).
double gc_window_shift(const GcCurve &curve, const std::vector<double> &gc,
                       const std::vector<double> &mappability, std::size_t i);

}  // namespace copyhmm

#endif
