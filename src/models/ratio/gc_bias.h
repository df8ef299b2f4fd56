// The ratio model's GC correction: a window's share of reads that are the sample's is taken as
// logit^-1(ln(c0 L_k) + b(gc)), b the GC bias that differs between the two libraries, fitted
// once over the genome before its levels (docs/models.md says how and why).
#ifndef COPYHMM_MODELS_RATIO_GC_BIAS_H
#define COPYHMM_MODELS_RATIO_GC_BIAS_H

#include <cstdint>
#include <vector>

#include "models/model.h"

namespace copyhmm {

constexpr std::size_t RATIO_GC_BINS = 40;          // the most knots of the curve
constexpr std::size_t RATIO_GC_BIN_WINDOWS = 150;  // the fewest windows behind a knot
constexpr std::size_t RATIO_GC_MIN_KNOTS = 3;      // fewer: no curve, no correction
// The curve is read within regions of this many consecutive windows (their copy number mostly
// one), by this many rounds of alternating medians.
constexpr std::size_t RATIO_GC_REGION_WINDOWS = 100;
constexpr int RATIO_GC_REGION_ROUNDS = 5;
// A window whose log ratio lies further than this from its region's level and its bin's bias
// (in ln) is left out of the curve's sums.
constexpr double RATIO_GC_OFF_LEVEL = 2.0;
constexpr double RATIO_GC_STEP = 0.005;            // the grid of b in the chromosome fits

// b over the unmasked windows (gc_curve.h) of the genome, in genome order: their GC quantile
// bins, each bin's bias read against the levels of the windows' regions, a running median of
// three, then centred so that b's median over the windows is 0 (c0 carries the level). Empty when the
// covariates hold no gc or fewer than RATIO_GC_MIN_KNOTS bins can be formed.
GcCurve fit_ratio_gc_curve(const std::vector<int> &sample, const std::vector<int> &control,
                           const WindowCovariates &covariates);

// The unmasked windows with their sample share corrected by b: of N = s + c reads the sample
// keeps round(N s e^-b / (s e^-b + c)), the control the rest, so that the level estimate reads
// each window at its corrected share with its own information.
void gc_corrected_counts(const std::vector<int> &sample, const std::vector<int> &control,
                         const WindowCovariates &covariates, const GcCurve &curve,
                         std::vector<int> &s_out, std::vector<int> &c_out);

// Each window's shift on the grid of RATIO_GC_STEP as bins: window_bin[i] indexes bin_shift,
// whose last bin (shift NaN) holds the masked windows when there are any.
void gc_shift_bins(std::size_t n, const double *shift, std::vector<int> &window_bin,
                   std::vector<double> &bin_shift);

}  // namespace copyhmm

#endif
