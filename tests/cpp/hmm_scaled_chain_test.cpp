// The scaled-probability chain: a two-window case worked on paper, a direct forward-backward
// in logarithms on gaps that repeat (a matrix per distinct gap) and on gaps that are all
// distinct (a matrix formed per gap), an exhaustive search for the most probable path, and
// the invariants: posteriors that sum to the windows, uniform transitions that leave the
// normalised emissions, ties to the lower state, and no bit that depends on the threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "hmm/gap_table.h"
#include "hmm/scaled_chain.h"
#include "log_space_chain.h"

namespace {

using copyhmm::ChainExpectations;
using copyhmm::GapTable;
using copyhmm::ScaledChain;
using copyhmm_test::ChainCase;

ChainExpectations expectations_of(const ChainCase &c, int threads = 1) {
    const GapTable gaps(c.n(), c.pos.data());
    ScaledChain chain(c.row_of, gaps, c.S, threads);
    chain.set_emission(c.log_f);
    if (c.lead_state >= 0) chain.set_lead(c.lead_state, c.lead_gap);
    chain.set_transitions(c.p_mat, c.r);
    return chain.expectations();
}

std::vector<int> path_of(const ChainCase &c, int threads = 1) {
    const GapTable gaps(c.n(), c.pos.data());
    ScaledChain chain(c.row_of, gaps, c.S, threads);
    chain.set_emission(c.log_f);
    if (c.lead_state >= 0) chain.set_lead(c.lead_state, c.lead_gap);
    chain.set_transitions(c.p_mat, c.r);
    std::vector<int> path(c.n());
    chain.most_probable_path(path.data());
    return path;
}

// The most probable path with the backward pass beside it, and each window's posterior of its
// state on the path.
struct PathPosteriors {
    double log_likelihood;
    std::vector<int> path;
    std::vector<double> posterior;
};

PathPosteriors path_posteriors_of(const ChainCase &c, int threads = 1) {
    const GapTable gaps(c.n(), c.pos.data());
    ScaledChain chain(c.row_of, gaps, c.S, threads);
    chain.set_emission(c.log_f);
    if (c.lead_state >= 0) chain.set_lead(c.lead_state, c.lead_gap);
    chain.set_transitions(c.p_mat, c.r);
    PathPosteriors out{0.0, std::vector<int>(c.n()), std::vector<double>(c.n())};
    out.log_likelihood = chain.log_likelihood_path_and_backward(out.path.data());
    chain.state_posteriors(out.path.data(), out.posterior.data());
    return out;
}

// n windows over `rows` emission rows drawn at random, S states, rates in [0.1, 0.5].
ChainCase random_case(int n, int S, int rows, bool distinct_gaps, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    ChainCase c;
    c.S = S;
    c.r = 0.3;
    double x = 0;
    for (int t = 0; t < n; ++t) {
        c.row_of.push_back(static_cast<int>(u(rng) * rows));
        c.pos.push_back(x);
        x += distinct_gaps ? 0.5 + 0.01 * t : 1.0;
    }
    for (int i = 0; i < rows * S; ++i) c.log_f.push_back(-1.0 - 6.0 * u(rng));
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) c.p_mat.push_back(j == k ? 0.0 : 0.1 + 0.4 * u(rng));
    return c;
}

// Two windows one gap apart with the change probability exactly 1 (exp(-1000) is 0), so the
// matrix is [[3/4, 1/4], [1/4, 3/4]]; emissions (1/2, 1/4) then (1/4, 1/2). The four paths
// have weights 1/2 f_0(j) A_jk f_1(k) = (6, 4, 1, 6) / 128, the likelihood 17/128.
TEST(ScaledChain, TwoWindowsWorkedOnPaper) {
    const ChainCase c{2, {0, 1}, {0.0, 1.0}, {std::log(0.5), std::log(0.25), std::log(0.25), std::log(0.5)},
                      {0.0, 0.25, 0.25, 0.0}, 1000.0};
    const ChainExpectations e = expectations_of(c);
    const double tol = 1e-15;
    EXPECT_NEAR(e.log_likelihood, std::log(17.0 / 128.0), tol);
    const double moves[] = {6.0 / 17, 4.0 / 17, 1.0 / 17, 6.0 / 17};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e.moves[i], moves[i], tol) << i;
    ASSERT_EQ(e.stays.size(), 2u);
    EXPECT_NEAR(e.stays[0], 6.0 / 17, tol);
    EXPECT_NEAR(e.stays[1], 6.0 / 17, tol);
    ASSERT_EQ(e.changes.size(), 1u);
    EXPECT_NEAR(e.changes[0], 5.0 / 17, tol);
    const double posterior[] = {10.0 / 17, 7.0 / 17, 7.0 / 17, 10.0 / 17};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e.row_posterior[i], posterior[i], tol) << i;
}

