// The exported objectives against their definitions over the exported emission and transition
// matrices, and every exported search against the plain golden-section search over its exported
// objective: the searches evaluate several candidates in one pass over the data, from terms
// prepared once, and must land on the same bits. Two series: gaps that repeat (the per-gap
// tables) and gaps that do not (the per-transition paths), both with zero counts, repeated
// coordinates, a state of multiplier 0 and zero rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "copyhmm.h"
#include "fit/golden_section.h"
#include "linear_posteriors.h"

namespace {

// Compares the stored bytes, so 0.0 and -0.0 differ and a NaN equals a NaN with the same payload,
// unlike ==. A rounding difference in the last place fails.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr int S = 4;

// Holds one synthetic series with the matrices derived from it. The raw matrices belong to this
// object and are released in its destructor.
struct Series {
    int T;
    std::vector<int> sample, control;
    std::vector<double> pos, K = {0.0, 0.5, 1.0, 1.5}, weights = {0.0, 0.75, 0.5, 2.0};
    double **p_mat, ***trans, ***P_klt, **P_k;
    eln_value **emis;

    // The order of the steps matters: the emissions need the counts and K, the transitions need
    // p_mat and the positions, and the posteriors need both.
    Series(int n, bool irregular) : T(n) {
        double x = 1000;
        for (int t = 0; t < T; ++t) {
            pos.push_back(x);
            // At t = 0 the step is 0, so pos[0] and pos[1] are both 1000. The irregular term is
            // also 0 there, so that series keeps a repeated coordinate too; at t = 23 it adds
            // 0.068 and the coordinates differ.
            x += (t % 23 == 0) ? 0.0 : (t % 41 == 0 ? 10.0 : 1.0);
            if (irregular) x += 0.001 * ((t * 7919) % 97);
            // Control is pushed before sample because sample reads control.back(). At t = 1
            // control is 30 + 2 = 32, state is 1, and sample is 32 / 2 + 2 = 18.
            control.push_back(t % 17 == 0 ? 0 : 30 + (t * 104729) % 21);
            // Runs of 50 windows cycle through states 1, 2 and 3, whose multipliers in K equal
            // state / 2. State 0, with multiplier 0, generates no window.
            const int state = 1 + (t / 50) % 3;
            sample.push_back(t % 17 == 0 ? 0 : state * control.back() / 2 + (t * 7907) % 5);
        }
        p_mat = dmatrix(S, S);
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) p_mat[j][k] = (j == k || (j + k) % 3 == 0) ? 0.0 : 0.01 * (k + 1);
        emis = dstrmatrix(T, S);
        eln_emis_prob_func(T, S, 5.0, 0.15, sample.data(), control.data(), K.data(), 1.05, emis);
        // There is one matrix per gap, so T - 1 of them; index t covers the step from window t to
        // t + 1.
        trans = darray(S, S, T - 1);
        trans_mat_func(S, T, 0.05, p_mat, pos.data(), trans);
        P_klt = darray(S, S, T - 1);
        P_k = dmatrix(T, S);
        copyhmm_test::linear_posteriors(T, S, emis, trans, P_klt, P_k);
    }
    ~Series() {
        free_dmatrix(P_k);
        free_darray(P_klt);
        free_darray(trans);
        free_dstrmatrix(emis);
        free_dmatrix(p_mat);
    }
    // A copy would share the raw matrices, and both destructors would free them.
    Series(const Series &) = delete;
    Series &operator=(const Series &) = delete;
};

class SearchLanes : public ::testing::TestWithParam<bool> {
protected:
    Series s{180, GetParam()};
};

