// The refit of the decay rate r over [0, 1]: the worked example's minimum at -ln 0.6, a
// likelihood that grows with r, no gaps, the ruling that a transition probability of exactly 0
// counts 0 (zero rates and repeated coordinates), NaN objectives, and the 14 iterations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_support.h"
#include "test_support.h"

namespace {

using copyhmm_test::Array3;
using copyhmm_test::kSearchResolution;
using copyhmm_test::lower_part_candidate;
using copyhmm_test::Matrix;
using copyhmm_test::same_double;

struct DecayCase {
    Matrix p{2, 2};
    std::vector<double> pos;
    Array3 P;

    // Rates {{p00, p01}, {p10, p11}}; posteriors per gap, each {{a, b}, {c, d}}.
    DecayCase(std::vector<double> rates, std::vector<double> positions,
              std::vector<std::vector<double>> posteriors)
        : pos(std::move(positions)), P(2, 2, static_cast<int>(posteriors.size())) {
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) p[j][k] = rates[j * 2 + k];
        for (std::size_t t = 0; t < posteriors.size(); ++t)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 2; ++k) P[t][j][k] = posteriors[t][j * 2 + k];
    }
    int T() const { return static_cast<int>(pos.size()); }
    double objective(double r) { return r_find_func(2, T(), r, p.m, pos.data(), P.a); }
    double fit() { return optimize_r(2, T(), p.m, pos.data(), P.a); }
};

TEST(DecayRateFit, WorkedExampleIsSmallestAtMinusLnPointSix) {
    DecayCase c({0, 0.5, 0.5, 0}, {0, 1}, {{0.6, 0.1, 0.1, 0.2}});
    for (double r : {0.1, 0.5, 0.9}) {
        const double q = 1.0 - std::exp(-r);
        EXPECT_NEAR(c.objective(r), -(0.8 * std::log(1 - 0.5 * q) + 0.2 * std::log(0.5 * q)), 1e-15)
            << r;
    }
    EXPECT_NEAR(c.fit(), -std::log(0.6), kSearchResolution);
}

TEST(DecayRateFit, ReturnsJustBelowOneWhenTheLikelihoodGrowsWithR) {
    DecayCase c({0, 0.5, 0.5, 0}, {0, 1}, {{0.1, 0.4, 0.4, 0.1}});
    const double r = c.fit();
    EXPECT_LT(r, 1.0);
    EXPECT_GT(r, 1.0 - kSearchResolution);
}

TEST(DecayRateFit, WithoutGapsTheObjectiveIsZeroAndTheSearchMakesFourteenIterations) {
    DecayCase c({0, 0.5, 0.5, 0}, {3.0}, {});
    for (double r : {0.01, 0.5, 0.99}) EXPECT_EQ(c.objective(r), 0.0);
    EXPECT_TRUE(same_double(c.fit(), lower_part_candidate(0.0, 1.0, 14)));
    EXPECT_FALSE(same_double(c.fit(), lower_part_candidate(0.0, 1.0, 13)));
    EXPECT_LT(c.fit(), 0.001);
}

TEST(DecayRateFit, AZeroRateCountsZeroAndLeavesTheRestOfTheFit) {
    // Row 0 never moves (rate 0): its zero probability counts 0 whatever its weight, and its
    // stay probability is 1. Row 1 alone sets r, again at -ln 0.6.
    DecayCase c({0, 0, 0.5, 0}, {0, 1}, {{0.3, 0.2, 0.1, 0.4}});
    const double q = 1.0 - std::exp(-0.5);
    const double want = -(0.1 * std::log(0.5 * q) + 0.4 * std::log(1 - 0.5 * q));
    EXPECT_TRUE(std::isfinite(c.objective(0.5)));
    EXPECT_NEAR(c.objective(0.5), want, 1e-15);
    EXPECT_NEAR(c.fit(), -std::log(0.6), kSearchResolution);
}

TEST(DecayRateFit, ARepeatedCoordinateAddsNothing) {
    // The gap of length 0 has the identity matrix: its moves count 0, its stays ln 1 = 0.
    DecayCase repeated({0, 0.5, 0.5, 0}, {0, 0, 1}, {{0.2, 0.3, 0.3, 0.2}, {0.6, 0.1, 0.1, 0.2}});
    DecayCase single({0, 0.5, 0.5, 0}, {0, 1}, {{0.6, 0.1, 0.1, 0.2}});
    for (double r : {0.05, 0.5, 0.95})
        EXPECT_TRUE(same_double(repeated.objective(r), single.objective(r))) << r;
    EXPECT_TRUE(same_double(repeated.fit(), single.fit()));
}

TEST(DecayRateFit, NegativeProbabilitiesMakeTheObjectiveNaNAndTheSearchKeepsTheLowerPart) {
    // Decreasing coordinates: q < 0 for every r > 0, so the off-diagonal entries are negative.
    DecayCase c({0, 0.5, 0.5, 0}, {1, 0}, {{0.6, 0.1, 0.1, 0.2}});
    EXPECT_TRUE(std::isnan(c.objective(0.5)));
    EXPECT_TRUE(same_double(c.fit(), lower_part_candidate(0.0, 1.0, 14)));
}

}  // namespace