class ScaledChainAgainstLogSpace : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(ScaledChainAgainstLogSpace, ExpectationsMatchTheDirectComputation) {
    constexpr int S = 3, N = 80;
    const bool distinct = std::get<0>(GetParam());
    ChainCase c = random_case(N, S, 12, distinct, 7);
    if (std::get<1>(GetParam())) {
        c.lead_state = 1;
        c.lead_gap = 0.7;
    }
    const GapTable gaps(N, c.pos.data());
    EXPECT_EQ(gaps.repeats(), !distinct);
    const copyhmm_test::LogSpacePosteriors ref = copyhmm_test::log_space_posteriors(c);

    ScaledChain chain(c.row_of, gaps, S, 1);
    chain.set_emission(c.log_f);
    if (c.lead_state >= 0) chain.set_lead(c.lead_state, c.lead_gap);
    chain.set_transitions(c.p_mat, c.r);
    const ChainExpectations e = chain.expectations();
    EXPECT_NEAR(e.log_likelihood, static_cast<double>(ref.log_likelihood), 1e-10 * std::fabs(e.log_likelihood));
    EXPECT_EQ(chain.log_likelihood(), e.log_likelihood);

    std::vector<long double> moves(S * S, 0), stays(gaps.n_distinct() * S, 0), changes(gaps.n_distinct(), 0),
        posterior(12 * S, 0);
    for (int t = 0; t + 1 < N; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) {
                const long double x = ref.xi[(t * S + j) * S + k];
                moves[j * S + k] += x;
                if (j == k) stays[gaps.of(t) * S + j] += x;
                else changes[gaps.of(t)] += x;
            }
    for (int t = 0; t < N; ++t)
        for (int k = 0; k < S; ++k) posterior[c.row_of[t] * S + k] += ref.gamma[t * S + k];
    const struct {
        const char *name;
        const std::vector<double> &got;
        const std::vector<long double> &want;
    } sums[] = {{"moves", e.moves, moves}, {"stays", e.stays, stays}, {"changes", e.changes, changes},
                {"row_posterior", e.row_posterior, posterior}};
    for (const auto &s : sums) {
        ASSERT_EQ(s.got.size(), s.want.size()) << s.name;
        for (std::size_t i = 0; i < s.got.size(); ++i)
            EXPECT_NEAR(s.got[i], static_cast<double>(s.want[i]), 1e-11) << s.name << " " << i;
    }
}

// The posterior of each window's state on the path, beside the path and the log-likelihood
// that log_likelihood_and_path gives bit for bit; NaN for a window without a state.
TEST_P(ScaledChainAgainstLogSpace, StatePosteriorsMatchTheDirectComputation) {
    constexpr int S = 3, N = 80;
    ChainCase c = random_case(N, S, 12, std::get<0>(GetParam()), 11);
    if (std::get<1>(GetParam())) {
        c.lead_state = 1;
        c.lead_gap = 0.7;
    }
    const copyhmm_test::LogSpacePosteriors ref = copyhmm_test::log_space_posteriors(c);
    const PathPosteriors got = path_posteriors_of(c);
    const GapTable gaps(N, c.pos.data());
    ScaledChain chain(c.row_of, gaps, S, 1);
    chain.set_emission(c.log_f);
    if (c.lead_state >= 0) chain.set_lead(c.lead_state, c.lead_gap);
    chain.set_transitions(c.p_mat, c.r);
    std::vector<int> path(N);
    const double log_likelihood = chain.log_likelihood_and_path(path.data());
    EXPECT_EQ(std::memcmp(&got.log_likelihood, &log_likelihood, sizeof(double)), 0);
    EXPECT_EQ(got.path, path);
    for (int t = 0; t < N; ++t)
        EXPECT_NEAR(got.posterior[t], static_cast<double>(ref.gamma[t * S + path[t]]), 1e-12) << t;

    // Every state asked for: the states' posteriors of a window sum to 1.
    std::vector<double> sum(N, 0.0), one(N);
    for (int k = 0; k < S; ++k) {
        chain.log_likelihood_path_and_backward(path.data());
        chain.state_posteriors(std::vector<int>(N, k).data(), one.data());
        for (int t = 0; t < N; ++t) sum[t] += one[t];
    }
    for (int t = 0; t < N; ++t) EXPECT_NEAR(sum[t], 1.0, 1e-14) << t;
    std::vector<int> unset(N, 0);
    unset[5] = -1;
    chain.state_posteriors(unset.data(), one.data());
    EXPECT_TRUE(std::isnan(one[5]));
    EXPECT_FALSE(std::isnan(one[4]));
}