TEST_P(SearchLanes, ObjectivesEqualTheirDefinitions) {
    const int T = s.T;
    // A separate buffer is refilled for each point, while s.P_k stays as computed at 5.0 and 0.15.
    eln_value **e = dstrmatrix(T, S);
    const double points[][2] = {{5.0, 0.15}, {0.4, 3.0}, {120.0, 0.9}};
    for (const auto &p : points) {
        eln_emis_prob_func(T, S, p[0], p[1], s.sample.data(), s.control.data(), s.K.data(), 1.05, e);
        for (int col = 0; col < S; ++col) {
            // Floating-point addition depends on order, so the sum runs over t upwards and is
            // negated once at the end. Entries with logind 1 add nothing.
            double sum = 0.0;
            for (int t = 0; t < T; ++t)
                if (e[t][col].logind != 1) sum = sum + e[t][col].numval;
            EXPECT_TRUE(same_bits(-sum, lik_hood_func(T, S, col, p[0], p[1], s.sample.data(),
                                                      s.control.data(), s.K.data(), 1.05)))
                << "column " << col;
        }
        double sum = 0.0;
        for (int t = 0; t < T; ++t)
            for (int l = 0; l < S; ++l) {
                const eln_value term = elntimes(e[t][l], s.P_k[t][l]);
                if (term.logind != 1) sum = sum + term.numval;
            }
        EXPECT_TRUE(same_bits(-sum, alpha_beta_find_func(S, T, p[0], p[1], s.sample.data(),
                                                         s.control.data(), s.K.data(), 1.05, s.P_k)));
    }
    free_dstrmatrix(e);

    double ***m = darray(S, S, T - 1);
    // The tried r changes only the transition matrices; P_klt stays the one built with r = 0.05.
    for (double r : {0.0, 0.02, 0.6}) {
        trans_mat_func(S, T, r, s.p_mat, s.pos.data(), m);
        // Zero entries are skipped because log(0) is minus infinity, and its product with a zero
        // posterior would be NaN.
        double sum = 0.0;
        for (int t = 0; t + 1 < T; ++t)
            for (int k = 0; k < S; ++k)
                for (int l = 0; l < S; ++l)
                    sum = sum + (m[t][k][l] == 0 ? 0.0 : std::log(m[t][k][l]) * s.P_klt[t][k][l]);
        EXPECT_TRUE(same_bits(-sum, r_find_func(S, T, r, s.p_mat, s.pos.data(), s.P_klt))) << r;
    }
    free_darray(m);

    for (int k = 0; k < S; ++k) {
        // Sums the posteriors of each move from k to l over all gaps. The entry for l == k stays
        // 0, so total counts departures only.
        std::vector<double> moves(S);
        double total = 0.0;
        for (int l = 0; l < S; ++l) {
            double n = 0.0;
            if (l != k)
                for (int t = 0; t + 1 < T; ++t) n = n + s.P_klt[t][k][l];
            moves[l] = n;
        }
        for (int l = 0; l < S; ++l) total = total + moves[l];
        // Each x exceeds total, which keeps pi[k] positive. With total = 2 the first x is 2.5, so
        // leave is at most 2 / 2.5 = 0.8 and pi[k] at least 0.2.
        for (double x : {total + 0.5, total * 3.0 + 1.0, total + 5.0e4}) {
            double sum = 0.0;
            for (int t = 0; t + 1 < T; ++t) {
                // A repeated coordinate gives q = 0, hence pi[k] = 1 and zeros elsewhere; the
                // logind check below drops the logarithms of those zeros.
                const double q = 1.0 - std::exp((s.pos[t + 1] - s.pos[t]) * (-0.05));
                std::vector<double> pi(S);
                for (int l = 0; l < S; ++l) pi[l] = (l == k) ? 0.0 : (q * moves[l]) / x;
                double leave = 0.0;
                for (int l = 0; l < S; ++l) leave = leave + pi[l];
                pi[k] = 1.0 - leave;
                double g = 0.0;
                for (int l = 0; l < S; ++l) {
                    const eln_value lp = eln(pi[l]);
                    g = g + s.P_klt[t][k][l] * (lp.logind == 1 ? 0.0 : lp.numval);
                }
                sum = sum + g;
            }
            // The weight adds a term that shrinks as x grows; row 0 has weight 0 and so tests the
            // sum alone.
            const double expected = (s.weights[k] * total) / x - sum;
            EXPECT_TRUE(same_bits(expected, p_find_mat_func(S, T, x, s.pos.data(), k, 0.05, s.P_klt,
                                                            s.weights[k])))
                << "row " << k << ", x " << x;
        }
    }
}

