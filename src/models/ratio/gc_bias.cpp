// The GC curve of the ratio model, the level estimate's corrected counts, and the fits' bins of
// shifted shares (see gc_bias.h).
#include "models/ratio/gc_bias.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "models/c0_peak.h"
#include "models/gc_curve.h"
#include "models/ratio/runs.h"

namespace copyhmm {

namespace {

// Fits the GC curve from windows sorted by GC, applies it to counts for the level estimate, and
// rounds shifts to a grid for the chromosome fits. The curve passes through binning, smoothing and
// centring in that order, and comes back empty when too few knots remain. In the two later steps a
// NaN shift marks a masked window, which is dropped from the counts but kept in a bin of its own
// for the fits.
struct GcWindow {
    double gc;
    std::int32_t s, c;
};

int by_gc(const void *a, const void *b) {
    const double x = static_cast<const GcWindow *>(a)->gc, y = static_cast<const GcWindow *>(b)->gc;
    // Yields -1, 0 or 1; a difference converted to int would turn fractional GC differences into
    // 0.
    return (x > y) - (x < y);
}

// Each knot of the bins of sorted windows: the median GC and the log peak ratio of the bin.
GcCurve bin_knots(const std::vector<GcWindow> &w, std::size_t bins) {
    GcCurve knots;
    std::vector<std::int32_t> s, c;
    for (std::size_t j = 0; j < bins; ++j) {
        // Neighbouring bins share a bound, so each window falls in exactly one bin and sizes
        // differ by at most one: 1300 windows in 3 bins split at 433 and 866.
        const std::size_t from = j * w.size() / bins, to = (j + 1) * w.size() / bins;
        s.clear();
        c.clear();
        for (std::size_t i = from; i < to; ++i) {
            s.push_back(w[i].s);
            c.push_back(w[i].c);
        }
        // The middle window is the median only because w is sorted by GC.
        const double gc = w[from + (to - from) / 2].gc;
        const double peak = estimate_c0_peak(s.size(), s.data(), c.data());
        // A peak without a finite logarithm gives no knot, so fewer knots than bins can come back.
        if (!(std::isfinite(peak) && peak > 0.0)) continue;
        // Keeps the knots strictly increasing in GC when many windows of equal GC fill more than
        // one bin.
        if (!knots.gc.empty() && !(gc > knots.gc.back())) continue;
        knots.gc.push_back(gc);
        knots.shift.push_back(std::log(peak));
    }
    return knots;
}

double median_of_three(double a, double b, double c) {
    // For (3, 1, 2): the larger of min(3, 1) = 1 and min(3, 2) = 2, so 2.
    return std::fmax(std::fmin(a, b), std::fmin(std::fmax(a, b), c));
}

// The knots smoothed by a running median of three, then shifted so that b's median over the
// windows is 0.
void smooth_and_centre(GcCurve &curve, const std::vector<GcWindow> &w) {
    // The medians read this copy, so a knot already smoothed does not feed into the next; the end
    // knots stay as they are.
    const std::vector<double> raw = curve.shift;
    for (std::size_t j = 1; j + 1 < raw.size(); ++j)
        curve.shift[j] = median_of_three(raw[j - 1], raw[j], raw[j + 1]);
    std::vector<double> at(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) at[i] = gc_curve_shift(curve, w[i].gc);
    // Taken over windows, not knots, and after smoothing, so that it is the final curve that is
    // centred.
    const double centre = median_of(at);
    for (double &b : curve.shift) b -= centre;
}

std::vector<GcWindow> unmasked_windows(const std::vector<int> &sample, const std::vector<int> &control,
                                       const WindowCovariates &cov) {
    std::vector<GcWindow> w;
    for (std::size_t i = 0; i < sample.size(); ++i)
        if (!gc_masked(cov.gc[i], cov.mappability.empty() ? NAN : cov.mappability[i]))
            w.push_back({cov.gc[i], sample[i], control[i]});
    return w;
}

}  // namespace

GcCurve fit_ratio_gc_curve(const std::vector<int> &sample, const std::vector<int> &control,
                           const WindowCovariates &cov) {
    if (cov.gc.empty()) return {};
    std::vector<GcWindow> w = unmasked_windows(sample, control, cov);
    // 10000 windows give 25 bins, 100000 are capped at 40, and fewer than 1200 give no curve.
    const std::size_t bins = std::min(RATIO_GC_BINS, w.size() / RATIO_GC_BIN_WINDOWS);
    if (bins < RATIO_GC_MIN_KNOTS) return {};
    std::qsort(w.data(), w.size(), sizeof(GcWindow), by_gc);
    GcCurve curve = bin_knots(w, bins);
    // Checked again because bin_knots may have dropped bins.
    if (curve.gc.size() < RATIO_GC_MIN_KNOTS) return {};
    smooth_and_centre(curve, w);
    return curve;
}

void gc_corrected_counts(const std::vector<int> &sample, const std::vector<int> &control,
                         const WindowCovariates &cov, const GcCurve &curve,
                         std::vector<int> &s_out, std::vector<int> &c_out) {
    s_out.clear();
    c_out.clear();
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const double b = gc_window_shift(curve, cov.gc, cov.mappability, i);
        // The output is therefore shorter than the input, and its indices no longer match the
        // windows.
        if (std::isnan(b)) continue;
        const double n = static_cast<double>(sample[i]) + control[i];
        const double s = sample[i] * std::exp(-b);
        // With s = 60, c = 40 and e^-b = 0.5, the share is 30 / 70 and the sample keeps 43 of 100
        // reads, the control 57.
        const double kept = std::nearbyint(n * (s / (s + control[i])));
        s_out.push_back(static_cast<int>(kept));
        c_out.push_back(static_cast<int>(n - kept));
    }
}

void gc_shift_bins(std::size_t n, const double *shift, std::vector<int> &window_bin,
                   std::vector<double> &bin_shift) {
    // Starting with lo above hi leaves the loop over the grid empty when every window is masked.
    long lo = LONG_MAX, hi = LONG_MIN;
    bool masked = false;
    std::vector<long> grid(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(shift[i])) {
            masked = true;
            continue;
        }
        grid[i] = std::lround(shift[i] / RATIO_GC_STEP);
        lo = std::min(lo, grid[i]);
        hi = std::max(hi, grid[i]);
    }
    bin_shift.clear();
    // Steps that no window uses get a bin too, so that grid[i] - lo is the index. With lo = -3 and
    // hi = 2 there are six bins, and masked windows go to bin 6.
    for (long g = lo; g <= hi; ++g) bin_shift.push_back(static_cast<double>(g) * RATIO_GC_STEP);
    if (masked) bin_shift.push_back(NAN);
    window_bin.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        window_bin[i] = std::isnan(shift[i]) ? static_cast<int>(bin_shift.size()) - 1
                                             : static_cast<int>(grid[i] - lo);
}

}  // namespace copyhmm