INSTANTIATE_TEST_SUITE_P(GapsAndStart, ScaledChainAgainstLogSpace,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) ? "AllDistinct" : "Repeating") +
                                    (std::get<1>(info.param) ? "AfterALeadWindow" : "EquallyLikelyStart");
                         });

// Each window's posteriors sum to 1, so a row's sum over states is its number of windows; each
// gap's pairwise posteriors sum to 1, so the moves sum to n - 1 and a distinct gap's stays and
// changes to its number of gaps.
TEST(ScaledChain, PosteriorsSumToTheWindowsAndGaps) {
    constexpr int S = 4, N = 300, rows = 9;
    const ChainCase c = random_case(N, S, rows, false, 11);
    const GapTable gaps(N, c.pos.data());
    const ChainExpectations e = expectations_of(c);
    std::vector<int> windows(rows, 0), of_gap(gaps.n_distinct(), 0);
    for (int t = 0; t < N; ++t) ++windows[c.row_of[t]];
    for (int t = 0; t + 1 < N; ++t) ++of_gap[gaps.of(t)];
    for (int i = 0; i < rows; ++i) {
        double sum = 0;
        for (int k = 0; k < S; ++k) sum += e.row_posterior[i * S + k];
        EXPECT_NEAR(sum, windows[i], 1e-12 * N) << "row " << i;
    }
    double moved = 0;
    for (double m : e.moves) moved += m;
    EXPECT_NEAR(moved, N - 1, 1e-12 * N);
    for (int g = 0; g < gaps.n_distinct(); ++g) {
        double sum = e.changes[g];
        for (int j = 0; j < S; ++j) sum += e.stays[g * S + j];
        EXPECT_NEAR(sum, of_gap[g], 1e-12 * N) << "gap " << g;
    }
}

// With every transition 1/4 (S = 4, change probability 1, rates 1/4) the windows are
// independent: each window's posteriors are its normalised emissions, and the likelihood the
// product of the windows' mean emissions.
TEST(ScaledChain, UniformTransitionsLeaveTheNormalisedEmissions) {
    constexpr int S = 4, N = 50, rows = 6;
    ChainCase c = random_case(N, S, rows, true, 5);
    c.r = 1000.0;
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) c.p_mat[j * S + k] = j == k ? 0.0 : 0.25;
    const ChainExpectations e = expectations_of(c);
    std::vector<double> want(rows * S, 0.0);
    double log_likelihood = 0;
    for (int t = 0; t < N; ++t) {
        const double *lf = &c.log_f[c.row_of[t] * S];
        double sum = 0;
        for (int k = 0; k < S; ++k) sum += std::exp(lf[k]);
        for (int k = 0; k < S; ++k) want[c.row_of[t] * S + k] += std::exp(lf[k]) / sum;
        log_likelihood += std::log(sum / S);
    }
    for (int i = 0; i < rows * S; ++i) EXPECT_NEAR(e.row_posterior[i], want[i], 1e-13) << i;
    EXPECT_NEAR(e.log_likelihood, log_likelihood, 1e-12 * std::fabs(log_likelihood));
}

// Over every one of the 3^7 paths: the chain's path has the largest joint log-probability.
TEST(ScaledChain, MostProbablePathBeatsEveryOtherPath) {
    constexpr int S = 3, N = 7;
    for (const bool distinct : {false, true}) {
        const ChainCase c = random_case(N, S, 4, distinct, 3);
        auto score = [&](const std::vector<int> &p) {
            long double s = c.log_f[c.row_of[0] * S + p[0]];
            for (int t = 1; t < N; ++t)
                s += copyhmm_test::log_transition(c, t - 1, p[t - 1], p[t]) + c.log_f[c.row_of[t] * S + p[t]];
            return s;
        };
        std::vector<int> best(N), p(N);
        long double best_score = -INFINITY;
        for (int code = 0; code < 2187; ++code) {
            for (int t = 0, x = code; t < N; ++t, x /= S) p[t] = x % S;
            if (score(p) > best_score) {
                best_score = score(p);
                best = p;
            }
        }
        EXPECT_EQ(path_of(c), best) << (distinct ? "all distinct" : "repeating");
    }
}

