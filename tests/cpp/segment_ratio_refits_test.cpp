// The ratio model's refits of the rates and of the decay rate, from the chain's expectations
// over the pairs' emission rows, against the library's searches over the same pairwise
// posteriors transition by transition (from a direct forward-backward in logarithms): on gaps
// that repeat and on gaps that are all distinct.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "copyhmm.h"
#include "fit/fits.h"
#include "hmm/gap_table.h"
#include "hmm/scaled_chain.h"
#include "log_space_chain.h"
#include "models/ratio/ratio_model.h"
#include "models/ratio/refits.h"

namespace {

// Builds a random chain of three states over 80 windows and compares the refits made from the
// scaled chain's expectations with the library's searches over pairwise posteriors. make_case
// supplies the counts, positions, emissions and rates; the scaled chain and the log-space
// forward-backward then read the same case. The test runs once with repeating gaps and once with
// distinct ones. The rate rows come first, because both decay refits take the new rates.
constexpr int S = 3, N = 80;

struct Case {
    std::vector<std::int32_t> sample, control;
    copyhmm_test::ChainCase chain;
};

Case make_case(bool distinct_gaps) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> count(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Case c;
    c.chain.S = S;
    c.chain.r = 0.3;
    double x = 0;
    for (int t = 0; t < N; ++t) {
        c.sample.push_back(count(rng));
        c.control.push_back(count(rng));
        c.chain.pos.push_back(x);
        // The 79 gaps are either all 1.0, or 0.5 + 0.01 t, growing from 0.50 to 1.28 with no
        // length twice.
        x += distinct_gaps ? 0.5 + 0.01 * t : 1.0;
    }
    const copyhmm::RatioPairs pairs = copyhmm::ratio_pairs(N, c.sample.data(), c.control.data());
    c.chain.row_of = pairs.of_window;
    // S log emissions for each distinct pair of counts, between -7 and -1; windows with equal
    // counts share a row through row_of.
    for (std::size_t i = 0; i < pairs.s.size() * S; ++i) c.chain.log_f.push_back(-1.0 - 6.0 * u(rng));
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) c.chain.p_mat.push_back(j == k ? 0.0 : 0.1 + 0.4 * u(rng));
    return c;
}

class RatioRefitsTest : public ::testing::TestWithParam<bool> {};

TEST_P(RatioRefitsTest, RefitsMatchTheLibrarySearches) {
    const Case c = make_case(GetParam());
    const copyhmm_test::ChainCase &in = c.chain;
    const copyhmm::GapTable gaps(N, in.pos.data());
    EXPECT_EQ(gaps.repeats(), !GetParam());
    const copyhmm_test::LogSpacePosteriors ref = copyhmm_test::log_space_posteriors(in);

    copyhmm::ScaledChain chain(in.row_of, gaps, S, 1);
    chain.set_emission(in.log_f);
    chain.set_transitions(in.p_mat, in.r);
    const copyhmm::ChainExpectations e = chain.expectations();

    double ***P_klt = darray(S, S, N - 1);
    for (int t = 0; t + 1 < N; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) P_klt[t][j][k] = static_cast<double>(ref.xi[(t * S + j) * S + k]);
    std::vector<double> p_new(S * S), q;
    // One value per distinct gap length: with r = 0.3, a gap of 1.0 gives 1 - exp(-0.3), about
    // 0.259.
    for (int g = 0; g < gaps.n_distinct(); ++g) q.push_back(1.0 - std::exp(gaps.length(g) * -in.r));
    double **p_rows = dmatrix(S, S);
    for (int k = 0; k < S; ++k) {
        const double p_weight = k == 0 ? 0.0 : 2.0;
        std::vector<double> row(S);
        copyhmm::refit_ratio_row(e, q, S, k, p_weight, row.data());
        const double x_library = copyhmm::fit_rate_row(S, gaps, k, in.r, P_klt, p_weight);
        const int l = (k + 1) % S;
        // The library returns one number for the row, compared here with expected moves over rate
        // for one entry; (k + 1) % S is never k, whose rate of 0 cannot be divided by.
        EXPECT_NEAR(e.moves[k * S + l] / row[l], x_library, 2e-3) << "row " << k;
        EXPECT_EQ(row[k], 0.0);
        for (int m = 0; m < S; ++m) p_rows[k][m] = p_new[k * S + m] = row[m];
    }
    EXPECT_NEAR(copyhmm::refit_ratio_decay(e, gaps, S, p_new), copyhmm::fit_decay_rate(S, gaps, p_rows, P_klt), 2e-3);
    free_dmatrix(p_rows);
    free_darray(P_klt);
}

INSTANTIATE_TEST_SUITE_P(Gaps, RatioRefitsTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "AllDistinct" : "Repeating"); });

}  // namespace
