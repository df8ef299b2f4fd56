// The ratio model's GC correction: a genome whose two libraries have opposite GC biases
// shatters uncorrected and is segmented right corrected, with its curve recovered; the masking
// rules; the curve's interpolation and grid; tables without a usable gc column unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "models/gc_curve.h"
#include "models/ratio/gc_bias.h"
#include "pipeline/pipeline.h"

namespace {

// The tumour's log depth falls by 2 per unit of GC about 0.45, the normal's rises by 2.4; the
// shift of the log-odds of the sample's share is then -4.4 (gc - 0.45).
double true_shift(double gc) { return -4.4 * (gc - 0.45); }

struct BiasedGenome {
    copyhmm::WindowTable table;
    std::vector<double> K;  // per window
    int true_segments = 0;
};

// Three chromosomes of 2,500 windows of 10 kb, GC an autocorrelated walk about 0.42, each with
// a loss (0.5) and a gain (1.5); Poisson counts of depth 40 about the biased means.
BiasedGenome biased_genome() {
    std::mt19937 rng(11u);
    std::normal_distribution<double> step(0.0, 0.35 * std::sqrt(1.0 - 0.98 * 0.98)), jitter(0.0, 0.05);
    BiasedGenome g;
    copyhmm::WindowTable &t = g.table;
    const int per = 2500;
    t.chrom_names = {"a", "b", "c"};
    double walk = 0.0;
    for (int c = 0; c < 3; ++c) {
        t.chrom_first.push_back(t.start.size());
        for (int i = 0; i < per; ++i) {
            walk = 0.98 * walk + step(rng);
            const double gc = 1.0 / (1.0 + std::exp(-(std::log(0.42 / 0.58) + walk + jitter(rng))));
            const double K = i >= 400 + 300 * c && i < 900 + 300 * c ? 0.5
                             : i >= 1600 && i < 2000 - 100 * c      ? 1.5
                                                                     : 1.0;
            const double z = gc - 0.45;
            std::poisson_distribution<int> sample(40.0 * K * std::exp(-2.0 * z)),
                control(40.0 * std::exp(2.4 * z));
            t.start.push_back(static_cast<std::int64_t>(i) * 10000);
            t.end.push_back(static_cast<std::int64_t>(i + 1) * 10000);
            t.sample.push_back(sample(rng));
            t.control.push_back(control(rng));
            t.gc.push_back(gc);
            g.K.push_back(K);
        }
        g.true_segments += 5;
    }
    t.chrom_first.push_back(t.start.size());
    return g;
}

copyhmm::Segmentation segment(const copyhmm::WindowTable &t) {
    copyhmm::GenomePlan plan = copyhmm::plan_genome(t, copyhmm::Settings{});
    std::vector<copyhmm::ChromosomeFit> fits;
    for (const copyhmm::ChromosomeJob &job : plan.jobs)
        fits.push_back(copyhmm::fit_job(plan.fit, job, "/dev/null"));
    return copyhmm::collect_segments(t, std::move(plan), std::move(fits));
}

// Pearson's correlation over the windows where x is finite.
double correlation(const std::vector<double> &x, const std::vector<double> &y) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i])) continue;
        sx += x[i]; sy += y[i]; sxx += x[i] * x[i]; syy += y[i] * y[i]; sxy += x[i] * y[i];
        ++n;
    }
    return (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
}

double windows_right(const copyhmm::Segmentation &s, const BiasedGenome &g) {
    int right = 0, called = 0;
    for (std::size_t i = 0; i < g.K.size(); ++i) {
        if (s.state[i] < 0) continue;
        ++called;
        right += s.plan.fit.K[s.state[i]] == g.K[i];
    }
    return static_cast<double>(right) / called;
}

TEST(GcCorrection, BiasedGenomeShattersUncorrectedAndIsSegmentedCorrected) {
    const BiasedGenome g = biased_genome();
    copyhmm::WindowTable without = g.table;
    without.gc.clear();
    const copyhmm::Segmentation raw = segment(without), corrected = segment(g.table);
    EXPECT_TRUE(raw.plan.fit.gc_curve.empty());
    EXPECT_GT(raw.segments.size(), 5u * g.true_segments);
    ASSERT_FALSE(corrected.plan.fit.gc_curve.empty());
    EXPECT_GE(windows_right(corrected, g), 0.98);
    EXPECT_LE(corrected.segments.size(), 2u * g.true_segments);
    EXPECT_NEAR(corrected.plan.fit.c0, 1.0, 0.05);
    EXPECT_EQ(corrected.plan.fit.purity, 1.0);

    // The windows' segment levels follow GC no more than their true levels do.
    std::vector<double> level(g.K.size(), NAN);
    for (const copyhmm::Segment &seg : corrected.segments)
        for (std::size_t i = seg.first; i <= seg.last; ++i) level[i] = seg.mean_log2_ratio;
    std::vector<double> truth(g.K.size());
    for (std::size_t i = 0; i < g.K.size(); ++i) truth[i] = std::log2(g.K[i]);
    EXPECT_LT(std::fabs(correlation(level, g.table.gc) - correlation(truth, g.table.gc)), 0.05);
}

