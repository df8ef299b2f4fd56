// Emission log-probabilities against the closed forms and against a numerical integration of
// the Gamma-Poisson mixture: control ~ Poisson(lambda), sample ~ Poisson(c0 K lambda),
// lambda ~ Gamma(alpha, beta), divided by one minus the probability of the pair (0, 0).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace {

using copyhmm_test::ElnMatrix;
using copyhmm_test::is_log_zero;
using copyhmm_test::kLogOne;
using copyhmm_test::same_eln;

// The library's lgamma lies this much below ln Gamma for every argument but 1 and 2; an
// emission with N + alpha other than 1 or 2 and alpha 2 carries it once.
const double kOffset = 0.9189385332046727 - 0.9189385246755922;

struct Obs {
    int s, c;
};

// One emission entry for a single state.
eln_value emission(double alpha, double beta, double c0, double K, Obs o) {
    ElnMatrix m(1, 1);
    int s = o.s, c = o.c;
    double k = K;
    eln_emis_prob_func(1, 1, alpha, beta, &s, &c, &k, c0, m.m);
    return m[0][0];
}

TEST(Emission, MatchesTheClosedFormsOfTheWorkedExamples) {
    // alpha 2, beta 1, c0 1 throughout.
    const eln_value twelfth = emission(2, 1, 1, 1, {1, 1});
    EXPECT_EQ(twelfth.logind, 0);
    EXPECT_NEAR(twelfth.numval, std::log(1.0 / 12) - kOffset, 1e-14);
    EXPECT_LT(twelfth.numval, std::log(1.0 / 12) - 8e-9) << "an exact ln(1/12) uses the wrong lgamma";

    // A state of multiplier 0 still explains a zero sample count.
    const eln_value sixth = emission(2, 1, 1, 0, {0, 3});
    EXPECT_EQ(sixth.logind, 0);
    EXPECT_NEAR(sixth.numval, std::log(1.0 / 6) - kOffset, 1e-14);
    EXPECT_LT(sixth.numval, std::log(1.0 / 6) - 8e-9);

    // (0, 0) is not treated specially: alpha ln beta - ln(base^alpha - beta^alpha) = -ln 8, and
    // lgamma(2) - lgamma(2) carries no offset.
    EXPECT_TRUE(same_eln(emission(2, 1, 1, 1, {0, 0}), eln_value{-std::log(8.0), 0}));
}

TEST(Emission, IsLogZeroExactlyWhenASampleCountMeetsAZeroMultiplier) {
    EXPECT_TRUE(is_log_zero(emission(2, 1, 1, 0, {1, 0})));
    EXPECT_TRUE(is_log_zero(emission(2, 1, 0, 3, {4, 2})));
    EXPECT_FALSE(is_log_zero(emission(2, 1, 0, 3, {0, 2})));
    EXPECT_FALSE(is_log_zero(emission(2, 1, 1, 1e-300, {4, 2})));
}

// The mixture's probability of (s, c) in a state of multiplier a = c0 K, by Simpson's rule over
// lambda, with the math library's lgamma for the Gamma density.
double integrated_probability(double alpha, double beta, double a, Obs o) {
    const int N = o.s + o.c;
    const double rate = 1.0 + a + beta;
    const double shape = N + alpha;  // the integrand is lambda^(shape - 1) e^(-rate lambda)
    const double top = (shape + 60.0 * std::sqrt(shape) + 60.0) / rate;
    const int n = 200000;
    const double h = top / n;
    const double log_const = alpha * std::log(beta) - std::lgamma(alpha) - std::lgamma(o.s + 1.0) -
                             std::lgamma(o.c + 1.0) + (o.s > 0 ? o.s * std::log(a) : 0.0);
    auto f = [&](double lambda) {
        if (lambda == 0) return shape == 1 ? 1.0 : 0.0;
        return std::exp(log_const + (shape - 1) * std::log(lambda) - rate * lambda);
    };
    double sum = f(0) + f(top);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(i * h);
    const double joint = sum * h / 3.0;
    const double zero_pair = std::pow(beta / rate, alpha);
    return joint / (1.0 - zero_pair);
}

TEST(Emission, AgreesWithANumericalIntegrationOfTheMixture) {
    const struct {
        double alpha, beta, c0, K;
        Obs o;
    } cases[] = {
        {2.0, 1.0, 1.0, 1.0, {1, 1}},     {3.7, 0.8, 1.2, 0.5, {4, 7}},
        {1.5, 2.5, 0.9, 2.0, {10, 3}},    {5.0, 0.3, 1.0, 0.0, {0, 6}},
        {12.0, 1.5, 1.1, 1.5, {25, 14}},  {0.75, 0.2, 2.0, 1.0, {2, 0}},
        {40.0, 4.0, 0.95, 1.0, {9, 11}},
    };
    for (const auto &c : cases) {
        const eln_value e = emission(c.alpha, c.beta, c.c0, c.K, c.o);
        const double want = std::log(integrated_probability(c.alpha, c.beta, c.c0 * c.K, c.o));
        ASSERT_EQ(e.logind, 0);
        EXPECT_NEAR(e.numval, want, 1e-7) << "alpha " << c.alpha << " beta " << c.beta << " s "
                                          << c.o.s << " c " << c.o.c;
    }
}

TEST(Emission, FillsEveryEntryOfTheMatrixFromItsOwnObservationAndState) {
    const int T = 3, S = 3;
    int sample[T] = {1, 0, 6};
    int control[T] = {1, 3, 2};
    double K[S] = {0.0, 1.0, 2.5};
    ElnMatrix m(T, S);
    const eln_value returned = eln_emis_prob_func(T, S, 2.0, 1.0, sample, control, K, 1.0, m.m);
    EXPECT_TRUE(same_eln(returned, kLogOne));
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k)
            EXPECT_TRUE(same_eln(m[t][k], emission(2.0, 1.0, 1.0, K[k], {sample[t], control[t]})))
                << t << "," << k;
}

TEST(Emission, WritesNothingWithoutObservationsOrStatesAndStillReturnsLnOne) {
    ElnMatrix m(2, 2);
    const eln_value sentinel{-42.0, 7};
    int sample[2] = {1, 2}, control[2] = {3, 4};
    double K[2] = {1.0, 2.0};
    for (const auto &call : {std::pair<int, int>{0, 2}, {2, 0}, {-1, 2}, {2, -3}}) {
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 2; ++k) m[t][k] = sentinel;
        EXPECT_TRUE(same_eln(
            eln_emis_prob_func(call.first, call.second, 2.0, 1.0, sample, control, K, 1.0, m.m),
            kLogOne));
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 2; ++k)
                EXPECT_TRUE(same_eln(m[t][k], sentinel)) << "T " << call.first << " S " << call.second;
    }
}

}  // namespace
