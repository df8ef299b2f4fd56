// The golden-section search routine shared by every parameter fit, on objectives that record
// where they are evaluated: iteration counts per bracket, the order and place of evaluations,
// which part of the bracket is kept (ties and NaN keep the lower part), the returned candidate,
// no iteration at all, and the iteration cap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fit/golden_section.h"
#include "fit_support.h"
#include "test_support.h"

namespace {

using copyhmm_test::kNaN;
using copyhmm_test::kSearchResolution;
using copyhmm_test::lower_part_candidate;
using copyhmm_test::same_double;

struct Recorder {
    std::function<double(double x, int evaluation)> f;
    std::vector<double> xs;
};

double record(double x, void *context) {
    Recorder &r = *static_cast<Recorder *>(context);
    r.xs.push_back(x);
    return r.f(x, static_cast<int>(r.xs.size()) - 1);
}

struct Search {
    double result;
    std::vector<double> xs;
};

Search search(double lo, double hi, std::function<double(double, int)> f,
              const char *warning = "warning") {
    Recorder r{std::move(f), {}};
    const double result = copyhmm::golden_section_min(lo, hi, record, &r, warning);
    return {result, r.xs};
}

struct Objective {
    const char *name;
    std::function<double(double, int)> f;
};

const Objective kObjectives[] = {
    {"constant", [](double, int) { return 1.0; }},
    {"increasing", [](double x, int) { return x; }},
    {"decreasing", [](double x, int) { return -x; }},
    {"NaN", [](double, int) { return kNaN; }},
    {"oscillating", [](double x, int) { return std::sin(7.0 * x); }},
};

struct Bracket {
    const char *member;
    double lo, hi;
    int iterations;
};

const Bracket kBrackets[] = {
    {"r over [0, 1]", 0.0, 1.0, 14},
    {"alpha over [0, 150]", 0.0, 150.0, 24},
    {"beta over [0, 100]", 0.0, 100.0, 23},
    {"a transition-rate row of weight 0", 0.25, (1.0 * 100000) + 0.25, 38},
    {"the row of state 1 of weight 0", 0.25, ((1.0 * 100000) + 0.25) + 10000000000.0, 62},
};

TEST(GoldenSection, MakesAnIterationCountSetByTheBracketAlone) {
    for (const Bracket &b : kBrackets)
        for (const Objective &o : kObjectives) {
            const Search s = search(b.lo, b.hi, o.f);
            EXPECT_EQ(s.xs.size(), 2u * b.iterations) << b.member << ", " << o.name << " objective";
        }
}

TEST(GoldenSection, EvaluatesTheLowerInteriorPointFirst) {
    const Search s = search(0.0, 150.0, [](double x, int) { return x; });
    ASSERT_GE(s.xs.size(), 2u);
    EXPECT_TRUE(same_double(s.xs[0], 150.0 - 92.7045));
    EXPECT_TRUE(same_double(s.xs[1], 0.0 + 92.7045));
    for (std::size_t i = 0; i + 1 < s.xs.size(); i += 2) EXPECT_LT(s.xs[i], s.xs[i + 1]) << i;
}

TEST(GoldenSection, KeepsTheUpperPartOnlyWhenTheLowerPointIsStrictlyWorse) {
    // Decreasing: f(a) > f(b) every time, so the bracket climbs and the candidate is b.
    const Search up = search(0.0, 1.0, [](double x, int) { return -x; });
    EXPECT_TRUE(same_double(up.result, up.xs.back()));
    EXPECT_GT(up.result, 1.0 - kSearchResolution);
    // A tie keeps [lo, b] and the candidate a: a constant objective shrinks onto lo.
    const Search tie = search(0.0, 1.0, [](double, int) { return 2.0; });
    EXPECT_TRUE(same_double(tie.result, tie.xs[tie.xs.size() - 2]));
    EXPECT_TRUE(same_double(tie.result, lower_part_candidate(0.0, 1.0, 14)));
    EXPECT_GT(tie.result, 0.0);
    EXPECT_LT(tie.result, 0.001);
}

TEST(GoldenSection, TreatsNaNLikeATie) {
    const Search tie = search(0.0, 150.0, [](double, int) { return 0.0; });
    const Objective nan_cases[] = {
        {"NaN everywhere", [](double, int) { return kNaN; }},
        // Otherwise decreasing, which would keep the upper part.
        {"NaN at the lower point", [](double x, int i) { return i % 2 == 0 ? kNaN : -x; }},
        {"NaN at the upper point", [](double x, int i) { return i % 2 == 1 ? kNaN : -x; }},
    };
    for (const Objective &o : nan_cases) {
        const Search s = search(0.0, 150.0, o.f);
        EXPECT_TRUE(same_double(s.result, tie.result)) << o.name;
        EXPECT_EQ(s.xs, tie.xs) << o.name;
    }
}

TEST(GoldenSection, FindsASingleMinimumWithinItsResolution) {
    const Search s = search(0.0, 150.0, [](double x, int) { return (x - 37.5) * (x - 37.5); });
    EXPECT_NEAR(s.result, 37.5, kSearchResolution);
    // The result is an interior point of the last iteration, not the middle of the bracket.
    const double last_a = s.xs[s.xs.size() - 2], last_b = s.xs.back();
    EXPECT_TRUE(s.result == last_a || s.result == last_b);
}

TEST(GoldenSection, ReturnsTheLowerEndWhenNoIterationIsMade) {
    const struct {
        const char *name;
        double lo, hi;
    } cases[] = {
        {"empty bracket", 5.0, 5.0},
        {"reversed bracket", 5.0, 4.0},
        {"upper end NaN", 5.0, kNaN},
        {"step just below the tolerance", 5.0, 5.0 + 0.00161},
    };
    for (const auto &c : cases) {
        const Search s = search(c.lo, c.hi, [](double x, int) { return x; });
        EXPECT_TRUE(same_double(s.result, c.lo)) << c.name;
        EXPECT_TRUE(s.xs.empty()) << c.name;
    }
}

TEST(GoldenSection, PastItsCapWarnsOnceAndReturnsItsCandidate) {
    // Near 1e13 neighbouring doubles lie 0.00195 apart: the bracket stops shrinking at one
    // spacing, where the step is still 0.0012.
    const double lo = 1e13, hi = 1e13 + 1.0;
    ::testing::internal::CaptureStdout();
    const Search s = search(lo, hi, [](double, int) { return 0.0; }, "too many iterations!");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "too many iterations!");
    EXPECT_EQ(s.xs.size(), 2u * 3001);
    EXPECT_GE(s.result, lo);
    EXPECT_LE(s.result, hi);
    EXPECT_TRUE(same_double(s.result, s.xs[s.xs.size() - 2]));
}

}  // namespace
