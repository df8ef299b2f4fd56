// Forward, backward, state and pairwise posteriors against brute-force enumeration of every
// state path on tiny series, and the posteriors' structural zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hmm_model.h"

namespace {

using copyhmm_test::BruteForce;
using copyhmm_test::eln_matches;
using copyhmm_test::is_log_zero;
using copyhmm_test::kLogZero;
using copyhmm_test::same_eln;
using copyhmm_test::TinyModel;

// The build function receives a model already sized for S states and T observations and has to
// fill both its transitions and its emissions; the forward, backward and posterior tables come
// later from infer().
struct EnumerationCase {
    const char *name;
    int S, T;
    std::function<void(TinyModel &)> build;
};

// Emission numvals of a case, row by row; NAN marks a log-zero entry.
void set_emissions(TinyModel &m, const std::vector<double> &values) {
    // The list must hold T * S values, since entry (t, k) is read from position t * S + k.
    for (int t = 0; t < m.T; ++t)
        for (int k = 0; k < m.S; ++k) {
            // NaN can serve as the marker because no real log-probability is lost to it. In the
            // first case values[2 * 3 + 0] is NaN, which makes state 0 impossible at observation
            // 2.
            const double v = values[t * m.S + k];
            m.emis[t][k] = std::isnan(v) ? kLogZero : eln_value{v, 0};
        }
}

// The sizes stay tiny because the enumeration visits S^T paths: 81, 32, 64 and 8 here. A test
// below uses the first entry by its index and relies on its gap and its log-zero emissions, so new
// cases belong at the end.
const EnumerationCase kCases[] = {
    {"three states, an identity gap, log-zero emissions", 3, 4,
     [](TinyModel &m) {
         m.set_transitions({0, 0.2, 0.1, 0.3, 0, 0.15, 0.05, 0.25, 0}, 0.4, {0, 2, 2, 5});
         set_emissions(m, {-1.0, -2.0, -0.5,  //
                           -0.7, -1.9, -2.6,  //
                           NAN, -0.4, -1.1,   //
                           -3.0, -0.2, NAN});
     }},
    {"two states, a zero rate and a non-zero diagonal", 2, 5,
     [](TinyModel &m) {
         // Row by row, the rate from state 0 to state 1 is 0, so a path that has left state 1
         // cannot return, and the pairs 0 -> 1 must come out as log-zero.
         m.set_transitions({0.1, 0.0, 0.6, 0.05}, 0.25, {0, 1, 4, 4.5, 10});
         set_emissions(m, {-2.0, -1.0, -0.3, -2.2, -1.5, -0.9, -4.0, -0.1, -0.6, -0.6});
     }},
    {"four states, emissions from the Gamma-Poisson model", 4, 3,
     [](TinyModel &m) {
         m.set_transitions({0, 0.1, 0.2, 0.05, 0.1, 0, 0.1, 0.1, 0.3, 0.02, 0, 0.2, 0.1, 0.1, 0.1, 0},
                           0.8, {0, 1.5, 2});
         // State 0 has multiplier 0 and can explain only a sample count of 0, so its emission is
         // log-zero at observations 0 and 2 and finite at observation 1.
         int sample[] = {3, 0, 7}, control[] = {4, 5, 2};
         double K[] = {0.0, 0.5, 1.0, 1.5};
         eln_emis_prob_func(3, 4, 3.0, 0.6, sample, control, K, 1.1, m.emis.m);
     }},
    {"an emission at zero log-probability and a long gap", 2, 3,
     [](TinyModel &m) {
         m.set_transitions({0, 0.4, 0.7, 0}, 2.0, {0, 30, 31});
         // A numval of 0.0 with logind 0 is probability 1, not log-zero; the two must not be mixed
         // up. The -50 beside it puts a very small probability into the same sum.
         set_emissions(m, {-5.0, -5.0, 0.0, -50.0, -0.25, -0.25});
     }},
};

// The case's model with the library's forward, backward and posteriors filled in.
std::unique_ptr<TinyModel> inferred(const EnumerationCase &c) {
    auto m = std::make_unique<TinyModel>(c.S, c.T);
    // build comes before infer, which reads the transitions and emissions it sets.
    c.build(*m);
    m->infer();
    return m;
}

TEST(Posteriors, MatchBruteForceEnumerationOfEveryPath) {
    for (const EnumerationCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TinyModel> model = inferred(c);
        const TinyModel &m = *model;
        // The enumeration reads only the model's transitions and emissions, never the library's
        // forward, backward or posterior tables. Both sides share the same matrices, so this
        // compares the inference and not the way the matrices are made.
        const BruteForce want(m);
        for (int t = 0; t < c.T; ++t)
            for (int k = 0; k < c.S; ++k) {
                SCOPED_TRACE(::testing::Message() << "t " << t << " state " << k);
                // The tolerance applies to the logarithm. Where the enumeration gives exactly 0,
                // the library has to return log-zero; a very small finite value does not pass.
                EXPECT_TRUE(eln_matches(m.fwd[t][k], want.fwd[t][k], 1e-12)) << "forward";
                EXPECT_TRUE(eln_matches(m.bwd[t][k], want.bwd[t][k], 1e-12)) << "backward";
                EXPECT_TRUE(eln_matches(m.post[t][k], want.post[t][k], 1e-12)) << "state posterior";
            }
        for (int t = 0; t + 1 < c.T; ++t)
            for (int j = 0; j < c.S; ++j)
                for (int k = 0; k < c.S; ++k)
                    EXPECT_TRUE(eln_matches(m.pair_post[t][j][k], want.pair_post[t][j][k], 1e-12))
                        << "pair posterior t " << t << " " << j << " -> " << k;
    }
}

TEST(Posteriors, AreNormalisedPerObservationAndPerGap) {
    for (const EnumerationCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TinyModel> model = inferred(c);
        const TinyModel &m = *model;
        for (int t = 0; t < c.T; ++t) {
            double sum = 0.0;
            // eexp turns a log-zero entry into 0, so impossible states take part in the sum
            // without a special case.
            for (int k = 0; k < c.S; ++k) sum += eexp(m.post[t][k]);
            EXPECT_NEAR(sum, 1.0, 1e-14) << "t " << t;
        }
        for (int t = 0; t + 1 < c.T; ++t) {
            double sum = 0.0;
            // The sum runs over both states of the pair, because the whole matrix of a gap is one
            // distribution, not each of its rows.
            for (int j = 0; j < c.S; ++j)
                for (int k = 0; k < c.S; ++k) sum += eexp(m.pair_post[t][j][k]);
            EXPECT_NEAR(sum, 1.0, 1e-14) << "gap " << t;
        }
    }
}

TEST(Posteriors, StartWithCertaintyInStateOne) {
    for (const EnumerationCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TinyModel> model = inferred(c);
        const TinyModel &m = *model;
        for (int k = 0; k < c.S; ++k) {
            // At observation 0 the forward value is nonzero in state 1 alone, so normalising
            // divides that one term by itself. The result is exactly ln 1, hence the comparison
            // without a tolerance.
            if (k == 1)
                EXPECT_TRUE(same_eln(m.post[0][k], eln_value{0.0, 0}));
            else
                EXPECT_TRUE(is_log_zero(m.post[0][k])) << k;
        }
        // The first state of a pair in gap 0 is the state at observation 0, so every row but that
        // of state 1 vanishes.
        for (int j = 0; j < c.S; ++j)
            for (int k = 0; k < c.S; ++k)
                if (j != 1) EXPECT_TRUE(is_log_zero(m.pair_post[0][j][k])) << j << " -> " << k;
    }
}

TEST(Posteriors, ZeroTransitionsAndLogZeroEmissionsGiveLogZeroPairs) {
    // The size has to match the S and T of the first case, whose build is run on it directly.
    TinyModel m(3, 4);
    kCases[0].build(m);
    m.infer();
    // Gap 1 has the identity matrix: every move is impossible.
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            if (j != k) EXPECT_TRUE(is_log_zero(m.pair_post[1][j][k])) << j << " -> " << k;
    // Emission of state 0 at t = 2 and of state 2 at t = 3 are log-zero: their columns vanish.
    for (int j = 0; j < 3; ++j) {
        // The pair in gap t uses the emission at observation t + 1: the one at t = 2 clears column
        // 0 of gap 1, and the one at t = 3 clears column 2 of gap 2.
        EXPECT_TRUE(is_log_zero(m.pair_post[1][j][0]));
        EXPECT_TRUE(is_log_zero(m.pair_post[2][j][2]));
    }
    EXPECT_TRUE(is_log_zero(m.post[2][0]));
    EXPECT_TRUE(is_log_zero(m.post[3][2]));
}

TEST(Posteriors, AreLogZeroAtAPositionWhereEveryForwardValueIs) {
    const int T = 2, S = 2;
    // The tables are filled by hand to get a position without any possible state. All backward
    // values are finite, so the zeros can come only from the forward side.
    copyhmm_test::ElnMatrix f(T, S), b(T, S), post(T, S);
    f[0][0] = kLogZero;
    f[0][1] = eln_value{0.0, 0};
    f[1][0] = kLogZero;
    f[1][1] = kLogZero;
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) b[t][k] = eln_value{-1.0, 0};
    elnP_k_mat_func(T, S, f.m, b.m, post.m);
    // The only term is 0 + (-1) = -1 and so is the total, which leaves -1 - (-1) = 0. In row 1 the
    // total itself is log-zero, and the entries must be log-zero too instead of the result of a
    // division by zero.
    EXPECT_TRUE(same_eln(post[0][1], eln_value{0.0, 0}));
    EXPECT_TRUE(is_log_zero(post[1][0]));
    EXPECT_TRUE(is_log_zero(post[1][1]));
}

