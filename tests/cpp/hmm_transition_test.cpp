// Transition matrices against hand-worked values: across gap d the chain leaves j for k with
// probability p[j][k] q, q = 1 - e^(-r d), and the diagonal is 1 - q times the whole row's sum.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_support.h"

namespace {

using copyhmm_test::Array3;
using copyhmm_test::Matrix;

struct TransitionCase {
    const char *name;
    int S;
    double r;
    std::vector<double> p;    // S x S, row by row
    std::vector<double> pos;  // T coordinates
    // Expected matrices, each S x S row by row, one per gap.
    std::vector<std::vector<double>> want;
};

const double kE1 = std::exp(-1.0);

const TransitionCase kCases[] = {
    {"two states swap at rate 1, gap 1", 2, 1.0, {0, 1, 1, 0}, {0, 1},
     {{kE1, 1 - kE1, 1 - kE1, kE1}}},
    {"r = 0 gives the identity", 2, 0.0, {0, 0.3, 0.4, 0}, {0, 10}, {{1, 0, 0, 1}}},
    {"a repeated coordinate gives the identity", 2, 0.7, {0, 0.3, 0.4, 0}, {5, 5, 6},
     {{1, 0, 0, 1}, {1 - 0.3 * (1 - std::exp(-0.7)), 0.3 * (1 - std::exp(-0.7)),
                     0.4 * (1 - std::exp(-0.7)), 1 - 0.4 * (1 - std::exp(-0.7))}}},
    {"a very long gap: the rates themselves, the diagonal 1 - row sum", 3, 1.0,
     {0, 0.25, 0.125, 0.5, 0, 0.25, 0.0625, 0.0625, 0}, {0, 1000},
     {{0.625, 0.25, 0.125, 0.5, 0.25, 0.25, 0.0625, 0.0625, 0.875}}},
    {"a non-zero diagonal enters the row sum", 2, std::log(2.0), {0.1, 0.5, 0.2, 0}, {0, 1},
     // q = 1/2: the diagonal is 1 - 0.6 q, the row sums to 1 - 0.1 q.
     {{0.7, 0.25, 0.1, 0.9}}},
};

TEST(TransMatFunc, MatchesHandWorkedMatrices) {
    for (const TransitionCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const int S = c.S;
        const int T = static_cast<int>(c.pos.size());
        Matrix p(S, S);
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) p[j][k] = c.p[j * S + k];
        std::vector<double> pos = c.pos;
        Array3 trans(S, S, T - 1);
        EXPECT_EQ(trans_mat_func(S, T, c.r, p.m, pos.data(), trans.a), 0.0);
        for (int t = 0; t < T - 1; ++t)
            for (int j = 0; j < S; ++j)
                for (int k = 0; k < S; ++k)
                    EXPECT_NEAR(trans[t][j][k], c.want[t][j * S + k], 1e-15)
                        << "gap " << t << " [" << j << "][" << k << "]";
    }
}

TEST(TransMatFunc, ANonZeroDiagonalMakesTheRowSumToOneMinusItsShare) {
    Matrix p(2, 2);
    p[0][0] = 0.1;
    p[0][1] = 0.5;
    p[1][0] = 0.5;
    p[1][1] = 0.0;
    double pos[] = {0.0, 2.5};
    Array3 trans(2, 2, 1);
    trans_mat_func(2, 2, 0.3, p.m, pos, trans.a);
    const double q = 1.0 - std::exp(-0.75);
    EXPECT_NEAR(trans[0][0][0], 1.0 - 0.6 * q, 1e-15);
    EXPECT_NEAR(trans[0][0][0] + trans[0][0][1], 1.0 - 0.1 * q, 1e-15);
    EXPECT_NEAR(trans[0][1][0] + trans[0][1][1], 1.0, 1e-15);
}

TEST(TransMatFunc, WritesNothingWithoutAGapOrWithoutStates) {
    Matrix p(2, 2);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) p[j][k] = 0.5;
    double pos[] = {0.0, 1.0};
    Array3 trans(2, 2, 1);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) trans[0][j][k] = -7.0;
    for (const auto &call : {std::pair<int, int>{2, 1}, {2, 0}, {0, 2}, {-1, 2}}) {
        EXPECT_EQ(trans_mat_func(call.first, call.second, 1.0, p.m, pos, trans.a), 0.0);
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(trans[0][j][k], -7.0) << "S " << call.first << " T " << call.second;
    }
}

}  // namespace
