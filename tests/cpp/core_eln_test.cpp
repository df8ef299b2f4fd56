// Extended-logarithm arithmetic through the exported functions, row by row of each operation's
// table: log-zero always as {0.1, 1}, "equals 0" as the floating-point comparison (-0.0 equals 0,
// NaN equals nothing), and the flag tests (only elnsum insists on logind 0 for a finite operand).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "test_support.h"

namespace {

using copyhmm_test::kInf;
using copyhmm_test::kLogOne;
using copyhmm_test::kLogZero;
using copyhmm_test::kNaN;
using copyhmm_test::same_double;
using copyhmm_test::same_eln;

// As an operand this exposes an operation that passes a log-zero through: the result would carry
// 7.5 where the tables want 0.1.
constexpr eln_value kStaleLogZero{7.5, 1};  // log-zero with a numval other than the placeholder

struct ElnCase {
    const char *name;
    double x;
    eln_value want;
};

// The zero test is exact, with no threshold: the smallest subnormal still gets its finite
// logarithm, about -744.4. A negative input gives a NaN numval with logind 0, so it stays distinct
// from log-zero.
TEST(Eln, FollowsItsTable) {
    const ElnCase cases[] = {
        {"zero", 0.0, kLogZero},
        {"negative zero", -0.0, kLogZero},
        {"one", 1.0, kLogOne},
        {"two", 2.0, {std::log(2.0), 0}},
        {"smallest subnormal is not zero", 4.9406564584124654e-324, {std::log(4.9406564584124654e-324), 0}},
        {"negative gives NaN", -2.0, {kNaN, 0}},
        {"NaN is not zero", kNaN, {kNaN, 0}},
        {"infinity", kInf, {kInf, 0}},
    };
    for (const ElnCase &c : cases) EXPECT_TRUE(same_eln(eln(c.x), c.want)) << c.name;
}

struct EexpCase {
    const char *name;
    eln_value a;
    double want;
};

// The flag alone decides, so a log-zero gives 0.0 whatever its numval, while minus infinity
// reaches 0.0 through exp itself. The ln 2 row wants exp(log(2.0)) rather than 2.0, since the
// rounded logarithm need not lead back to exactly 2.
TEST(Eexp, TestsOnlyWhetherLogindIsOne) {
    const EexpCase cases[] = {
        {"log-zero", kLogZero, 0.0},
        {"log-zero whatever its numval", kStaleLogZero, 0.0},
        {"ln 1", kLogOne, 1.0},
        {"ln 2", {std::log(2.0), 0}, std::exp(std::log(2.0))},
        {"logind 2 counts as finite", {0.5, 2}, std::exp(0.5)},
        {"logind -1 counts as finite", {0.5, -1}, std::exp(0.5)},
        {"minus infinity", {-kInf, 0}, 0.0},
        {"NaN", {kNaN, 0}, kNaN},
    };
    for (const EexpCase &c : cases) EXPECT_TRUE(same_double(eexp(c.a), c.want)) << c.name;
}

// Shared by the elnproduct and elnsum tables; a and b are passed in that order, so rows with
// swapped operands check each side separately.
struct BinaryCase {
    const char *name;
    eln_value a, b;
    eln_value want;
};

// The log-zero flag is tested before any arithmetic, which is why log-zero against NaN gives
// log-zero and not NaN. Otherwise the numvals add, 1.25 + -3.5 = -2.25, and the result's logind is
// 0 even when an operand had 2.
TEST(Elnproduct, IsLogZeroIfEitherFactorIs) {
    const BinaryCase cases[] = {
        {"log-zero first", kLogZero, {2.0, 0}, kLogZero},
        {"log-zero second", {2.0, 0}, kLogZero, kLogZero},
        {"stale log-zero gives the placeholder", kStaleLogZero, {2.0, 0}, kLogZero},
        {"log-zero against NaN", kLogZero, {kNaN, 0}, kLogZero},
        {"both log-zero", kLogZero, kLogZero, kLogZero},
        {"finite: numvals add", {1.25, 0}, {-3.5, 0}, {-2.25, 0}},
        {"logind 2 counts as finite", {1.25, 2}, {-3.5, 0}, {-2.25, 0}},
        {"NaN propagates", {kNaN, 0}, {1.0, 0}, {kNaN, 0}},
    };
    for (const BinaryCase &c : cases) EXPECT_TRUE(same_eln(elnproduct(c.a, c.b), c.want)) << c.name;
}

// A log-zero operand yields the other one only if that has logind 0; any other flag mix, such as 2
// with 0, gives log-zero, unlike in elnproduct. For two finite operands the larger is kept and
// ln(1 + exp(gap)) added: -800 and 3 have the gap -803, exp gives 0, and exactly 3 remains.
TEST(Elnsum, FollowsItsFlagTable) {
    const BinaryCase cases[] = {
        {"log-zero + finite copies the finite one", kStaleLogZero, {-1.5, 0}, {-1.5, 0}},
        {"finite + log-zero copies the finite one", {-1.5, 0}, kStaleLogZero, {-1.5, 0}},
        {"log-zero + log-zero", kLogZero, kLogZero, kLogZero},
        {"logind 2 first", {1.0, 2}, {1.0, 0}, kLogZero},
        {"logind 2 second", {1.0, 0}, {1.0, 2}, kLogZero},
        {"logind -1 first", {1.0, -1}, {1.0, 0}, kLogZero},
        {"log-zero + logind 2", kLogZero, {1.0, 2}, kLogZero},
        {"logind 2 + log-zero", {1.0, 2}, kLogZero, kLogZero},
        {"1 + 1 is ln 2", kLogOne, kLogOne, {std::log(2.0), 0}},
        {"exp of the gap underflows: the larger, exactly", {-800.0, 0}, {3.0, 0}, {3.0, 0}},
        {"the same with the operands swapped", {3.0, 0}, {-800.0, 0}, {3.0, 0}},
        {"NaN first", {kNaN, 0}, {1.0, 0}, {kNaN, 0}},
        {"NaN second", {1.0, 0}, {kNaN, 0}, {kNaN, 0}},
    };
    for (const BinaryCase &c : cases) EXPECT_TRUE(same_eln(elnsum(c.a, c.b), c.want)) << c.name;
}

// The + 1.0 keeps the tolerance above zero where the logarithm vanishes: 0.25 + 0.75 has ln 1 = 0
// and still allows 4e-16. The pair 1e-300 and 2.0 covers an addend too small to change the sum.
TEST(Elnsum, AddsTheRepresentedValues) {
    const struct {
        double x, y;
    } pairs[] = {{1.0, 3.0}, {0.25, 0.75}, {1e-300, 2.0}, {5.0, 5.0}, {1e6, 1.0}};
    for (const auto &p : pairs) {
        const eln_value s = elnsum(eln(p.x), eln(p.y));
        EXPECT_EQ(s.logind, 0);
        EXPECT_NEAR(s.numval, std::log(p.x + p.y), 4e-16 * (std::fabs(std::log(p.x + p.y)) + 1.0))
            << p.x << " + " << p.y;
    }
}

// Holds only if the larger operand is factored out whichever side it is on. Factoring out the
// first one would, for -745 and 700, take exp(1445), which overflows to infinity, while the
// swapped call stays finite.
TEST(Elnsum, IsSymmetricToTheLastBitForFiniteOperands) {
    const double logs[] = {0.0, -1.0, 2.5, -745.0, 1e-17, 700.0, -3.0000000000000004};
    for (double x : logs)
        for (double y : logs)
            EXPECT_TRUE(same_eln(elnsum({x, 0}, {y, 0}), elnsum({y, 0}, {x, 0}))) << x << ", " << y;
}

// Here c is a plain number, not an extended logarithm: elnadd adds it to numval and elntimes
// multiplies numval by it.
struct ScalarCase {
    const char *name;
    eln_value a;
    double c;
    eln_value want;
};

// Adding c to the logarithm scales the represented value by exp(c). A shift of minus infinity
// leaves logind at 0, so the result represents zero without becoming the flagged log-zero.
TEST(Elnadd, ShiftsTheLogarithmUnlessLogZero) {
    const ScalarCase cases[] = {
        {"log-zero stays log-zero", kStaleLogZero, 2.0, kLogZero},
        {"finite", {1.0, 0}, 2.0, {3.0, 0}},
        {"logind 2 counts as finite and comes out 0", {1.0, 2}, 2.0, {3.0, 0}},
        {"minus infinity shift", {1.0, 0}, -kInf, {-kInf, 0}},
    };
    for (const ScalarCase &c : cases) EXPECT_TRUE(same_eln(elnadd(c.a, c.c), c.want)) << c.name;
}

// The order of the tests matters: a zero exponent comes first and gives 1 even for log-zero or
// NaN, then log-zero wins over any other exponent, including NaN and -1. Only then are numval and
// exponent multiplied, 2 * 3 = 6.
TEST(Elntimes, FollowsItsTable) {
    const ScalarCase cases[] = {
        {"log-zero to the power 0 is 1", kLogZero, 0.0, kLogOne},
        {"log-zero to the power -0.0 is 1", kLogZero, -0.0, kLogOne},
        {"log-zero to the power -1 is log-zero", kStaleLogZero, -1.0, kLogZero},
        {"log-zero to a NaN power is log-zero", kLogZero, kNaN, kLogZero},
        {"finite to the power 0 is 1", {2.0, 0}, 0.0, kLogOne},
        {"NaN to the power 0 is 1", {kNaN, 0}, 0.0, kLogOne},
        {"finite", {2.0, 0}, 3.0, {6.0, 0}},
        {"logind 2 counts as finite", {2.0, 2}, 3.0, {6.0, 0}},
        {"finite to a NaN power", {2.0, 0}, kNaN, {kNaN, 0}},
    };
    for (const ScalarCase &c : cases) EXPECT_TRUE(same_eln(elntimes(c.a, c.c), c.want)) << c.name;
}

struct PowerCase {
    const char *name;
    double x, p;
    eln_value want;
};

// Same precedence as elntimes, but the base is a plain number whose logarithm is taken first.
// Hence (-2)^3 is NaN rather than -8, while (-2)^0 is 1 because the exponent is tested before the
// NaN logarithm can matter.
TEST(Elnpower, FollowsItsTable) {
    const PowerCase cases[] = {
        {"0^0 is 1", 0.0, 0.0, kLogOne},
        {"0^3 is log-zero", 0.0, 3.0, kLogZero},
        {"-0^3 is log-zero", -0.0, 3.0, kLogZero},
        {"0^NaN is log-zero", 0.0, kNaN, kLogZero},
        {"(-2)^0 is 1", -2.0, 0.0, kLogOne},
        {"NaN^0 is 1", kNaN, 0.0, kLogOne},
        {"2^3 is ln 2 times 3", 2.0, 3.0, {std::log(2.0) * 3.0, 0}},
        {"(-2)^3 gives NaN", -2.0, 3.0, {kNaN, 0}},
        {"NaN^1 gives NaN", kNaN, 1.0, {kNaN, 0}},
    };
    for (const PowerCase &c : cases) EXPECT_TRUE(same_eln(elnpower(c.x, c.p), c.want)) << c.name;
}

// Zero and one must return exactly: zero travels as the flag, and ln 1 = 0 gives exp(0) = 1. For
// 1e-200 the logarithm is about -460.5, so the allowed relative error grows to about 1.8e-13.
TEST(ElnRoundTrip, EexpOfElnGivesThePlainValueBack) {
    EXPECT_EQ(eexp(eln(0.0)), 0.0);
    EXPECT_EQ(eexp(eln(1.0)), 1.0);
    // exp(ln x) carries the rounding of ln x, relative to |ln x|.
    for (double x : {0.5, 3.0, 1e-200, 12345.678})
        EXPECT_NEAR(eexp(eln(x)), x, 4e-16 * x * (std::fabs(std::log(x)) + 1.0)) << x;
}

}  // namespace