// States 1 and 2 tie at every window and 0 is worse, except the last window, which only 0
// explains: the end, and every step back from 0, chooses 1 over 2.
TEST(ScaledChain, MostProbablePathTiesToTheLowerState) {
    constexpr int S = 3, N = 6;
    ChainCase c;
    c.S = S;
    c.r = 0.5;
    for (int t = 0; t < N; ++t) {
        c.row_of.push_back(t + 1 < N ? 0 : 1);
        c.pos.push_back(t);
    }
    c.log_f = {std::log(0.1), std::log(0.5), std::log(0.5), 0.0, std::log(1e-3), std::log(1e-3)};
    c.p_mat = {0.0, 0.2, 0.2, 0.2, 0.0, 0.2, 0.2, 0.2, 0.0};
    EXPECT_EQ(path_of(c), (std::vector<int>{1, 1, 1, 1, 1, 0}));
    c.row_of.back() = 0;
    EXPECT_EQ(path_of(c), (std::vector<int>(N, 1)));
}

// Several blocks of gaps, on a matrix per distinct gap and on a matrix formed per gap.
TEST(ScaledChain, ThreadsChangeNoBit) {
    constexpr int S = 5, N = 20000;
    for (const bool distinct : {false, true}) {
        const ChainCase c = random_case(N, S, 40, distinct, 13);
        const ChainExpectations one = expectations_of(c, 1);
        const std::vector<int> path = path_of(c, 1);
        for (const int threads : {2, 3, 8}) {
            const ChainExpectations many = expectations_of(c, threads);
            const struct {
                const char *name;
                const std::vector<double> &a, &b;
            } sums[] = {{"moves", one.moves, many.moves}, {"stays", one.stays, many.stays},
                        {"changes", one.changes, many.changes}, {"row_posterior", one.row_posterior, many.row_posterior}};
            for (const auto &s : sums) {
                ASSERT_EQ(s.a.size(), s.b.size()) << s.name;
                EXPECT_EQ(std::memcmp(s.a.data(), s.b.data(), s.a.size() * sizeof(double)), 0)
                    << s.name << " on " << threads << " threads";
            }
            EXPECT_EQ(std::memcmp(&one.log_likelihood, &many.log_likelihood, sizeof(double)), 0) << threads;
            EXPECT_EQ(path_of(c, threads), path) << threads;
            const PathPosteriors a = path_posteriors_of(c, 1), b = path_posteriors_of(c, threads);
            EXPECT_EQ(b.path, path) << threads;
            EXPECT_EQ(std::memcmp(a.posterior.data(), b.posterior.data(), N * sizeof(double)), 0)
                << "posteriors on " << threads << " threads";
        }
    }
}

}  // namespace

// Exact ties on a chain whose windows each have their own row: two equal ways into the last
// state come from the lower one; with every emission alike every path ties and the chain stays
// in the lowest state.
TEST(ScaledChain, MostProbablePathTiesExactlyToTheLowerState) {
    struct Case {
        const char *name;
        std::vector<double> log_f;  // per window [t * S + k]
        std::vector<int> path;
    };
    const Case cases[] = {
        {"two ways into the last state", {-1, -1, -60, -60, -60, -1}, {0, 2}},
        {"every state alike", {-3, -3, -3, -3, -3, -3, -3, -3, -3}, {0, 0, 0}},
    };
    for (const Case &k : cases) {
        ChainCase c;
        c.S = 3;
        c.r = 0.5;
        const int n = static_cast<int>(k.log_f.size()) / c.S;
        for (int t = 0; t < n; ++t) {
            c.row_of.push_back(t);
            c.pos.push_back(t);
        }
        c.log_f = k.log_f;
        c.p_mat = {0, 0.1, 0.1, 0.1, 0, 0.1, 0.1, 0.1, 0};
        EXPECT_EQ(path_of(c), k.path) << k.name;
    }
}

// A first window that leans to another state: from an equally likely start it is called that
// state at the cost of one change (back), after a normal lead window at the cost of two, as the
// same window would be anywhere else, and it stays normal.
TEST(ScaledChain, ALeadWindowMakesAChangeAtTheStartCostWhatItCostsElsewhere) {
    ChainCase c;
    c.S = 3;
    c.r = 0.5;
    for (int t = 0; t < 8; ++t) {
        c.row_of.push_back(t == 0 ? 0 : 1);
        c.pos.push_back(0.1 * t);
    }
    // The first window favours state 0 by e^7, more than one change costs (about e^6 here, a
    // rate of 0.05 times a change probability of 0.049) and less than two.
    c.log_f = {0.0, -7.0, -20.0, -5.0, -1.0, -20.0};
    c.p_mat = {0, 0.05, 0.05, 0.05, 0, 0.05, 0.05, 0.05, 0};
    EXPECT_EQ(path_of(c), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1}));
    c.lead_state = 1;
    c.lead_gap = 0.1;
    EXPECT_EQ(path_of(c), std::vector<int>(8, 1));
}
