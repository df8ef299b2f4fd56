// The ratio model's chain in normalised probabilities against a direct forward-backward in
// logarithms (long double), and its refits against the library's searches over the same
// pairwise posteriors transition by transition: on gaps that repeat (a matrix per distinct
// gap) and on gaps that are all distinct (a matrix formed per gap).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "copyhmm.h"
#include "fit/fits.h"
#include "hmm/gap_table.h"
#include "models/ratio/chain.h"

namespace {

constexpr int S = 3, N = 80;

long double log_sum(long double a, long double b) {
    if (a < b) std::swap(a, b);
    return b == -INFINITY ? a : a + std::log1p(std::exp(b - a));
}

struct Case {
    std::vector<std::int32_t> sample, control;
    std::vector<double> pos, log_f, p_mat;  // p_mat [j * S + k]
    double r = 0.3;
};

Case make_case(bool distinct_gaps) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> count(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Case c;
    double x = 0;
    for (int t = 0; t < N; ++t) {
        c.sample.push_back(count(rng));
        c.control.push_back(count(rng));
        c.pos.push_back(x);
        x += distinct_gaps ? 0.5 + 0.01 * t : 1.0;
    }
    const copyhmm::RatioPairs pairs = copyhmm::ratio_pairs(N, c.sample.data(), c.control.data());
    for (std::size_t i = 0; i < pairs.s.size() * S; ++i) c.log_f.push_back(-1.0 - 6.0 * u(rng));
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) c.p_mat.push_back(j == k ? 0.0 : 0.1 + 0.4 * u(rng));
    return c;
}

// ln of the transition j -> k across a gap of length d.
long double log_transition(const Case &c, double d, int j, int k) {
    double sigma = 0;
    for (int l = 0; l < S; ++l) sigma += c.p_mat[j * S + l];
    const long double q = 1.0L - std::exp(-static_cast<long double>(c.r) * d);
    return std::log(j == k ? 1.0L - sigma * q : c.p_mat[j * S + k] * q);
}

struct Reference {
    long double log_likelihood;
    std::vector<long double> xi;     // [t][j][k]
    std::vector<long double> gamma;  // [t][k]
};

Reference reference(const Case &c, const copyhmm::RatioPairs &pairs) {
    auto lf = [&](int t, int k) { return static_cast<long double>(c.log_f[pairs.of_window[t] * S + k]); };
    std::vector<long double> a(N * S), b(N * S);
    for (int k = 0; k < S; ++k) a[k] = std::log(1.0L / S) + lf(0, k);
    for (int t = 1; t < N; ++t)
        for (int k = 0; k < S; ++k) {
            long double acc = -INFINITY;
            for (int j = 0; j < S; ++j)
                acc = log_sum(acc, a[(t - 1) * S + j] + log_transition(c, c.pos[t] - c.pos[t - 1], j, k));
            a[t * S + k] = acc + lf(t, k);
        }
    for (int k = 0; k < S; ++k) b[(N - 1) * S + k] = 0;
    for (int t = N - 2; t >= 0; --t)
        for (int j = 0; j < S; ++j) {
            long double acc = -INFINITY;
            for (int k = 0; k < S; ++k)
                acc = log_sum(acc, log_transition(c, c.pos[t + 1] - c.pos[t], j, k) + lf(t + 1, k) + b[(t + 1) * S + k]);
            b[t * S + j] = acc;
        }
    Reference ref;
    ref.log_likelihood = -INFINITY;
    for (int k = 0; k < S; ++k) ref.log_likelihood = log_sum(ref.log_likelihood, a[(N - 1) * S + k]);
    for (int t = 0; t < N; ++t)
        for (int k = 0; k < S; ++k) ref.gamma.push_back(std::exp(a[t * S + k] + b[t * S + k] - ref.log_likelihood));
    for (int t = 0; t + 1 < N; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k)
                ref.xi.push_back(std::exp(a[t * S + j] + log_transition(c, c.pos[t + 1] - c.pos[t], j, k) + lf(t + 1, k) +
                                          b[(t + 1) * S + k] - ref.log_likelihood));
    return ref;
}

class RatioChainTest : public ::testing::TestWithParam<bool> {};

