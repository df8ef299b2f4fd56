// The segmentation layer's rules: defaults, the c0 estimate, coordinates, window filter, log2
// ratios and segments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "copyhmm_segment.h"

namespace {

struct MultiplierCase {
    int S;
    std::vector<double> K;
};

TEST(DefaultMultipliers, StateOneIsNormalAndLaterStatesAddOneCopy) {
    const MultiplierCase cases[] = {{2, {0.5, 1.0}},
                                    {4, {0.5, 1.0, 1.5, 2.0}},
                                    {6, {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}}};
    for (const MultiplierCase &c : cases) {
        std::vector<double> K(c.S, -1.0);
        int S = c.S;
        copyhmm_default_multipliers(&S, K.data());
        EXPECT_EQ(K, c.K) << "S = " << c.S;
    }
}

// A genome of n windows: control counts Poisson(depth), sample counts Poisson(c0 K depth) with
// K 1.5 over the windows in [gain_from, gain_to) and 0.5 over [loss_from, loss_to).
struct Genome {
    std::vector<int> sample, control;
};

Genome simulate(int n, double c0, int depth, int gain_from, int gain_to, int loss_from,
                int loss_to) {
    std::mt19937 rng(20261222u);
    Genome g;
    for (int i = 0; i < n; ++i) {
        double K = 1.0;
        if (i >= gain_from && i < gain_to) K = 1.5;
        if (i >= loss_from && i < loss_to) K = 0.5;
        std::poisson_distribution<int> control(depth), sample(c0 * K * depth);
        g.control.push_back(control(rng));
        g.sample.push_back(sample(rng));
    }
    return g;
}

double ratio_of_totals(const Genome &g) {
    double s = 0, c = 0;
    for (std::size_t i = 0; i < g.sample.size(); ++i) s += g.sample[i], c += g.control[i];
    return s / c;
}

TEST(EstimateC0, StaysRightWhenAQuarterOfTheGenomeIsGained) {
    struct Case {
        const char *name;
        int depth, gain_from, gain_to, loss_from, loss_to;
    };
    const Case cases[] = {{"no change", 120, 0, 0, 0, 0},
                          {"25% gained", 120, 500, 1000, 0, 0},
                          {"25% gained, 15% lost", 120, 200, 700, 1400, 1700},
                          {"30% lost", 120, 0, 0, 100, 700},
                          {"25% gained, shallow", 30, 500, 1000, 0, 0},
                          {"33% gained, shallow", 30, 0, 667, 0, 0}};
    for (const Case &c : cases) {
        Genome g = simulate(2000, 1.3, c.depth, c.gain_from, c.gain_to, c.loss_from, c.loss_to);
        int n = 2000, S = 4;
        double K[] = {0.5, 1.0, 1.5, 2.0};
        double c0 = 0;
        copyhmm_estimate_c0_states(&n, g.sample.data(), g.control.data(), &S, K, &c0);
        EXPECT_NEAR(c0, 1.3, 0.03 * 1.3) << c.name;
        // The peak estimate it starts from holds at depth, not on shallow windows.
        copyhmm_estimate_c0(&n, g.sample.data(), g.control.data(), &c0);
        if (c.depth >= 100) EXPECT_NEAR(c0, 1.3, 0.03 * 1.3) << c.name << ", peak";
    }
    // The ratio of totals is what the robust estimate avoids: a quarter gained moves it by 12%.
    Genome g = simulate(2000, 1.3, 120, 500, 1000, 0, 0);
    EXPECT_GT(ratio_of_totals(g), 1.3 * 1.1);
}

TEST(EstimateC0, IsNotANumberWithoutAWindowOfTwoPositiveCounts) {
    std::vector<int> sample = {0, 5, 0}, control = {3, 0, 0};
    int n = 3, S = 2;
    double K[] = {0.5, 1.0};
    double c0 = 0;
    copyhmm_estimate_c0(&n, sample.data(), control.data(), &c0);
    EXPECT_TRUE(std::isnan(c0));
    copyhmm_estimate_c0_states(&n, sample.data(), control.data(), &S, K, &c0);
    EXPECT_TRUE(std::isnan(c0));
}

// Worked on paper with h = 0.1. Peak A: (20, 20), (22, 20), (19, 20), ln ratios 0, 0.0953,
// -0.0513, within 2h = 0.2 of each other. B: (3, 2), (5, 3), (19, 10), (13, 6), ln ratios
// 0.4055, 0.5108, 0.6419, 0.7732: no three within 0.2 (0.2364 and 0.2624 apart), all four within
// 0.4. C: (40, 20), (44, 20), (38, 20), ln ratios 0.6931, 0.7885, 0.6419, within 0.2.
// A window with a count 0 has no ratio and is left out.
TEST(EstimateC0, TallestPeakWithinTwiceTheHalfWidthLowestOnTies) {
    ASSERT_EQ(COPYHMM_C0_HALF_WIDTH, 0.1);
    struct Case {
        const char *name;
        std::vector<int> sample, control;
        double c0;
    };
    const Case cases[] = {
        // A holds 3 values within 2h, B at most 2: the centre is A's median 0 and the windows
        // within h of it are A's, 61 / 60. (Within 4h, B's four would win: 40 / 21.)
        {"three values within 2h beat four spread over 4h",
         {3, 20, 5, 0, 22, 19, 13, 9, 19}, {2, 20, 3, 7, 20, 10, 6, 0, 20}, 61.0 / 60.0},
        // A and C hold 3 values each: the lower peak, A, whichever comes first in the table.
        // (The higher one would give C's 122 / 60.)
        {"of two equal peaks the lower", {40, 44, 38, 20, 22, 19}, {20, 20, 20, 20, 20, 20}, 61.0 / 60.0},
        // C alone: its median ln 2, the windows within h all of C's.
        {"one peak", {40, 44, 38}, {20, 20, 20}, 122.0 / 60.0},
    };
    for (const Case &c : cases) {
        std::vector<int> sample = c.sample, control = c.control;
        int n = static_cast<int>(sample.size());
        double c0 = 0;
        copyhmm_estimate_c0(&n, sample.data(), control.data(), &c0);
        EXPECT_EQ(c0, c.c0) << c.name;
    }
}

TEST(DefaultEmission, MatchesTheMomentsOfTheControlCounts) {
    // Mean 20, variance 100: alpha = 400 / 80 = 5, beta = 5 / 20.
    std::vector<int> control = {10, 20, 30};
    int n = 3;
    double alpha = 0, beta = 0;
    copyhmm_default_emission(&n, control.data(), &alpha, &beta);
    EXPECT_DOUBLE_EQ(alpha, 5.0);
    EXPECT_DOUBLE_EQ(beta, 0.25);
    // Variance below the mean: the largest alpha kept inside the search bracket.
    std::vector<int> flat = {20, 20, 20};
    copyhmm_default_emission(&n, flat.data(), &alpha, &beta);
    EXPECT_EQ(alpha, 100.0);
    EXPECT_EQ(beta, 5.0);
}

TEST(DefaultTransitions, SpreadTheLeavingRateEvenlyWithAZeroDiagonal) {
    int S = 3;
    double r = 0;
    std::vector<double> p(9, -1.0), w(3, -1.0);
    copyhmm_default_transitions(&S, &r, p.data(), w.data());
    EXPECT_EQ(r, COPYHMM_START_R);
    const double off = COPYHMM_START_LEAVE / 2;
    EXPECT_EQ(p, (std::vector<double>{0, off, off, off, 0, off, off, off, 0}));
    EXPECT_EQ(w, (std::vector<double>{0, 0, 0}));
}

TEST(Coordinates, RestartPerChromosomeInUnitsOfTypicalGaps) {
    // Midpoints 500, 1500, 3500 on chromosome 1 and 500, 1500 on chromosome 2: positive gaps
    // 1000, 2000, 1000, median 1000.
    std::vector<int> chrom = {1, 1, 1, 2, 2};
    std::vector<double> start = {0, 1000, 3000, 0, 1000}, end = {1000, 2000, 4000, 1000, 2000};
    int n = 5;
    double unit = 0;
    copyhmm_coordinate_unit(&n, chrom.data(), start.data(), end.data(), &unit);
    EXPECT_EQ(unit, 1000.0 * COPYHMM_UNIT_GAPS);
    int n1 = 3;
    std::vector<double> pos(3);
    copyhmm_positions(&n1, start.data(), end.data(), &unit, pos.data());
    EXPECT_EQ(pos, (std::vector<double>{0.0, 1000.0 / unit, 3000.0 / unit}));
    int one = 1;
    copyhmm_coordinate_unit(&one, chrom.data(), start.data(), end.data(), &unit);
    EXPECT_EQ(unit, 1.0);
}

TEST(Windows, BothCountsZeroCarryNoInformation) {
    std::vector<int> sample = {0, 0, 4, 0}, control = {0, 3, 0, 0}, keep(4, -1);
    int n = 4, kept = -1;
    copyhmm_informative_windows(&n, sample.data(), control.data(), keep.data(), &kept);
    EXPECT_EQ(keep, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(kept, 2);
}

TEST(Windows, Log2RatioUsesHalfCountsAndTheScale) {
    std::vector<int> sample = {1, 7, 0}, control = {1, 3, 2};
    std::vector<double> out(3);
    int n = 3;
    double c0 = 2.0;
    copyhmm_log2_ratio(&n, sample.data(), control.data(), &c0, out.data());
    EXPECT_EQ(out[0], std::log2(1.5 / 3.0));
    EXPECT_EQ(out[1], std::log2(7.5 / 7.0));
    EXPECT_EQ(out[2], std::log2(0.5 / 5.0));
}

TEST(Segments, RunsOfOneStateSplitAtStateChangesAndChromosomes) {
    std::vector<int> chrom = {1, 1, 1, 1, 2, 2}, state = {1, 1, 2, 2, 2, 1};
    std::vector<double> lr = {0.0, 0.5, 1.0, 2.0, 3.0, -1.0};
    int n = 6, m = -1;
    std::vector<int> first(n), last(n), seg_state(n);
    std::vector<double> mean(n);
    copyhmm_collapse_segments(&n, chrom.data(), state.data(), lr.data(), &m, first.data(),
                              last.data(), seg_state.data(), mean.data());
    ASSERT_EQ(m, 4);
    first.resize(m), last.resize(m), seg_state.resize(m), mean.resize(m);
    EXPECT_EQ(first, (std::vector<int>{0, 2, 4, 5}));
    EXPECT_EQ(last, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(seg_state, (std::vector<int>{1, 2, 2, 1}));
    EXPECT_EQ(mean, (std::vector<double>{0.25, 1.5, 3.0, -1.0}));
}

TEST(FitChromosome, RefusesAWindowWithoutReads) {
    std::vector<int> sample = {5, 0}, control = {4, 0}, state(2, -1);
    std::vector<double> start = {0, 10}, end = {10, 20}, K = {0.5, 1};
    std::vector<double> p = {0, 0.1, 0.1, 0}, w = {0, 0};
    int S = 2, n = 2, n_iter = -1;
    double unit = 10, c0 = 1, alpha = 1, beta = 1, r = 0.1, abd, a, b, r_out;
    const std::string log = ::testing::TempDir() + "copyhmm_refused.log";
    char *log_file[] = {const_cast<char *>(log.c_str())};
    testing::internal::CaptureStderr();
    copyhmm_fit_chromosome(&S, &n, sample.data(), control.data(), start.data(), end.data(), &unit,
                           K.data(), &c0, &alpha, &beta, &r, p.data(), w.data(), log_file,
                           state.data(), &n_iter, &abd, &a, &b, &r_out);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(n_iter, 0);
    EXPECT_NE(err.find("window 1 has sample and control counts 0"), std::string::npos) << err;
}

}  // namespace
