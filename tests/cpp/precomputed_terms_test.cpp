// What the library computes once and reuses is the double it would compute each time: the
// running log-factorial sum, the emission entries from data-only and per-total terms, the
// distinct gaps, and the per-gap transition matrices and logarithms that the passes read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "copyhmm.h"
#include "core/math_ops.h"
#include "hmm/forward_backward.h"
#include "hmm/gap_table.h"
#include "hmm/posterior.h"
#include "hmm/transition_logs.h"
#include "hmm/transition_table.h"

namespace {

// Compares precomputed values with a direct calculation of the same quantity, bit for bit, because
// a tolerance would hide a changed order of operations. Small tests cover the running sum, the
// emission entries and the gap table alone. The fixture then supplies a series with few distinct
// gaps, from which a gap table, a transition table and its logarithms are built in that order; the
// matrices, forward and backward passes and pair posteriors are set against the exported
// functions' results.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_eln(eln_value a, eln_value b) { return same_bits(a.numval, b.numval) && a.logind == b.logind; }

TEST(RunningLogSum, EqualsTheLogFactorialAtEveryAscendingCount) {
    copyhmm::RunningLogSum sum(2);
    // One object serves the whole list, so no count may be below the one before it; negative and
    // repeated counts are part of the check.
    for (int32_t n : {-7, -1, 0, 1, 1, 2, 3, 3, 10, 11, 57, 58, 1000, 4096}) {
        const double running = sum.to(n);
        EXPECT_TRUE(same_bits(running, factsum(n))) << n;
    }
}

// ln e(t, k) as the emission model states it, term by term, with the exported helpers.
eln_value plain_entry(double alpha, double beta, int32_t s, int32_t c, double K, double c0) {
    // The sum is taken unsigned so that it wraps instead of overflowing a signed int: INT32_MIN +
    // -1 gives INT32_MAX.
    const double n = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(c)));
    const double base = ((K * c0) + 1.0) + beta;
    const double log_norm = std::log(std::pow(base, alpha) - std::pow(beta, alpha));
    const double g = (std::log(beta) * alpha + lgamma(n + alpha)) - lgamma(alpha);
    // The brackets fix the rounding; regrouping these terms can change the last bit and fail the
    // comparison.
    const double q = (g - n * std::log(base)) - log_norm;
    const eln_value e = elnpower(c0 * K, static_cast<double>(s));
    const double f = factsum(c) + factsum(s);
    return elnadd(elnadd(e, -f), q);
}

TEST(EmissionTerms, GiveThePlainFormulasEntries) {
    // Zero counts, a zero sample under a zero multiplier, log-zero entries, repeated totals and
    // counts, negative counts whose total wraps to INT32_MAX, and large counts.
    std::vector<int> sample = {0, 0, 5, 7, 9, 7, INT32_MIN, -3, 5000, 4000, 1, 0};
    std::vector<int> control = {0, 3, 0, 9, 7, 9, -1, 4, 4000, 5000, 1, 1};
    std::vector<double> K = {1.0, 0.0, 1.5, 2.0};
    const int T = static_cast<int>(sample.size()), S = static_cast<int>(K.size());
    // The last set has c0 = 0, so c0 * K is 0 in every state; in the others only the state with K
    // = 0 has it.
    const struct {
        double alpha, beta, c0;
    } params[] = {{2.0, 1.0, 1.0}, {37.5, 0.25, 1.05}, {0.001, 99.9, 1.05}, {150.0, 100.0, 0.7},
                  {4.0, 0.5, 0.0}};
    eln_value **emis = dstrmatrix(T, S);
    for (const auto &p : params) {
        eln_emis_prob_func(T, S, p.alpha, p.beta, sample.data(), control.data(), K.data(), p.c0, emis);
        for (int t = 0; t < T; ++t)
            for (int k = 0; k < S; ++k)
                EXPECT_TRUE(same_eln(emis[t][k], plain_entry(p.alpha, p.beta, sample[t], control[t], K[k], p.c0)))
                    << "alpha " << p.alpha << ", beta " << p.beta << ", c0 " << p.c0 << ", t " << t
                    << ", k " << k;
    }
    free_dstrmatrix(emis);
}

TEST(GapTable, KeepsEachGapByItsBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Gaps 1, 1, +0, 1000, -1002, -0 (from +0 to -0), 1, NaN, NaN, 2.5.
    const std::vector<double> p = {0.0, 1.0, 2.0, 2.0, 1002.0, 0.0, -0.0, 1.0, nan, 4.0, 6.5};
    const copyhmm::GapTable gaps(static_cast<int>(p.size()), p.data());
    ASSERT_EQ(gaps.n_transitions(), static_cast<int>(p.size()) - 1);
    std::vector<uint64_t> seen;
    for (int t = 0; t < gaps.n_transitions(); ++t) {
        const double d = p[t + 1] - p[t];
        // Bits are compared because NaN equals nothing under ==, and +0 == -0 would hide a mix-up.
        EXPECT_TRUE(same_bits(gaps.length(gaps.of(t)), d)) << t;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        bool known = false;
        for (uint64_t b : seen) known = known || b == bits;
        if (!known) seen.push_back(bits);
    }
    EXPECT_EQ(gaps.n_distinct(), static_cast<int>(seen.size()));
    // +0 and -0 are kept apart.
    EXPECT_NE(gaps.of(2), gaps.of(5));
    // The gap 1 occurs three times among ten, yet this is false: one length coming back is not
    // enough for repeats().
    EXPECT_FALSE(gaps.repeats());
    const copyhmm::GapTable none(1, p.data());
    EXPECT_EQ(none.n_transitions(), 0);
    EXPECT_EQ(none.n_distinct(), 0);
}

// The table formed on threads (blocks of the gaps with their runs of equal gaps kept once) is
// the one-thread table: evenly spaced windows with odd gaps at and beside the blocks' edges
// and a run across them, and windows whose gaps all differ.
TEST(GapTable, ThreadsChangeNoGapNorIndex) {
    const int T = 20001;
    std::vector<double> even(T), uneven(T);
    for (int t = 0; t < T; ++t) {
        even[t] = 10.0 * t;
        uneven[t] = t == 0 ? 0.0 : uneven[t - 1] + 1.0 + 1e-6 * t;
    }
    // Odd gaps from the first gap on, some falling on block edges (multiples of 1250 and
    // 2500 for 16 and 8 blocks), one long run of another gap across an edge.
    for (const int t : {1, 1250, 1251, 2500, 9999, 10000, 15000, T - 1}) even[t] += 3.5;
    for (int t = 4990; t < 5020; ++t) even[t] = even[t - 1] + 7.0;
    for (int t = 5020; t < T; ++t) even[t] = even[t - 1] + 10.0;
    const struct {
        const char *name;
        const std::vector<double> &pos;
    } cases[] = {{"evenly spaced", even}, {"every gap apart", uneven}};
    for (const auto &c : cases) {
        const copyhmm::GapTable one(T, c.pos.data());
        for (const int threads : {2, 3, 4, 8}) {
            const copyhmm::GapTable many(T, c.pos.data(), threads);
            ASSERT_EQ(many.n_distinct(), one.n_distinct()) << c.name << ", " << threads << " threads";
            for (int g = 0; g < one.n_distinct(); ++g)
                ASSERT_TRUE(same_bits(many.length(g), one.length(g))) << c.name << ", gap " << g;
            for (int t = 0; t + 1 < T; ++t) ASSERT_EQ(many.of(t), one.of(t)) << c.name << ", transition " << t;
        }
    }
}

// A series whose gaps repeat, with zero rates in the rate matrix and a state of multiplier 0.
struct RepeatedGaps : ::testing::Test {
    static constexpr int S = 3, T = 240;
    std::vector<int> sample, control;
    std::vector<double> pos, K = {0.0, 1.0, 2.0};
    double **p_mat = dmatrix(S, S);
    eln_value **emis = dstrmatrix(T, S);