TEST(Posteriors, OfASingleObservationTouchNoPairs) {
    const int S = 3;
    // The model is made for two observations so that there is one gap to hold sentinels; the calls
    // below pass T = 1, which has no gap.
    TinyModel m(S, 2);
    set_emissions(m, {-1.0, -2.0, -3.0, -1.0, -1.0, -1.0});
    const eln_value sentinel{-42.0, 5};
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) m.pair_post[0][j][k] = sentinel;
    elnfwd_mat_func(1, S, nullptr, m.emis.m, m.trans.a, m.fwd.m);
    elnbwd_mat_func(1, S, nullptr, m.emis.m, m.trans.a, m.bwd.m);
    // The posteriors read the forward and backward tables, so both passes have to run first.
    elnP_k_mat_func(1, S, m.fwd.m, m.bwd.m, m.post.m);
    elnP_klt_mat_func(1, S, m.fwd.m, m.bwd.m, m.trans.a, m.emis.m, m.pair_post.a);
    EXPECT_TRUE(is_log_zero(m.post[0][0]));
    EXPECT_TRUE(same_eln(m.post[0][1], eln_value{0.0, 0}));
    EXPECT_TRUE(is_log_zero(m.post[0][2]));
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) EXPECT_TRUE(same_eln(m.pair_post[0][j][k], sentinel));
}

TEST(Posteriors, WriteNothingWithoutStates) {
    TinyModel m(2, 2);
    const eln_value sentinel{-42.0, 5};
    // Both tables are 2 x 2 here, so t serves as the observation in one and as the first state of
    // the pair in the other.
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 2; ++k) m.post[t][k] = m.pair_post[0][t][k] = sentinel;
    // T stays at 2, so only the missing states can keep the functions from writing.
    for (int S : {0, -1}) {
        elnP_k_mat_func(2, S, m.fwd.m, m.bwd.m, m.post.m);
        elnP_klt_mat_func(2, S, m.fwd.m, m.bwd.m, m.trans.a, m.emis.m, m.pair_post.a);
    }
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(same_eln(m.post[t][k], sentinel));
            EXPECT_TRUE(same_eln(m.pair_post[0][t][k], sentinel));
        }
}

}  // namespace
