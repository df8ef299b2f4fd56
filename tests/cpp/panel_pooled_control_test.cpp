// The panel-of-normals rule on hand-worked panels: each normal's depth, the pooled column under
// both rules, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/pooled_control.h"

namespace {

using copyhmm::normal_depth;
using copyhmm::PanelError;
using copyhmm::pooled_control;
using copyhmm::PoolRule;

using Panel = std::vector<std::vector<std::int64_t>>;
using Column = std::vector<std::int32_t>;

constexpr std::int64_t kMost = 2147483647;

struct DepthCase {
    const char *name;
    std::vector<std::int64_t> counts;
    double depth;  // NaN: none
};

class NormalDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(NormalDepth, IsTheMeanOfTheMiddleHalfOfTheWindowsWithReads) {
    const double d = normal_depth(GetParam().counts);
    if (std::isnan(GetParam().depth))
        EXPECT_TRUE(std::isnan(d)) << d;
    else
        EXPECT_EQ(d, GetParam().depth);
}

std::vector<std::int64_t> repeated(std::vector<std::pair<std::int64_t, int>> runs) {
    std::vector<std::int64_t> v;
    for (const auto &[value, times] : runs) v.insert(v.end(), times, value);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalDepth,
    ::testing::Values(DepthCase{"NoWindows", {}, NAN}, DepthCase{"NoReads", {0, 0, 0}, NAN},
                      DepthCase{"OneWindow", {5}, 5.0},
                      // Fewer than four windows with reads: none dropped.
                      DepthCase{"ThreeWindows", {1, 2, 6}, 3.0},
                      // Ranks 2 and 3 of 2, 3, 5, 6.
                      DepthCase{"MiddleTwoOfFour", {6, 2, 5, 3}, 4.0},
                      // Windows without reads are no part of the depth.
                      DepthCase{"ZerosLeftOut", {0, 6, 0, 2, 5, 3, 0}, 4.0},
                      // A gain of its own over 3 of 15 windows with reads, and 5 empty windows: the
                      // 3 highest ranks are dropped, leaving only the normal's level.
                      DepthCase{"OwnGainLeftOut", repeated({{10, 12}, {20, 3}, {0, 5}}), 10.0},
                      DepthCase{"NotAWholeCount", {1, 2, 2, 3, 3, 3, 4, 9}, 2.75},
                      DepthCase{"LargestCounts", {kMost, kMost, kMost, kMost}, double(kMost)}),
    [](const auto &info) { return std::string(info.param.name); });

struct PoolCase {
    const char *name;
    Panel normals;
    Column median, sum;  // empty: the rule is not checked on this panel (every panel has windows)
};

class PooledControl : public ::testing::TestWithParam<PoolCase> {};

TEST_P(PooledControl, UnderEachRule) {
    if (!GetParam().median.empty())
        EXPECT_EQ(pooled_control(GetParam().normals, PoolRule::median), GetParam().median);
    if (!GetParam().sum.empty())
        EXPECT_EQ(pooled_control(GetParam().normals, PoolRule::sum), GetParam().sum);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PooledControl,
    ::testing::Values(
        // One normal is its own pool under either rule, even one without reads.
        PoolCase{
            "OneNormal", {{0, 7, 3, kMost}}, {0, 7, 3, int32_t(kMost)}, {0, 7, 3, int32_t(kMost)}},
        PoolCase{"OneNormalWithoutReads", {{0, 0}}, {0, 0}, {0, 0}},
        // Depths 4 and 4: each window the mean of the two, halves to the even count.
        PoolCase{"TwoOfOneDepth", {{2, 5, 3, 6}, {3, 4, 4, 5}}, {2, 4, 4, 6}, {5, 9, 7, 11}},
        // Depths 5 and 6, panel 5.5: factors 1.1 and 11/12. Window 1: (4.4 + 5.5) / 2 = 4.95.
        PoolCase{"TwoOfTwoDepths", {{4, 6, 8, 2}, {6, 6, 10, 4}}, {5, 6, 9, 3}, {10, 12, 18, 6}},
        // Depths 10, 20 (its 80 is no part of it) and 5, panel 10: factors 1, 0.5, 2. The second
        // normal's outlier in window 3 (40 scaled) is outvoted by the other two.
        PoolCase{"ThreeWithAnOutlier",
                 {{10, 10, 10, 10}, {20, 20, 80, 20}, {5, 5, 5, 5}},
                 {10, 10, 10, 10},
                 {35, 35, 95, 35}},
        // Depths 4, 8 and 2 over the windows with reads, panel 4: factors 1, 0.5, 2. A window
        // without reads in any normal stays 0; a zero in one normal is outvoted.
        PoolCase{"Zeros",
                 {{0, 4, 4, 0, 4}, {0, 8, 8, 8, 0}, {0, 2, 2, 2, 2}},
                 {0, 4, 4, 4, 4},
                 {0, 14, 14, 10, 6}},
        // Depths 11.5, 21.5 and 5.5, panel 11.5; window 4: 40, 11.23 and 12.55, median 12.55.
        PoolCase{"ThreeDepths",
                 {{10, 12, 11, 40}, {20, 22, 24, 21}, {5, 6, 5, 6}},
                 {10, 12, 11, 13},
                 {35, 40, 40, 67}},
        // The largest counts a table holds, and a sum that just fits.
        PoolCase{"NearTheLargestCount",
                 {{kMost, 1}, {kMost, 1}, {kMost, 1}},
                 {int32_t(kMost), 1},
                 {}},
        PoolCase{"SumJustFits", {{kMost - 1, 0}, {1, 0}}, {}, {int32_t(kMost), 0}}),
    [](const auto &info) { return std::string(info.param.name); });

struct Refusal {
    const char *name;
    Panel normals;
    PoolRule rule;
    std::string message;
};

class PooledControlRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(PooledControlRefuses, NamingTheWindowOrNormal) {
    try {
        pooled_control(GetParam().normals, GetParam().rule);
        FAIL() << "not refused";
    } catch (const PanelError &e) {
        EXPECT_EQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PooledControlRefuses,
    ::testing::Values(
        Refusal{"NoNormal", {}, PoolRule::sum, "the panel holds no normal"},
        Refusal{"LengthsDiffer",
                {{1, 2}, {1, 2}, {1}},
                PoolRule::median,
                "normal 3 has 1 windows, normal 1 has 2"},
        Refusal{"NegativeCount",
                {{1, 2}, {1, -1}},
                PoolRule::sum,
                "window 2: normal 2: -1 is not a whole count from 0 to 2147483647"},
        Refusal{"CountTooLarge",
                {{kMost + 1}, {1}},
                PoolRule::median,
                "window 1: normal 1: 2147483648 is not a whole count from 0 to 2147483647"},
        Refusal{"OneNormalTooLarge",
                {{0, kMost + 1}},
                PoolRule::sum,
                "window 2: normal 1: 2147483648 is not a whole count from 0 to 2147483647"},
        Refusal{"SumOverflows",
                {{3, kMost}, {0, 1}},
                PoolRule::sum,
                "window 2: the summed count 2147483648 is above 2147483647, the most a window "
                "table holds"},
        // Depths 2 and 4, panel 3: 1.5 and 0.75 times 2147483647, mean 2415919102.875.
        Refusal{"ScaledMedianOverflows",
                {{kMost, 2, 2, 2}, {kMost, 4, 4, 4}},
                PoolRule::median,
                "window 1: the median scaled count 2415919103 is above 2147483647, the most a "
                "window table holds"},
        Refusal{"NormalWithoutReads",
                {{1, 2}, {0, 0}, {3, 4}},
                PoolRule::median,
                "normal 2 has no reads in any window: its depth is unknown"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PooledControlRefuses, TellsTheWindowAndNormalApart) {
    try {
        pooled_control({{1, 2}, {1, -1}}, PoolRule::sum);
        FAIL() << "not refused";
    } catch (const PanelError &e) {
        EXPECT_EQ(e.window(), std::optional<std::size_t>(1));
        EXPECT_EQ(e.normal(), std::optional<std::size_t>(1));
        EXPECT_EQ(e.reason(), "normal 2: -1 is not a whole count from 0 to 2147483647");
    }
}

}  // namespace
