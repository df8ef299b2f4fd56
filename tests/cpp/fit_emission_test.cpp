// The emission-parameter objectives and their four searches: lik_hood_func reads only its
// column; a log-zero term counts 0 in both objectives (not its placeholder 0.1); zero weights
// remove an observation; flat objectives make the searches' 24 (alpha) and 23 (beta)
// iterations visible.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit_support.h"
#include "test_support.h"

namespace {

using copyhmm_test::lower_part_candidate;
using copyhmm_test::Matrix;
using copyhmm_test::same_double;

struct Series {
    std::vector<int> sample, control;
    std::vector<double> K;
    double c0 = 1.1;
    int T() const { return static_cast<int>(sample.size()); }
    int S() const { return static_cast<int>(K.size()); }
    double column(int col, double alpha, double beta) {
        return lik_hood_func(T(), S(), col, alpha, beta, sample.data(), control.data(), K.data(), c0);
    }
    // Weights given row by row, T x S.
    double weighted(double alpha, double beta, const std::vector<double> &w) {
        Matrix P(T(), S());
        for (int t = 0; t < T(); ++t)
            for (int l = 0; l < S(); ++l) P[t][l] = w[t * S() + l];
        return alpha_beta_find_func(S(), T(), alpha, beta, sample.data(), control.data(), K.data(),
                                    c0, P.m);
    }
};

TEST(EmissionFit, LikHoodReadsOnlyItsColumn) {
    Series a{{3, 0, 8}, {5, 2, 6}, {0.5, 1.0, 1.5}};
    Series b = a;
    b.K[0] = 7.0;
    b.K[2] = 0.0;
    for (double alpha : {0.7, 3.0, 40.0})
        EXPECT_TRUE(same_double(a.column(1, alpha, 0.9), b.column(1, alpha, 0.9))) << alpha;
}

TEST(EmissionFit, LikHoodCountsALogZeroEntryAsZero) {
    // Multiplier 0 in the column: the observations with a sample count are log-zero there.
    Series with{{0, 3, 0, 5}, {2, 1, 4, 3}, {1.0, 0.0}};
    Series without{{0, 0}, {2, 4}, {1.0, 0.0}};
    for (double alpha : {0.5, 2.0, 30.0})
        EXPECT_TRUE(same_double(with.column(1, alpha, 1.3), without.column(1, alpha, 1.3))) << alpha;
    Series all_log_zero{{1, 2}, {0, 3}, {1.0, 0.0}};
    EXPECT_EQ(all_log_zero.column(1, 2.0, 1.0), 0.0);
}

TEST(EmissionFit, WeightedObjectiveCountsALogZeroTermAsZero) {
    // State 1 has multiplier 0: with a sample count its entry is log-zero, and a weight on it
    // adds nothing, as a weight of 0 adds nothing.
    Series s{{4, 0, 2}, {1, 3, 5}, {1.2, 0.0}};
    const std::vector<double> on_log_zero = {0.3, 0.7, 0.5, 0.5, 0.9, 0.1};
    const std::vector<double> zero_instead = {0.3, 0.0, 0.5, 0.5, 0.9, 0.0};
    for (double alpha : {0.8, 5.0})
        EXPECT_TRUE(same_double(s.weighted(alpha, 0.6, on_log_zero), s.weighted(alpha, 0.6, zero_instead)))
            << alpha;
}

TEST(EmissionFit, ARowOfZeroWeightsRemovesItsObservation) {
    // Observation 1 is log-zero in state 1 (multiplier 0) and finite in state 0.
    Series with{{0, 9, 0}, {3, 4, 2}, {1.0, 0.0}};
    Series without{{0, 0}, {3, 2}, {1.0, 0.0}};
    for (double alpha : {2.0, 40.0})
        EXPECT_TRUE(same_double(with.weighted(alpha, 1.0, {0.4, 0.6, 0.0, 0.0, 0.25, 0.75}),
                                without.weighted(alpha, 1.0, {0.4, 0.6, 0.25, 0.75})))
            << alpha;
}

TEST(EmissionFit, AStateOfWeightZeroIgnoresItsNonFiniteEmissions) {
    // With multiplier 1e3 and alpha 140, base^alpha overflows: state 1's entries are -inf.
    Series s{{2, 0, 5}, {3, 4, 2}, {1.0, 1e3}};
    EXPECT_TRUE(std::isinf(s.column(1, 140.0, 1.0)));
    EXPECT_TRUE(same_double(s.weighted(140.0, 1.0, {1, 0, 1, 0, 1, 0}), s.column(0, 140.0, 1.0)));
}

TEST(EmissionFit, OneStateWithWeightOneIsTheColumnLikelihood) {
    Series s{{3, 0, 8, 1}, {5, 2, 6, 0}, {0.8}};
    for (double alpha : {0.6, 4.0, 90.0})
        for (double beta : {0.2, 3.0})
            EXPECT_TRUE(same_double(s.weighted(alpha, beta, {1, 1, 1, 1}), s.column(0, alpha, beta)))
                << alpha << ", " << beta;
}

TEST(EmissionFit, FlatObjectivesShowEachSearchsIterationCount) {
    // All weights 0, or no observations: both objectives are 0 for every candidate.
    Series s{{3, 1}, {2, 2}, {1.0, 2.0}};
    Matrix zero(2, 2);
    for (int t = 0; t < 2; ++t)
        for (int l = 0; l < 2; ++l) zero[t][l] = 0.0;
    for (double alpha : {0.5, 70.0}) EXPECT_EQ(s.weighted(alpha, 1.0, {0, 0, 0, 0}), 0.0);
    EXPECT_EQ(lik_hood_func(0, 2, 1, 2.0, 1.0, nullptr, nullptr, s.K.data(), 1.0), 0.0);

    const double alpha_end = lower_part_candidate(0.0, 150.0, 24);
    const double beta_end = lower_part_candidate(0.0, 100.0, 23);
    EXPECT_FALSE(same_double(alpha_end, lower_part_candidate(0.0, 150.0, 23)));
    EXPECT_FALSE(same_double(beta_end, lower_part_candidate(0.0, 100.0, 22)));
    EXPECT_LT(alpha_end, 0.001);
    EXPECT_LT(beta_end, 0.001);
    int *sv = s.sample.data(), *cv = s.control.data();
    double *K = s.K.data();
    EXPECT_TRUE(same_double(optimize_alpha(2, 2, 1.0, sv, cv, K, 1.0, zero.m), alpha_end));
    EXPECT_TRUE(same_double(optimize_beta(2, 2, 3.0, sv, cv, K, 1.0, zero.m), beta_end));
    EXPECT_TRUE(same_double(optimize_lik_hood_alpha(0, 2, 1, 1.0, sv, cv, K, 1.0), alpha_end));
    EXPECT_TRUE(same_double(optimize_lik_hood_beta(0, 2, 1, 3.0, sv, cv, K, 1.0), beta_end));
}

TEST(EmissionFit, SearchesFindTheLikelihoodsMinimum) {
    // Each search's result is no worse than its neighbours one resolution step away.
    Series s{{3, 5, 8, 2, 6}, {4, 6, 7, 3, 5}, {0.5, 1.0}};
    const double step = copyhmm_test::kSearchResolution;
    const double alpha = optimize_lik_hood_alpha(s.T(), s.S(), 1, 1.0, s.sample.data(),
                                                 s.control.data(), s.K.data(), s.c0);
    EXPECT_LE(s.column(1, alpha, 1.0), s.column(1, alpha - step, 1.0));
    EXPECT_LE(s.column(1, alpha, 1.0), s.column(1, alpha + step, 1.0));
    const double beta = optimize_lik_hood_beta(s.T(), s.S(), 1, alpha, s.sample.data(),
                                               s.control.data(), s.K.data(), s.c0);
    EXPECT_LE(s.column(1, alpha, beta), s.column(1, alpha, beta - step));
    EXPECT_LE(s.column(1, alpha, beta), s.column(1, alpha, beta + step));
}

}  // namespace
