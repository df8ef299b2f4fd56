// The batched golden-section search against the plain one on objectives of the point alone: the
// same result to the bit, every plain iteration's two points among the batched evaluations in
// their place, and the same warning past the iteration cap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fit/golden_section.h"

namespace {

using Objective = std::function<double(double)>;

// Passed as the void pointer of both searches, it keeps the points in call order, so the two
// sequences can be compared afterwards.
struct Recorder {
    Objective f;
    std::vector<double> xs;
};

double plain(double x, void *context) {
    Recorder &r = *static_cast<Recorder *>(context);
    r.xs.push_back(x);
    return r.f(x);
}

// One call fills v for a whole batch and adds kSearchBatch points to xs, where plain adds one.
void batched(const double *x, void *context, double *v) {
    Recorder &r = *static_cast<Recorder *>(context);
    for (int i = 0; i < copyhmm::kSearchBatch; ++i) {
        r.xs.push_back(x[i]);
        v[i] = r.f(x[i]);
    }
}

// Compares representations, so a NaN equals an identical NaN, which == would deny, and 0.0 differs
// from -0.0.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct SearchRun {
    double result;
    std::vector<double> xs;
    std::string printed;
};

// gtest allows one capture of stdout at a time, so GetCapturedStdout has to end this one before
// another run starts its own.
SearchRun run_plain(double lo, double hi, const Objective &f) {
    Recorder r{f, {}};
    ::testing::internal::CaptureStdout();
    const double result = copyhmm::golden_section_min(lo, hi, plain, &r, "cap!");
    return {result, r.xs, ::testing::internal::GetCapturedStdout()};
}

SearchRun run_batched(double lo, double hi, const Objective &f) {
    Recorder r{f, {}};
    ::testing::internal::CaptureStdout();
    const double result = copyhmm::golden_section_min_batched(lo, hi, batched, &r, "cap!");
    return {result, r.xs, ::testing::internal::GetCapturedStdout()};
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The last objective is NaN where floor(x * 1000) is a multiple of 3: x = 0.0035 gives 3 and so
// NaN, x = 0.0045 gives 4 and so -0.0045.
const struct {
    const char *name;
    Objective f;
} kObjectives[] = {
    {"constant", [](double) { return 1.0; }},
    {"increasing", [](double x) { return x; }},
    {"decreasing", [](double x) { return -x; }},
    {"NaN", [](double) { return kNaN; }},
    {"oscillating", [](double x) { return std::sin(7.0 * x); }},
    {"single minimum", [](double x) { return (x - 37.5) * (x - 37.5); }},
    {"NaN in places", [](double x) { return std::fmod(std::floor(x * 1000), 3) == 0 ? kNaN : -x; }},
};

// Near 1e13 neighbouring doubles are 2^-9, about 0.002, apart, so the last bracket cannot be
// divided more finely than that.
const struct {
    const char *name;
    double lo, hi;
} kBrackets[] = {
    {"[0, 1]", 0.0, 1.0},
    {"[0, 150]", 0.0, 150.0},
    {"[0, 100], an odd count of iterations", 0.0, 100.0},
    {"a rate row", 0.25, 100000.25},
    {"the row of state 1", 0.25, 100000.25 + 10000000000.0},
    {"empty", 5.0, 5.0},
    {"reversed", 5.0, 4.0},
    {"NaN upper end", 5.0, kNaN},
    {"past the cap", 1e13, 1e13 + 1.0},
};

TEST(BatchedSearch, MakesThePlainSearchsIterationsAndResult) {
    for (const auto &b : kBrackets) {
        for (const auto &o : kObjectives) {
            const SearchRun p = run_plain(b.lo, b.hi, o.f);
            const SearchRun q = run_batched(b.lo, b.hi, o.f);
            const std::string where = std::string(b.name) + ", " + o.name;
            EXPECT_TRUE(same_bits(p.result, q.result)) << where;
            EXPECT_EQ(p.printed, q.printed) << where;
            // Iteration i of the plain search is the first pair of batch i / 2 when i is even,
            // and the second or third pair of that batch when i is odd.
            const std::size_t iterations = p.xs.size() / 2;
            // An odd iteration count still costs a full last batch: 5 iterations record 10 plain
            // points and need (5 + 1) / 2 = 3 batches. The assertion is fatal because the loop
            // below indexes q.xs by this size.
            ASSERT_EQ(q.xs.size(), copyhmm::kSearchBatch * ((iterations + 1) / 2)) << where;
            for (std::size_t i = 0; i < iterations; ++i) {
                const std::size_t batch = copyhmm::kSearchBatch * (i / 2);
                const double a = p.xs[2 * i], b2 = p.xs[2 * i + 1];
                if (i % 2 == 0) {
                    EXPECT_TRUE(same_bits(q.xs[batch], a) && same_bits(q.xs[batch + 1], b2))
                        << where << ", iteration " << i;
                } else {
                    // Which of the two pairs continues the plain search depends on the objective's
                    // values at the first pair, so a match with either is accepted.
                    const bool up = same_bits(q.xs[batch + 2], a) && same_bits(q.xs[batch + 3], b2);
                    const bool down = same_bits(q.xs[batch + 4], a) && same_bits(q.xs[batch + 5], b2);
                    EXPECT_TRUE(up || down) << where << ", iteration " << i;
                }
            }
        }
    }
}

TEST(BatchedSearch, WarnsOncePastTheCap) {
    const SearchRun q = run_batched(1e13, 1e13 + 1.0, [](double) { return 0.0; });
    EXPECT_EQ(q.printed, "cap!");
    // By the rounding in the test above, 1501 batches stand for 3001 or 3002 plain iterations.
    EXPECT_EQ(q.xs.size(), copyhmm::kSearchBatch * 1501u);
}

}  // namespace
