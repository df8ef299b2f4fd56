// The refit of one row of transition rates through the exported functions: the bracket's lower
// end, the objective against its closed form, the worked example's minimum at 3 q N_01, the
// wider bracket of state 1, a state without moves, zero-length gaps, iteration counts, the cap,
// and the lower end returned when no iteration can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fit_support.h"
#include "test_support.h"

namespace {

using copyhmm_test::Array3;
using copyhmm_test::kNaN;
using copyhmm_test::kSearchResolution;
using copyhmm_test::lower_part_candidate;
using copyhmm_test::same_double;

// Two states, one gap from 0 to 1, pairwise posteriors {{a, b}, {c, d}}.
struct OneGap {
    double pos[2] = {0.0, 1.0};
    Array3 P{2, 2, 1};
    OneGap(double a, double b, double c, double d) {
        P[0][0][0] = a;
        P[0][0][1] = b;
        P[0][1][0] = c;
        P[0][1][1] = d;
    }
};

const double kQ = 1.0 - std::exp(-1.0);  // r = 1 across the gap of length 1

TEST(TransitionRateFit, WorkedExampleHasItsClosedForms) {
    OneGap g(0.5, 0.25, 0.25, 0.0);
    EXPECT_EQ(p_find_llimit_func(2, 2, g.pos, 0, 1.0, g.P.a), 0.25);
    const double want = -(0.5 * std::log(1.0 - kQ / 2) + 0.25 * std::log(kQ / 2));
    EXPECT_NEAR(p_find_mat_func(2, 2, 0.5, g.pos, 0, 1.0, g.P.a, 0.0), want, 1e-15);
    EXPECT_NEAR(p_find_mat_func(2, 2, 0.5, g.pos, 0, 1.0, g.P.a, 1.0), want + 0.5, 1e-15);
}

TEST(TransitionRateFit, WorkedExampleIsSmallestWhereTheLeavingProbabilityIsOneThird) {
    OneGap g(0.5, 0.25, 0.25, 0.0);
    const double x0 = optimize_p(2, 2, g.pos, 0, 1.0, g.P.a, 0.0);
    EXPECT_NEAR(x0, 3 * kQ * 0.25, kSearchResolution);
    const double x1 = optimize_p(2, 2, g.pos, 0, 1.0, g.P.a, 1.0);
    EXPECT_GT(x1, x0 + kSearchResolution) << "a weight favours a larger normaliser";
}

TEST(TransitionRateFit, RowOfStateOneSearchesAWiderBracket) {
    // N_10 = 0.25 and no stays: the objective only grows with x, so the result is just above
    // the lower end, after the 62 iterations of the bracket [0.25, 0.25 + 1e5 + 1e10].
    OneGap g(0.5, 0.25, 0.25, 0.0);
    const double x = optimize_p(2, 2, g.pos, 1, 1.0, g.P.a, 0.0);
    EXPECT_GT(x, 0.25);
    EXPECT_LT(x, 0.25 + kSearchResolution);
}

TEST(TransitionRateFit, LowerEndIgnoresCoordinatesAndDecayRate) {
    OneGap g(0.5, 0.25, 0.125, 0.0);
    EXPECT_EQ(p_find_llimit_func(2, 2, nullptr, 0, kNaN, g.P.a), 0.25);
    EXPECT_EQ(p_find_llimit_func(2, 2, nullptr, 1, kNaN, g.P.a), 0.125);
}

TEST(TransitionRateFit, AStateWithoutMovesHasAFlatObjective) {
    OneGap g(0.75, 0.0, 0.25, 0.0);
    EXPECT_EQ(p_find_llimit_func(2, 2, g.pos, 0, 1.0, g.P.a), 0.0);
    for (double x : {1e-3, 0.5, 7.0, 9e4}) EXPECT_EQ(p_find_mat_func(2, 2, x, g.pos, 0, 1.0, g.P.a, 0.0), 0.0) << x;
    const double x = optimize_p(2, 2, g.pos, 0, 1.0, g.P.a, 0.0);
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 0.001);
}

TEST(TransitionRateFit, AZeroLengthGapAddsNothingButThePenalty) {
    // q = 0: the leaving probabilities are 0 and count 0, the stay probability is 1.
    OneGap g(0.5, 0.25, 0.25, 0.0);
    g.pos[1] = 0.0;
    for (double x : {0.3, 2.0, 1e4}) {
        EXPECT_EQ(p_find_mat_func(2, 2, x, g.pos, 0, 1.0, g.P.a, 0.0), 0.0) << x;
        EXPECT_EQ(p_find_mat_func(2, 2, x, g.pos, 0, 1.0, g.P.a, 2.0), (2.0 * 0.25) / x) << x;
    }
}

TEST(TransitionRateFit, MakesThirtyEightIterationsAndSixtyTwoForStateOne) {
    // Without moves the objective is flat and the search keeps the lower part throughout.
    OneGap g(0.0, 0.0, 0.0, 0.0);
    const struct {
        int k, iterations;
        double hi;
    } rows[] = {{0, 38, 100000.0}, {1, 62, 100000.0 + 10000000000.0}};
    for (const auto &row : rows) {
        const double x = optimize_p(2, 2, g.pos, row.k, 1.0, g.P.a, 0.0);
        EXPECT_TRUE(same_double(x, lower_part_candidate(0.0, row.hi, row.iterations))) << row.k;
        EXPECT_FALSE(same_double(x, lower_part_candidate(0.0, row.hi, row.iterations - 1)));
        EXPECT_FALSE(same_double(x, lower_part_candidate(0.0, row.hi, row.iterations + 1)));
    }
}

TEST(TransitionRateFit, ReturnsTheLowerEndWhenNoIterationCanBeMade) {
    OneGap g(0.5, 0.25, 0.25, 0.0);
    for (double weight : {-1.0, -3.0, kNaN}) {
        const double lower = p_find_llimit_func(2, 2, g.pos, 0, 1.0, g.P.a);
        EXPECT_TRUE(same_double(optimize_p(2, 2, g.pos, 0, 1.0, g.P.a, weight), lower)) << weight;
    }
    // State 1's extra 1e10 leaves room for iterations even at weight -1.
    EXPECT_GT(optimize_p(2, 2, g.pos, 1, 1.0, g.P.a, -1.0), 0.25);
}

TEST(TransitionRateFit, PastTheCapWarnsOnceAndReturnsAValueInsideTheBracket) {
    // N_0 = 1e13: doubles near the bracket lie 0.00195 apart, so it cannot shrink below 0.0016.
    OneGap g(0.5, 1e13, 0.25, 0.25);
    ::testing::internal::CaptureStdout();
    const double x = optimize_p(2, 2, g.pos, 0, 1.0, g.P.a, 0.0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "too many iterations in finding p's, cannot converge!");
    EXPECT_GE(x, 1e13);
    EXPECT_LE(x, 1e13 + 100000.0);
}

}  // namespace