    RepeatedGaps() {
        double x = 100;
        for (int t = 0; t < T; ++t) {
            pos.push_back(x);
            // Steps are 50, 0 or 1, all exact in a double, so the 239 gaps have three distinct
            // lengths; t = 0 gives 50 and t = 29 gives 0.
            x += (t % 37 == 0) ? 50.0 : (t % 29 == 0 ? 0.0 : 1.0);
            control.push_back(20 + (t * 7919) % 23);
            // The sample runs at about 0.5, 1 and 1.5 times the control over successive runs of 80
            // windows, plus 0 to 6. At t = 80 the control is 28, so the sample is 2 * 28 / 2 + 6 =
            // 34.
            sample.push_back(t % 31 == 0 ? 0 : (t / 80 + 1) * control.back() / 2 + (t * 104729) % 7);
        }
        const double rates[S][S] = {{0.0, 0.02, 0.0}, {0.01, 0.0, 0.03}, {0.0, 0.05, 0.01}};
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) p_mat[j][k] = rates[j][k];
        eln_emis_prob_func(T, S, 6.0, 0.2, sample.data(), control.data(), K.data(), 1.05, emis);
    }
    ~RepeatedGaps() override {
        free_dmatrix(p_mat);
        free_dstrmatrix(emis);
    }
};

TEST_F(RepeatedGaps, TransitionTableWritesTheMatricesAndTheirLogarithms) {
    const copyhmm::GapTable gaps(T, pos.data());
    ASSERT_TRUE(gaps.repeats());
    copyhmm::TransitionTable table(gaps, S);
    ASSERT_TRUE(table.has_logs());
    // The last size is the first index: transition t, from window t to t + 1, then row and column.
    double ***from_table = darray(S, S, T - 1), ***plain = darray(S, S, T - 1);
    for (double r : {0.0, 0.07, 0.9}) {
        // The same table is refilled for each r, so set() must replace both the matrices and the
        // logarithms of the round before.
        table.set(p_mat, r);
        table.write(from_table);
        trans_mat_func(S, T, r, p_mat, pos.data(), plain);
        for (int t = 0; t < T - 1; ++t)
            for (int j = 0; j < S; ++j)
                for (int k = 0; k < S; ++k) {
                    EXPECT_TRUE(same_bits(from_table[t][j][k], plain[t][j][k])) << r << " " << t;
                    EXPECT_TRUE(same_eln(table.logs_of(t)[j * S + k], eln(plain[t][j][k])));
                }
    }
    free_darray(from_table);
    free_darray(plain);
}

TEST_F(RepeatedGaps, PassesOverTheTableEqualTheExportedPasses) {
    const copyhmm::GapTable gaps(T, pos.data());
    copyhmm::TransitionTable table(gaps, S);
    table.set(p_mat, 0.07);
    double ***trans = darray(S, S, T - 1);
    table.write(trans);
    const copyhmm::LogsOfTable logs(table, S);
    eln_value **f = dstrmatrix(T, S), **f2 = dstrmatrix(T, S), **b = dstrmatrix(T, S),
              **b2 = dstrmatrix(T, S);
    eln_value ***pair = dstrarray(S, S, T - 1), ***pair2 = dstrarray(S, S, T - 1);
    copyhmm::forward_pass(T, S, emis, logs, f);
    copyhmm::backward_pass(T, S, emis, logs, b);
    // The pair step reads f and b, so both passes come first; the exported side uses its own f2
    // and b2, keeping the two routes apart.
    copyhmm::pair_posteriors(T, S, f, b, logs, emis, pair);
    elnfwd_mat_func(T, S, nullptr, emis, trans, f2);
    elnbwd_mat_func(T, S, nullptr, emis, trans, b2);
    elnP_klt_mat_func(T, S, f2, b2, trans, emis, pair2);
    for (int t = 0; t < T; ++t)
        for (int j = 0; j < S; ++j) {
            EXPECT_TRUE(same_eln(f[t][j], f2[t][j])) << t;
            EXPECT_TRUE(same_eln(b[t][j], b2[t][j])) << t;
            // Pairs exist for T - 1 steps, so the last window has none to compare.
            if (t + 1 < T)
                for (int k = 0; k < S; ++k) EXPECT_TRUE(same_eln(pair[t][j][k], pair2[t][j][k])) << t;
        }
    free_dstrarray(pair);
    free_dstrarray(pair2);
    free_dstrmatrix(f);
    free_dstrmatrix(f2);
    free_dstrmatrix(b);
    free_dstrmatrix(b2);
    free_darray(trans);
}

}  // namespace