TEST_P(RatioChainTest, ExpectationsAndRefitsMatchTheDirectComputation) {
    const Case c = make_case(GetParam());
    const copyhmm::RatioPairs pairs = copyhmm::ratio_pairs(N, c.sample.data(), c.control.data());
    const copyhmm::GapTable gaps(N, c.pos.data());
    EXPECT_EQ(gaps.repeats(), !GetParam());
    const Reference ref = reference(c, pairs);

    copyhmm::RatioChain chain(pairs, gaps, S, 1);
    chain.set_emission(c.log_f);
    chain.set_transitions(c.p_mat, c.r);
    const copyhmm::RatioExpectations e = chain.expectations();
    EXPECT_NEAR(e.log_likelihood, static_cast<double>(ref.log_likelihood), 1e-10 * std::fabs(e.log_likelihood));
    EXPECT_EQ(chain.log_likelihood(), e.log_likelihood);

    std::vector<long double> moves(S * S, 0), stays(gaps.n_distinct() * S, 0), changes(gaps.n_distinct(), 0),
        weight(pairs.s.size() * S, 0);
    for (int t = 0; t + 1 < N; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) {
                const long double x = ref.xi[(t * S + j) * S + k];
                moves[j * S + k] += x;
                if (j == k) stays[gaps.of(t) * S + j] += x;
                else changes[gaps.of(t)] += x;
            }
    for (int t = 0; t < N; ++t)
        for (int k = 0; k < S; ++k) weight[pairs.of_window[t] * S + k] += ref.gamma[t * S + k];
    for (int i = 0; i < S * S; ++i) EXPECT_NEAR(e.moves[i], static_cast<double>(moves[i]), 1e-11) << "moves " << i;
    for (std::size_t i = 0; i < stays.size(); ++i) EXPECT_NEAR(e.stays[i], static_cast<double>(stays[i]), 1e-11) << "stays " << i;
    for (std::size_t i = 0; i < changes.size(); ++i) EXPECT_NEAR(e.changes[i], static_cast<double>(changes[i]), 1e-11) << "changes " << i;
    for (std::size_t i = 0; i < weight.size(); ++i) EXPECT_NEAR(e.pair_weight[i], static_cast<double>(weight[i]), 1e-11) << "weight " << i;

    // The library's searches over the same posteriors, transition by transition.
    double ***P_klt = darray(S, S, N - 1);
    for (int t = 0; t + 1 < N; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) P_klt[t][j][k] = static_cast<double>(ref.xi[(t * S + j) * S + k]);
    std::vector<double> p_new(S * S), q;
    for (int g = 0; g < gaps.n_distinct(); ++g) q.push_back(1.0 - std::exp(gaps.length(g) * -c.r));
    double **p_rows = dmatrix(S, S);
    for (int k = 0; k < S; ++k) {
        const double p_weight = k == 0 ? 0.0 : 2.0;
        std::vector<double> row(S);
        copyhmm::refit_ratio_row(e, q, S, k, p_weight, row.data());
        const double x_library = copyhmm::fit_rate_row(S, gaps, k, c.r, P_klt, p_weight);
        const int l = (k + 1) % S;
        EXPECT_NEAR(e.moves[k * S + l] / row[l], x_library, 2e-3) << "row " << k;
        EXPECT_EQ(row[k], 0.0);
        for (int m = 0; m < S; ++m) p_rows[k][m] = p_new[k * S + m] = row[m];
    }
    EXPECT_NEAR(copyhmm::refit_ratio_decay(e, gaps, S, p_new), copyhmm::fit_decay_rate(S, gaps, p_rows, P_klt), 2e-3);
    free_dmatrix(p_rows);
    free_darray(P_klt);

    // The most probable path is one of the states of largest posterior where a state dominates.
    std::vector<int> path(N);
    chain.most_probable_path(path.data());
    for (int t = 0; t < N; ++t)
        for (int k = 0; k < S; ++k)
            if (ref.gamma[t * S + k] > 0.99L) EXPECT_EQ(path[t], k) << "window " << t;
}

// The most probable path where candidates tie exactly: equal emissions of states 0 and 1 at
// the first window, equal rates 0 -> 2 and 1 -> 2, state 2 alone likely at the second window:
// the two ways into state 2 tie, and the path comes from the lower state. Emissions equal at
// every window: every path ties, and the chain ends, and so stays, in the lowest state.
TEST(RatioChainPath, TiesGoToTheLowerState) {
    struct Case {
        const char *name;
        std::vector<double> log_f;  // per window [t * S + k]; each window its own pair
        std::vector<int> path;
    };
    const Case cases[] = {
        {"two ways into the last state", {-1, -1, -60, -60, -60, -1}, {0, 2}},
        {"every state alike", {-3, -3, -3, -3, -3, -3, -3, -3, -3}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.log_f.size()) / S;
        std::vector<std::int32_t> sample, control(n, 10);
        std::vector<double> pos;
        for (int t = 0; t < n; ++t) {
            sample.push_back(t + 1);
            pos.push_back(t);
        }
        const copyhmm::RatioPairs pairs = copyhmm::ratio_pairs(n, sample.data(), control.data());
        std::vector<double> log_f(pairs.s.size() * S);
        for (int t = 0; t < n; ++t)
            for (int k = 0; k < S; ++k) log_f[pairs.of_window[t] * S + k] = c.log_f[t * S + k];
        const copyhmm::GapTable gaps(n, pos.data());
        copyhmm::RatioChain chain(pairs, gaps, S, 1);
        chain.set_emission(log_f);
        chain.set_transitions({0, 0.1, 0.1, 0.1, 0, 0.1, 0.1, 0.1, 0}, 0.5);
        std::vector<int> path(n, -1);
        chain.most_probable_path(path.data());
        EXPECT_EQ(path, c.path) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, RatioChainTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "AllDistinct" : "Repeating"); });

}  // namespace
