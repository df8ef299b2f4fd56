// The fitting schedule, read from the trace logs of crafted calls: every loop runs at least once,
// a change equal to its tolerance stops it (0.001 for the initial rounds, 0.01 for the
// sub-iterations and outer iterations), the larger-of rule with NaN operands, the sub-iteration
// counter restarting in each outer iteration, and the caps of 30.
//
// On flat_series every search returns the value a flat objective gives (A0 for alpha, B0 for
// beta, r0 for r), every refitted rate is 0 and every posterior 0, so each change measure is set
// by the caller's starting values alone:
//   initial round 1: larger(|alpha - A0|, |beta - B0|); later rounds 0;
//   first sub-iteration and first outer iteration: larger(max |p_mat|, |r - r0|); later 0;
//   alpha_beta_diff: 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "entry_call.h"

namespace {

using copyhmm_test::CallInputs;
using copyhmm_test::CallResult;
using copyhmm_test::count_lines_starting;
using copyhmm_test::flat_series;
using copyhmm_test::TempFile;
using copyhmm_test::lines_of;
using copyhmm_test::read_file;
using copyhmm_test::run_call;

struct Traced {
    CallResult res;
    std::string log;
};

Traced traced_call(const CallInputs &in) {
    const TempFile path("schedule.log");
    Traced t{run_call(in, path.c_str()), ""};
    t.log = read_file(path);
    return t;
}

// The sub-iteration numbers written in each outer iteration, in order.
std::vector<std::vector<int>> sub_iterations(const std::string &log) {
    std::vector<std::vector<int>> out;
    for (const std::string &line : lines_of(log)) {
        int n = 0;
        if (std::sscanf(line.c_str(), "Iteration %d", &n) == 1) out.emplace_back();
        if (std::sscanf(line.c_str(), "Sub-iteration is %d", &n) == 1 && !out.empty())
            out.back().push_back(n);
    }
    return out;
}

// What the searches return on flat_series.
struct FlatResults {
    double A0, B0, r0;
};

FlatResults flat_results() {
    CallInputs in = flat_series(2, 2);
    FlatResults f{};
    f.A0 = optimize_lik_hood_alpha(in.T, in.S, 1, 1.0, in.sample.data(), in.control.data(),
                                   in.K.data(), in.c0);
    f.B0 = optimize_lik_hood_beta(in.T, in.S, 1, f.A0, in.sample.data(), in.control.data(),
                                  in.K.data(), in.c0);
    copyhmm_test::Matrix p(2, 2);
    copyhmm_test::Array3 none(2, 2, 0);
    double pos = 0.0;
    f.r0 = optimize_r(2, 1, p.m, &pos, none.a);
    return f;
}

// A double x with the computed |x - from| equal to change: near from + change if there is one,
// else near from - change (where x has finer spacing than the difference, so one exists).
double at_distance(double from, double change) {
    for (double start : {from + change, from - change}) {
        double x = start;
        for (int i = 0; i < 64; ++i) x = std::nextafter(x, -copyhmm_test::kInf);
        for (int i = 0; i < 128; ++i, x = std::nextafter(x, copyhmm_test::kInf))
            if (std::fabs(x - from) == change) return x;
    }
    return copyhmm_test::kNaN;
}

// The caller's values at the flat series' fixed point: one pass of every loop.
CallInputs at_fixed_point(const FlatResults &f) {
    CallInputs in = flat_series(2, 2);
    in.alpha = f.A0;
    in.beta = f.B0;
    in.r = f.r0;
    return in;
}

TEST(Schedule, AtAFixedPointRunsEveryLoopOnce) {
    const Traced t = traced_call(at_fixed_point(flat_results()));
    EXPECT_EQ(t.res.n_iter, 1);
    EXPECT_EQ(count_lines_starting(t.log, "alpha_ud  is: "), 1);
    EXPECT_EQ(sub_iterations(t.log), (std::vector<std::vector<int>>{{1}}));
    EXPECT_EQ(t.res.out, "done. \n");
}

TEST(Schedule, InitialRoundsStopAtAChangeEqualToTheirTolerance) {
    const FlatResults f = flat_results();
    CallInputs in = at_fixed_point(f);
    in.beta = at_distance(f.B0, 0.001);
    ASSERT_EQ(std::fabs(in.beta - f.B0), 0.001);
    EXPECT_EQ(count_lines_starting(traced_call(in).log, "alpha_ud  is: "), 1);
    // One step further from B0.
    in.beta = std::nextafter(in.beta, in.beta > f.B0 ? copyhmm_test::kInf : -copyhmm_test::kInf);
    ASSERT_GT(std::fabs(in.beta - f.B0), 0.001);
    EXPECT_EQ(count_lines_starting(traced_call(in).log, "alpha_ud  is: "), 2);
}

TEST(Schedule, SubAndOuterIterationsStopAtAChangeEqualToTheirTolerance) {
    const FlatResults f = flat_results();
    struct Start {
        const char *name;
        double rate, r;  // the caller's rate from state 0 to 1, and r
    };
    const Start equal[] = {{"rate change 0.01", 0.01, f.r0},
                           {"r change 0.01", 0.0, at_distance(f.r0, 0.01)}};
    for (const Start &s : equal) {
        SCOPED_TRACE(s.name);
        CallInputs in = at_fixed_point(f);
        in.p_mat[2] = s.rate;  // element 0 + 1 * S: row 0, column 1
        in.r = s.r;
        ASSERT_EQ(std::fmax(s.rate, std::fabs(f.r0 - s.r)), 0.01);
        const Traced t = traced_call(in);
        EXPECT_EQ(t.res.n_iter, 1);
        EXPECT_EQ(sub_iterations(t.log), (std::vector<std::vector<int>>{{1}}));
    }
    const Start above[] = {{"rate change just above 0.01", std::nextafter(0.01, 1.0), f.r0},
                           {"r change just above 0.01", 0.0, std::nextafter(at_distance(f.r0, 0.01), 1.0)}};
    ASSERT_GT(at_distance(f.r0, 0.01), f.r0);
    for (const Start &s : above) {
        SCOPED_TRACE(s.name);
        CallInputs in = at_fixed_point(f);
        in.p_mat[2] = s.rate;
        in.r = s.r;
        const Traced t = traced_call(in);
        EXPECT_EQ(t.res.n_iter, 2);
        // The second outer iteration counts its sub-iterations from 1 again.
        EXPECT_EQ(sub_iterations(t.log), (std::vector<std::vector<int>>{{1, 2}, {1}}));
    }
}

TEST(Schedule, LargerOfTwoChangesIsTheFirstUnlessTheSecondIsGreater) {
    const FlatResults f = flat_results();
    // A NaN first operand gives NaN, which ends the rounds: one round although |beta - B0| is
    // far above the tolerance.
    CallInputs nan_first = at_fixed_point(f);
    nan_first.alpha = copyhmm_test::kNaN;
    nan_first.beta = 1.0;
    EXPECT_EQ(count_lines_starting(traced_call(nan_first).log, "alpha_ud  is: "), 1);
    // A NaN second operand gives the first, here far above the tolerance: a second round.
    CallInputs nan_second = at_fixed_point(f);
    nan_second.alpha = 50.0;
    nan_second.beta = copyhmm_test::kNaN;
    EXPECT_EQ(count_lines_starting(traced_call(nan_second).log, "alpha_ud  is: "), 2);
}

// A series whose emission parameters creep along a ridge of the likelihood: every emission
// refit uses its 30 rounds and changes alpha and beta by more than 0.01.
CallInputs creeping_series() {
    return CallInputs{2,  4, 2.0, 1.0, 1.0, 0.01, {5, 15, 5, 15}, {10, 10, 10, 10}, {0, 0, 0, 0},
                      {0.5, 1.0}, {0, 0.1, 0.1, 0}, {0, 0}};
}

std::vector<std::string> values_after(const std::string &log, const std::string &label) {
    std::vector<std::string> out;
    for (const std::string &line : lines_of(log))
        if (line.rfind(label, 0) == 0) out.push_back(line.substr(label.size()));
    return out;
}

std::string fixed(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f ", v);
    return buffer;
}

TEST(Schedule, StopsAtThirtyOuterIterationsWithTheResultsOfTheThirtieth) {
    const Traced t = traced_call(creeping_series());
    EXPECT_EQ(t.res.n_iter, 30);
    const std::vector<std::string> iterations = values_after(t.log, "Iteration ");
    ASSERT_EQ(iterations.size(), 30u);
    for (int n = 1; n <= 30; ++n) EXPECT_EQ(iterations[n - 1], std::to_string(n) + " ");
    const std::vector<std::string> diffs = values_after(t.log, "alpha_beta_diff ");
    ASSERT_EQ(diffs.size(), 30u);
    EXPECT_GT(std::stod(diffs.back()), 0.01) << "the 30th iteration had not converged";
    EXPECT_EQ(fixed(t.res.alpha_beta_diff), diffs.back());
    EXPECT_EQ(fixed(t.res.alpha_out), values_after(t.log, "alpha ").back());
    EXPECT_EQ(fixed(t.res.beta_out), values_after(t.log, "beta ").back());
    EXPECT_EQ(fixed(t.res.r_out), values_after(t.log, "r: ").back());
}

TEST(Schedule, StopsAtThirtyInitialRounds) {
    const Traced t = traced_call(creeping_series());
    const std::vector<std::string> alphas = values_after(t.log, "alpha_ud  is: ");
    ASSERT_EQ(alphas.size(), 30u);
    // Every round still moved alpha by more than the tolerance of 0.001.
    for (std::size_t i = 1; i < alphas.size(); ++i)
        EXPECT_GT(std::fabs(std::stod(alphas[i]) - std::stod(alphas[i - 1])), 0.001) << i;
    EXPECT_EQ(values_after(t.log, "alpha starting value is: ").at(0), alphas.back());
}

}  // namespace
