// The GC curve of the ratio model, the level estimate's corrected counts, and the fits' bins of
// shifted shares (see gc_bias.h).
#include "models/ratio/gc_bias.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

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

// The windows in quantile bins of their GC (ties in genome order), each window's bin.
std::vector<std::size_t> gc_bins(const std::vector<GcWindow> &w, std::size_t bins,
                                 std::vector<std::size_t> &order) {
    order.resize(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&w](std::size_t a, std::size_t b) {
        return w[a].gc < w[b].gc || (w[a].gc == w[b].gc && a < b);
    });
    std::vector<std::size_t> bin(w.size());
    for (std::size_t j = 0; j < bins; ++j)
        for (std::size_t k = j * w.size() / bins; k < (j + 1) * w.size() / bins; ++k)
            bin[order[k]] = j;
    return bin;
}

// Each window's sample-to-control ratio is read as exp(a_r + b_j): a_r the level of its region
// (RATIO_GC_REGION_WINDOWS consecutive windows, whose copy number is mostly one), b_j the bias
// of its GC bin. a starts at each region's median log ratio; then RATIO_GC_REGION_ROUNDS
// rounds of b given a and a given b, each a ratio of summed counts, give b from the GC
// variation within regions, so that a bin whose windows happen to lie mostly in gained or lost
// regions does not take their level for GC bias. Knots at each bin's median GC.
GcCurve region_knots(const std::vector<GcWindow> &w, std::size_t bins) {
    std::vector<std::size_t> order;
    const std::vector<std::size_t> bin = gc_bins(w, bins, order);
    const std::size_t regions = (w.size() + RATIO_GC_REGION_WINDOWS - 1) / RATIO_GC_REGION_WINDOWS;
    std::vector<double> y(w.size()), a(regions), b(bins, 0.0), v;
    for (std::size_t i = 0; i < w.size(); ++i) y[i] = std::log((w[i].s + 0.5) / (w[i].c + 0.5));
    auto region_end = [&w](std::size_t r) { return std::min(w.size(), (r + 1) * RATIO_GC_REGION_WINDOWS); };
    for (std::size_t r = 0; r < regions; ++r) {
        v.assign(y.begin() + static_cast<std::ptrdiff_t>(r * RATIO_GC_REGION_WINDOWS),
                 y.begin() + static_cast<std::ptrdiff_t>(region_end(r)));
        a[r] = median_of(v);
    }
    // A window's reads count unless its log ratio lies far off its region's level and bin's bias
    // (a deletion, an outlier): the sums below are ratio estimates, exact at low depth where the
    // log ratios of single windows are not.
    auto counted = [&](std::size_t i) {
        return std::fabs(y[i] - a[i / RATIO_GC_REGION_WINDOWS] - b[bin[i]]) <= RATIO_GC_OFF_LEVEL;
    };
    for (int round = 0; round < RATIO_GC_REGION_ROUNDS; ++round) {
        for (std::size_t j = 0; j < bins; ++j) {
            double s = 0.0, c = 0.0;
            for (std::size_t k = j * w.size() / bins; k < (j + 1) * w.size() / bins; ++k) {
                const std::size_t i = order[k];
                if (!counted(i)) continue;
                s += w[i].s;
                c += w[i].c * std::exp(a[i / RATIO_GC_REGION_WINDOWS]);
            }
            if (s > 0.0 && c > 0.0) b[j] = std::log(s / c);
        }
        for (std::size_t r = 0; r < regions; ++r) {
            double s = 0.0, c = 0.0;
            for (std::size_t i = r * RATIO_GC_REGION_WINDOWS; i < region_end(r); ++i) {
                if (!counted(i)) continue;
                s += w[i].s;
                c += w[i].c * std::exp(b[bin[i]]);
            }
            if (s > 0.0 && c > 0.0) a[r] = std::log(s / c);
        }
    }
    GcCurve knots;
    for (std::size_t j = 0; j < bins; ++j) {
        const std::size_t from = j * w.size() / bins, to = (j + 1) * w.size() / bins;
        const double gc = w[order[from + (to - from) / 2]].gc;
        if (!knots.gc.empty() && !(gc > knots.gc.back())) continue;
        knots.gc.push_back(gc);
        knots.shift.push_back(b[j]);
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
    const std::vector<GcWindow> w = unmasked_windows(sample, control, cov);
    const std::size_t bins = std::min(RATIO_GC_BINS, w.size() / RATIO_GC_BIN_WINDOWS);
    if (bins < RATIO_GC_MIN_KNOTS) return {};
    GcCurve curve = region_knots(w, bins);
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