TEST(GcCorrection, CurveRecoversTheBiasUpToItsCentre) {
    const BiasedGenome g = biased_genome();
    const copyhmm::GcCurve &curve = segment(g.table).plan.fit.gc_curve;
    // b is centred to median 0 over the windows: compare differences from its value at 0.42,
    // over the GC range of nine windows in ten (the bins' peaks move where an event holds much
    // of a bin, most at the sparse ends).
    for (double gc : {0.35, 0.40, 0.45, 0.50}) {
        const double found = copyhmm::gc_curve_shift(curve, gc) - copyhmm::gc_curve_shift(curve, 0.42);
        EXPECT_NEAR(found, true_shift(gc) - true_shift(0.42), 0.08) << "gc " << gc;
    }
}

TEST(GcCorrection, MaskingRules) {
    struct Case {
        double gc, mappability;
        bool masked;
    };
    const Case cases[] = {
        {NAN, NAN, true},  {0.19, NAN, true}, {0.2, NAN, false}, {0.8, 1.0, false},
        {0.81, 1.0, true}, {0.5, 0.49, true}, {0.5, 0.5, false}, {0.5, NAN, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copyhmm::gc_masked(c.gc, c.mappability), c.masked)
            << "gc " << c.gc << ", mappability " << c.mappability;
}

TEST(GcCorrection, MaskedWindowsHaveNoStateNoRatioAndNoPartInSegments) {
    BiasedGenome g = biased_genome();
    g.table.mappability.assign(g.table.size(), 1.0);
    const std::size_t low_map = 100, extreme_gc = 101, no_gc = 102;
    g.table.mappability[low_map] = 0.3;
    g.table.gc[extreme_gc] = 0.9;
    g.table.gc[no_gc] = NAN;
    const copyhmm::Segmentation s = segment(g.table);
    for (std::size_t i : {low_map, extreme_gc, no_gc}) {
        EXPECT_EQ(s.state[i], -1) << i;
        EXPECT_TRUE(std::isnan(s.log2_ratio[i])) << i;
    }
    std::size_t in_segments = 0;
    for (const copyhmm::Segment &seg : s.segments) in_segments += seg.n_windows;
    std::size_t masked = 0, masked_in_a = 0;
    for (std::size_t i = 0; i < s.state.size(); ++i) {
        masked += s.state[i] < 0;
        masked_in_a += s.state[i] < 0 && i < g.table.chrom_first[1];
    }
    EXPECT_EQ(in_segments, g.table.size() - masked);
    EXPECT_EQ(s.chromosomes[0].n_fitted, s.chromosomes[0].n_windows - masked_in_a);
}

TEST(GcCorrection, CurveIsLinearBetweenKnotsAndFlatBeyond) {
    const copyhmm::GcCurve curve{{0.3, 0.4, 0.6}, {0.2, 0.0, -0.4}};
    EXPECT_EQ(copyhmm::gc_curve_shift(curve, 0.1), 0.2);
    EXPECT_EQ(copyhmm::gc_curve_shift(curve, 0.3), 0.2);
    EXPECT_NEAR(copyhmm::gc_curve_shift(curve, 0.35), 0.1, 1e-15);
    EXPECT_NEAR(copyhmm::gc_curve_shift(curve, 0.5), -0.2, 1e-15);
    EXPECT_EQ(copyhmm::gc_curve_shift(curve, 0.9), -0.4);
    EXPECT_EQ(copyhmm::gc_curve_shift(copyhmm::GcCurve{}, 0.5), 0.0);
}

TEST(GcCorrection, ShiftsOnTheGridWithMaskedWindowsInALastBin) {
    const double shift[] = {0.0012, -0.0049, NAN, 0.0101, 0.0};
    std::vector<int> bin;
    std::vector<double> bin_shift;
    copyhmm::gc_shift_bins(5, shift, bin, bin_shift);
    ASSERT_EQ(bin_shift.size(), 5u);  // -0.005, 0, 0.005, 0.01, masked
    EXPECT_TRUE(std::isnan(bin_shift.back()));
    EXPECT_EQ(bin, (std::vector<int>{1, 0, 4, 3, 1}));
    EXPECT_NEAR(bin_shift[3], 0.01, 1e-15);
}

// A gc column that cannot carry a curve (every value NA, or too few windows) leaves the fit as
// it is without one, bit for bit.
TEST(GcCorrection, UnusableGcColumnChangesNothing) {
    BiasedGenome g = biased_genome();
    copyhmm::WindowTable without = g.table, all_na = g.table, few = g.table;
    without.gc.clear();
    all_na.gc.assign(all_na.size(), NAN);
    for (std::size_t i = 0; i < few.size(); ++i)
        if (i % 40 != 0) few.gc[i] = NAN;  // 188 usable windows: fewer than three bins
    const copyhmm::Segmentation base = segment(without);
    for (const copyhmm::WindowTable *t : {&all_na, &few}) {
        const copyhmm::Segmentation s = segment(*t);
        EXPECT_TRUE(s.plan.fit.gc_curve.empty());
        EXPECT_EQ(s.state, base.state);
        ASSERT_EQ(s.log2_ratio.size(), base.log2_ratio.size());
        for (std::size_t i = 0; i < s.log2_ratio.size(); ++i)
            ASSERT_EQ(std::memcmp(&s.log2_ratio[i], &base.log2_ratio[i], sizeof(double)), 0) << i;
        EXPECT_EQ(std::memcmp(&s.plan.fit.c0, &base.plan.fit.c0, sizeof(double)), 0);
    }
}

}  // namespace