// The plain search over one exported objective, the held values bound in a lambda.
template <typename F>
double plain_search(double lo, double hi, F f) {
    // The inner lambda captures nothing and reaches f through the context pointer. f is a by-value
    // parameter, so it outlives the search.
    return copyhmm::golden_section_min(
        lo, hi, [](double x, void *c) { return (*static_cast<F *>(c))(x); }, &f, "");
}

// The candidates follow from the bracket, so each pair of bounds given to plain_search must equal
// the one inside the optimizer, or the final bits can differ.
TEST_P(SearchLanes, SearchesLandOnThePlainSearchsResult) {
    const int T = s.T;
    int *sv = s.sample.data(), *cv = s.control.data();
    double *K = s.K.data();
    const double beta = 0.15, alpha = 5.0, c0 = 1.05;
    EXPECT_TRUE(same_bits(optimize_lik_hood_alpha(T, S, 1, beta, sv, cv, K, c0),
                          plain_search(0.0, 150.0, [&](double a) {
                              return lik_hood_func(T, S, 1, a, beta, sv, cv, K, c0);
                          })));
    EXPECT_TRUE(same_bits(optimize_lik_hood_beta(T, S, 2, alpha, sv, cv, K, c0),
                          plain_search(0.0, 100.0, [&](double b) {
                              return lik_hood_func(T, S, 2, alpha, b, sv, cv, K, c0);
                          })));
    EXPECT_TRUE(same_bits(optimize_alpha(S, T, beta, sv, cv, K, c0, s.P_k),
                          plain_search(0.0, 150.0, [&](double a) {
                              return alpha_beta_find_func(S, T, a, beta, sv, cv, K, c0, s.P_k);
                          })));
    EXPECT_TRUE(same_bits(optimize_beta(S, T, alpha, sv, cv, K, c0, s.P_k),
                          plain_search(0.0, 100.0, [&](double b) {
                              return alpha_beta_find_func(S, T, alpha, b, sv, cv, K, c0, s.P_k);
                          })));
    EXPECT_TRUE(same_bits(optimize_r(S, T, s.p_mat, s.pos.data(), s.P_klt),
                          plain_search(0.0, 1.0, [&](double r) {
                              return r_find_func(S, T, r, s.p_mat, s.pos.data(), s.P_klt);
                          })));
    for (int k = 0; k < S; ++k) {
        const double w = s.weights[k];
        const double lo = p_find_llimit_func(S, T, s.pos.data(), k, 0.05, s.P_klt);
        // The bracket starts at the data's lower limit and widens with the weight: row 3 ends at
        // lo + 300000. Row 1 alone gets a further 1e10, giving lo + 175000 + 1e10.
        const double hi = ((1.0 + w) * 100000) + lo + (k == 1 ? 10000000000.0 : 0.0);
        EXPECT_TRUE(same_bits(optimize_p(S, T, s.pos.data(), k, 0.05, s.P_klt, w),
                              plain_search(lo, hi, [&](double x) {
                                  return p_find_mat_func(S, T, x, s.pos.data(), k, 0.05, s.P_klt, w);
                              })))
            << "row " << k;
    }
}

// Both tests run once per series. The names may hold only letters, digits and underscores, as
// GoogleTest requires of parameter suffixes.
INSTANTIATE_TEST_SUITE_P(Gaps, SearchLanes, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Irregular" : "Repeated"; });

}  // namespace
