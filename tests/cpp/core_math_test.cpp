// The math and array helpers: the library's own lgamma against exact values, factsum and
// factorial at their boundaries, the maximum helpers' -32000 floor and first-of-equals rule, the
// sums in their stated order, and the sort over threads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "child_process.h"
#include "core/math_ops.h"
#include "core/parallel_select.h"
#include "core/parallel_sort.h"
#include "models/median.h"
#include "test_support.h"

namespace {

using copyhmm_test::kInf;
using copyhmm_test::kNaN;
using copyhmm_test::same_double;

// The exported lgamma, looked up in the library itself: a plain call could reach the math
// library's function of the same name, or be folded by the compiler.
using lgamma_fn = double (*)(double);
lgamma_fn library_lgamma() {
    void *handle = dlopen(COPYHMM_LIBRARY, RTLD_NOW);
    return handle == nullptr ? nullptr : reinterpret_cast<lgamma_fn>(dlsym(handle, "lgamma"));
}

// The library holds the constant term (1/2) ln(2 pi) as 0.9189385246755922; every result of the
// series lies this much below the true ln Gamma.
const double kOffset = 0.9189385332046727 - 0.9189385246755922;

struct LgammaCase {
    const char *name;
    double x;
    double true_value;  // ln Gamma(x), exact to the last digit given
};

TEST(Lgamma, LiesTheConstantOffsetBelowTheTrueValue) {
    const double pi = 3.14159265358979323846;
    const LgammaCase cases[] = {
        {"3: ln 2", 3.0, std::log(2.0)},
        {"10: ln 9!", 10.0, std::log(362880.0)},
        {"7: the series without a shift", 7.0, std::log(720.0)},
        {"0.5: shifted by 6, ln sqrt(pi)", 0.5, 0.5 * std::log(pi)},
        {"1.5: ln(sqrt(pi) / 2)", 1.5, 0.5 * std::log(pi) - std::log(2.0)},
        {"4: ln 6", 4.0, std::log(6.0)},
        {"25: ln 24!", 25.0, 54.784729398112319},
        {"100: ln 99!", 100.0, 359.13420536957540},
        {"6.999999", 6.999999, 6.579249339225841},
        {"2.5: ln(3 sqrt(pi) / 4)", 2.5, std::log(3.0 / 4.0) + 0.5 * std::log(pi)},
    };
    const lgamma_fn f = library_lgamma();
    ASSERT_NE(f, nullptr);
    for (const LgammaCase &c : cases) {
        const double got = f(c.x);
        EXPECT_NEAR(got, c.true_value - kOffset, 4e-15 * std::fmax(1.0, std::fabs(c.true_value)))
            << c.name;
        EXPECT_LT(got - c.true_value, -8.4e-9) << c.name;
        EXPECT_GT(got - c.true_value, -8.6e-9) << c.name;
    }
}

TEST(Lgamma, HasExactValuesAtOneTwoAndAtOrBelowZero) {
    const struct {
        const char *name;
        double x, want;
    } cases[] = {
        {"1", 1.0, 0.0},          {"2", 2.0, 0.0},         {"0", 0.0, 1.0e308},
        {"-0.0", -0.0, 1.0e308},  {"-3.5", -3.5, 1.0e308}, {"-1", -1.0, 1.0e308},
        {"-inf", -kInf, 1.0e308}, {"NaN", kNaN, kNaN},
    };
    const lgamma_fn f = library_lgamma();
    ASSERT_NE(f, nullptr);
    for (const auto &c : cases) EXPECT_TRUE(same_double(f(c.x), c.want)) << c.name;
}

TEST(Lgamma, ShiftsBackBySubtractingTheLogarithmsInDescendingOrder) {
    // x <= 7 is shifted to x + n with n the integer part of 7 - x, and ln(x + n - 1) ... ln x are
    // subtracted in that order from the series at x + n.
    const lgamma_fn f = library_lgamma();
    ASSERT_NE(f, nullptr);
    double half = f(6.5);
    for (double v : {5.5, 4.5, 3.5, 2.5, 1.5, 0.5}) half = half - std::log(v);
    EXPECT_TRUE(same_double(f(0.5), half));
    double three = f(7.0);
    for (double v : {6.0, 5.0, 4.0, 3.0}) three = three - std::log(v);
    EXPECT_TRUE(same_double(f(3.0), three));
}

TEST(Lgamma, IsTheOneTheLibraryUsesInternally) {
    const lgamma_fn f = library_lgamma();
    ASSERT_NE(f, nullptr);
    for (double x : {0.0, 0.3, 3.0, 6.5, 7.0, 41.25}) EXPECT_TRUE(same_double(f(x), copyhmm::log_gamma(x))) << x;
}

TEST(Factsum, IsZeroUpToOneAndTheAscendingSumAbove) {
    const struct {
        int n;
        double want;
    } cases[] = {
        {INT32_MIN, 0.0},
        {-7, 0.0},
        {0, 0.0},
        {1, 0.0},
        {2, std::log(2.0)},
        {5, ((std::log(2.0) + std::log(3.0)) + std::log(4.0)) + std::log(5.0)},
    };
    for (const auto &c : cases) EXPECT_TRUE(same_double(factsum(c.n), c.want)) << c.n;
    EXPECT_NEAR(factsum(20), std::log(2432902008176640000.0), 1e-13);
    EXPECT_NEAR(factsum(1000), 5912.1281784881633, 1e-9);
}

TEST(Factsum, LoopEndsAtTheLargestCount) {
    // factsum(INT32_MAX) takes 2^31 logarithms, too many for a test. Its loop is log_sum(2, n);
    // the last three steps up to INT32_MAX show that the counter passes INT32_MAX without
    // wrapping (a 32-bit counter would wrap and never end). Run in a child with a time limit.
    EXPECT_TRUE(same_double(factsum(300), copyhmm::log_sum(2, 300)));
    const copyhmm_test::ChildOutcome outcome = copyhmm_test::run_in_child(
        [] {
            const double a = INT32_MAX - 2.0, b = INT32_MAX - 1.0, c = INT32_MAX;
            const double want = ((0.0 + std::log(a)) + std::log(b)) + std::log(c);
            const double got = copyhmm::log_sum(INT32_MAX - 2, INT32_MAX);
            _exit(copyhmm_test::bits_of(got) == copyhmm_test::bits_of(want) ? 0 : 3);
        },
        20);
    EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_TRUE(same_double(copyhmm::log_sum(INT32_MAX, INT32_MAX), std::log(2147483647.0)));
    EXPECT_TRUE(same_double(copyhmm::log_sum(INT32_MAX, INT32_MAX - 1), 0.0));
}

TEST(Factorial, WrapsModulo2To32AndReadsTheBitsAsSigned) {
    const struct {
        int n;
        int32_t want;
    } cases[] = {
        {-4, 1},
        {0, 1},
        {1, 1},
        {2, 2},
        {12, 479001600},
        {13, 1932053504},  // 6227020800 - 2^32
        {14, 1278945280},
        {17, -288522240},
        {33, INT32_MIN},  // 33! holds the factor 2 exactly 31 times
        {34, 0},          // and 34! 32 times
        {100000, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(factorial(c.n), c.want) << c.n;
}

TEST(MaxArray, StartsFromTheFloorAndIgnoresNaN) {
    const struct {
        const char *name;
        double v[4];
        int n;
        double want;
    } cases[] = {
        {"no elements", {5.0}, 0, -32000.0},
        {"negative count", {5.0}, -3, -32000.0},
        {"all below the floor", {-40000.0, -32000.5, -1e300, -kInf}, 4, -32000.0},
        {"largest last", {0.1, 0.2, 0.3, 0.4}, 4, 0.4},
        {"NaN never replaces", {kNaN, 0.2, kNaN, 0.1}, 4, 0.2},
        {"all NaN", {kNaN, kNaN, kNaN, kNaN}, 4, -32000.0},
        {"only the first n", {0.1, 0.2, 0.3, 9.0}, 3, 0.3},
        {"infinity", {1.0, kInf, 2.0, 3.0}, 4, kInf},
    };
    for (const auto &c : cases) {
        double v[4];
        std::copy(c.v, c.v + 4, v);
        EXPECT_TRUE(same_double(max_array(v, c.n), c.want)) << c.name;
    }
}

TEST(MaxWhich, ReturnsTheFirstOfEqualMaximaAndZeroWhenNothingPassesTheFloor) {
    const struct {
        const char *name;
        double v[4];
        int n;
        int want;
    } cases[] = {
        {"first of equal maxima", {0.2, 0.5, 0.5, 0.1}, 4, 1},
        {"no elements", {5.0}, 0, 0},
        {"all below the floor", {-40000.0, -50000.0, -32001.0, -kInf}, 4, 0},
        {"equal to the floor does not count", {-40000.0, -32000.0, -32000.0, -32000.0}, 4, 0},
        {"just above the floor counts", {-40000.0, -32000.0, -31999.5, -32000.0}, 4, 2},
        {"NaN never wins", {kNaN, 0.3, kNaN, 0.3}, 4, 1},
        {"all NaN decodes to 0", {kNaN, kNaN, kNaN, kNaN}, 4, 0},
        {"one state certain, state 0", {1.0, 0.0, 0.0, 0.0}, 4, 0},
        {"one state certain, state 3", {0.0, 0.0, 0.0, 1.0}, 4, 3},
        {"only the first n", {0.1, 0.2, 0.3, 9.0}, 3, 2},
    };
    for (const auto &c : cases) {
        double v[4];
        std::copy(c.v, c.v + 4, v);
        EXPECT_EQ(max_which(v, c.n), c.want) << c.name;
    }
}

TEST(Max2Darray, ScansTheGivenRangeFromTheFloor) {
    copyhmm_test::Matrix m(3, 3);
    const double values[3][3] = {{-40000.0, 0.25, kNaN}, {0.5, -1.0, 0.125}, {7.0, 8.0, 9.0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = values[i][j];
    EXPECT_EQ(max_2Darray(m.m, 0, 3), -32000.0);
    EXPECT_EQ(max_2Darray(m.m, 3, 0), -32000.0);
    EXPECT_EQ(max_2Darray(m.m, 1, 1), -32000.0);
    EXPECT_EQ(max_2Darray(m.m, 1, 3), 0.25);
    EXPECT_EQ(max_2Darray(m.m, 2, 3), 0.5);
    EXPECT_EQ(max_2Darray(m.m, 2, 2), 0.5);
    EXPECT_EQ(max_2Darray(m.m, 3, 3), 9.0);
}

TEST(SumVec, AddsInAscendingOrder) {
    // Ascending: (1 + 1e16) rounds to 1e16, minus 1e16 is 0. Any other order gives 1.
    double v[] = {1.0, 1e16, -1e16};
    EXPECT_EQ(sum_vec(3, v), 0.0);
    EXPECT_EQ(sum_vec(2, v), 1e16);
    EXPECT_EQ(sum_vec(0, nullptr), 0.0);
    EXPECT_EQ(sum_vec(-2, nullptr), 0.0);
}

TEST(AMultiB, AddsTheProductsInAscendingOrder) {
    double a[] = {1.0, 2.0, -1.0};
    double b[] = {1.0, 5e15, 1e16};
    EXPECT_EQ(a_multi_b(3, a, b), 0.0);
    EXPECT_EQ(a_multi_b(2, a, b), 1e16);
    EXPECT_EQ(a_multi_b(0, nullptr, nullptr), 0.0);
    EXPECT_EQ(a_multi_b(-1, nullptr, nullptr), 0.0);
}

TEST(AMultiBMat, WritesEveryEntryOfTheRangeAndNothingElse) {
    copyhmm_test::Matrix a(2, 3), b(3, 2), c(3, 3);
    const double av[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const double bv[3][2] = {{7, 8}, {9, 10}, {11, 12}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) a[i][k] = av[i][k];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j) b[k][j] = bv[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = -1.0;
    a_multi_b_mat(2, 3, 2, a.m, b.m, c.m);
    const double want[2][2] = {{58, 64}, {139, 154}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(c[i][j], want[i][j]) << i << "," << j;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c[2][j], -1.0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c[i][2], -1.0);

    a_multi_b_mat(2, 0, 3, a.m, b.m, c.m);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(c[i][j], 0.0) << "inner 0 at " << i << "," << j;
    EXPECT_EQ(c[2][0], -1.0);
}

}  // namespace

// The median over threads: the bits of the serial selection's median, on every count of threads,
// with the two middle values in one bucket of the counts or in two, with many equal values, and
// with a NaN among the values (the serial selection's answer then too); the values are left as
// they were. The value of a rank likewise: the one std::nth_element puts there.
TEST(ParallelMedian, GivesTheSerialMedian) {
    const std::size_t big = 3 * copyhmm::kMinSelectBlock;
    const struct {
        const char *name;
        std::size_t n;
        int distinct;       // values drawn from so many, spread over (-1, 1)
        bool split_middle;  // the lower half of the values below 1, the upper half 2 and above
        bool with_nan;
    } cases[] = {
        {"odd", big + 1, 1000000, false, false},
        {"even", big, 1000000, false, false},
        {"even_middles_in_two_buckets", big, 1000000, true, false},
        {"many_equal", big + 3, 3, false, false},
        {"below_two_blocks", copyhmm::kMinSelectBlock + 1, 1000000, false, false},
        {"with_nan", big + 1, 1000000, false, true},
    };
    for (const auto &c : cases) {
        std::vector<double> x(c.n);
        std::uint64_t seed = 987654321;
        for (std::size_t i = 0; i < c.n; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const double u = static_cast<double>((seed >> 33) % static_cast<std::uint64_t>(c.distinct)) /
                             c.distinct;
            x[i] = c.split_middle ? (i % 2 == 0 ? u : 2.0 + u) : 2.0 * u - 1.0;
        }
        if (c.with_nan) x[c.n / 3] = std::nan("");
        std::vector<double> copy = x;
        const double want = copyhmm::selected_median(copy);
        for (int threads : {1, 2, 3, 8}) {
            const std::vector<double> before = x;
            const double got = copyhmm::parallel_median(x.data(), x.size(), threads);
            EXPECT_TRUE(same_double(got, want)) << c.name << " on " << threads << " threads";
            for (std::size_t rank : {std::size_t(0), c.n / 3, c.n / 2, c.n - 1}) {
                std::vector<double> v = x;
                std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(rank), v.end());
                EXPECT_TRUE(same_double(copyhmm::parallel_kth(x.data(), x.size(), rank, threads), v[rank]))
                    << c.name << ", rank " << rank << " on " << threads << " threads";
            }
            EXPECT_TRUE(std::equal(x.begin(), x.end(), before.begin(), [](double a, double b) {
                return a == b || (std::isnan(a) && std::isnan(b));
            })) << c.name;
        }
    }
}

// The merge cut into pieces: what std::merge gives, ties included (each value tagged with its
// range and place, compared by value alone), on runs of equal values across the cuts.
TEST(ParallelSort, PiecewiseMergeIsStdMerge) {
    struct Tagged {
        int value, tag;
        bool operator<(const Tagged &o) const { return value < o.value; }
        bool operator==(const Tagged &o) const { return value == o.value && tag == o.tag; }
    };
    const struct {
        const char *name;
        std::size_t na, nb;
        int distinct;
    } cases[] = {
        {"ties everywhere", 5 * copyhmm::kMinMergePiece, 3 * copyhmm::kMinMergePiece + 11, 4},
        {"one value", 2 * copyhmm::kMinMergePiece, 2 * copyhmm::kMinMergePiece, 1},
        {"spread", 4 * copyhmm::kMinMergePiece + 3, 1000, 1000000},
        {"empty side", 3 * copyhmm::kMinMergePiece, 0, 10},
    };
    for (const auto &c : cases) {
        std::uint64_t seed = 99;
        const auto draw = [&](std::size_t n, int range) {
            std::vector<Tagged> v(n);
            for (std::size_t i = 0; i < n; ++i) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                v[i] = {static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(c.distinct)), range * 10000000 + static_cast<int>(i)};
            }
            std::stable_sort(v.begin(), v.end());
            return v;
        };
        const std::vector<Tagged> a = draw(c.na, 1), b = draw(c.nb, 2);
        std::vector<Tagged> want(c.na + c.nb);
        std::merge(a.begin(), a.end(), b.begin(), b.end(), want.begin());
        for (int threads : {1, 2, 3, 8}) {
            std::vector<Tagged> got(c.na + c.nb);
            copyhmm::parallel_merge(a.data(), a.size(), b.data(), b.size(), got.data(), threads);
            EXPECT_TRUE(got == want) << c.name << " on " << threads << " threads";
        }
    }
}

// The sort over threads: the values std::sort gives, on every count of threads and of blocks
// (one block, an odd count, more blocks than a power of two), many equal values included.
TEST(ParallelSort, GivesTheValuesOfTheSerialSort) {
    const struct {
        const char *name;
        std::size_t n;
        int distinct;  // values drawn from so many
    } cases[] = {
        {"below_one_block", copyhmm::kMinSortBlock + 5, 1000000},
        {"three_blocks", 3 * copyhmm::kMinSortBlock + 7, 1000000},
        {"many_equal", 7 * copyhmm::kMinSortBlock + 1, 3},
    };
    for (const auto &c : cases) {
        std::vector<double> x(c.n);
        std::uint64_t seed = 12345;
        for (double &v : x) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            v = static_cast<double>((seed >> 33) % static_cast<std::uint64_t>(c.distinct)) - 0.5;
        }
        std::vector<double> want = x;
        std::sort(want.begin(), want.end());
        for (int threads : {1, 2, 3, 8}) {
            std::vector<double> got = x;
            copyhmm::parallel_sort(got.data(), got.size(), threads);
            EXPECT_EQ(got, want) << c.name << " on " << threads << " threads";
        }
    }
}
