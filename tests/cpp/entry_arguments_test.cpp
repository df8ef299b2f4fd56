// The argument block: the entry writes only its output vectors (the caller's starting values
// stay as they were), never reads arguments 7, 8 and 13, and returns n_iter from 1 to 30 and
// states from 0 to S - 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_call.h"

namespace {

using copyhmm_test::CallInputs;
using copyhmm_test::CallResult;
using copyhmm_test::TempFile;
using copyhmm_test::read_file;
using copyhmm_test::same_double;

// Three states, irregular gaps with a repeated coordinate, a non-zero diagonal and a weight.
CallInputs three_states() {
    // The first six values are S, T, alpha, beta, c0 and r. The rates are held column by column,
    // so 0.05, the second value, is the rate from state 1 to state 0, and the only non-zero
    // diagonal entry is the 0.01 of state 0. The gaps are 40, 0, 50, 210 and 10.
    return CallInputs{3, 6, 3.0, 0.5, 1.05, 0.02,
                      {8, 12, 30, 28, 9, 0}, {10, 11, 14, 15, 9, 3},
                      {0, 40, 40, 90, 300, 310}, {0.5, 1.0, 2.0},
                      {0.01, 0.05, 0.02, 0.03, 0.0, 0.04, 0.02, 0.01, 0.0}, {0.0, 0.0, 1.0}};
}

TEST(EntryArguments, WritesOnlyTheOutputVectors) {
    CallInputs in = three_states();
    // A deep copy, vectors included, taken before the call, so each later comparison sets the
    // caller's storage against values the entry had no pointer to.
    const CallInputs before = in;
    int S = in.S, T = in.T;
    // The value -1 lies outside 0 to S - 1, so a state the entry leaves unwritten fails the range
    // check at the end.
    std::vector<int> states(T, -1);
    int n_iter = -1;
    double diff = -1, alpha_out = -1, beta_out = -1, r_out = -1;
    const TempFile log("arguments.log");
    char *path = const_cast<char *>(log.c_str());
    testing::internal::CaptureStdout();
    CNV_HMM_func_1(&S, &T, &in.alpha, &in.beta, in.sample.data(), in.control.data(), nullptr,
                   nullptr, in.pos.data(), in.K.data(), &in.c0, states.data(), nullptr, &in.r,
                   in.p_mat.data(), in.weights.data(), &n_iter, &diff, &alpha_out, &beta_out,
                   &r_out, &path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "done. \n");
    EXPECT_EQ(S, before.S);
    EXPECT_EQ(T, before.T);
    EXPECT_TRUE(same_double(in.alpha, before.alpha));
    EXPECT_TRUE(same_double(in.beta, before.beta));
    EXPECT_TRUE(same_double(in.c0, before.c0));
    EXPECT_TRUE(same_double(in.r, before.r));
    EXPECT_EQ(in.sample, before.sample);
    EXPECT_EQ(in.control, before.control);
    EXPECT_EQ(in.pos, before.pos);
    EXPECT_EQ(in.K, before.K);
    EXPECT_EQ(in.p_mat, before.p_mat);
    EXPECT_EQ(in.weights, before.weights);
    // Both sides are char pointers, so this compares addresses and not text: the caller's path
    // variable must still point at the same buffer.
    EXPECT_EQ(path, log.c_str());
    EXPECT_GE(n_iter, 1);
    EXPECT_LE(n_iter, 30);
    for (int s : states) {
        EXPECT_GE(s, 0);
        EXPECT_LT(s, 3);
    }
}

TEST(EntryArguments, IgnoresTheReservedArguments) {
    // The log is opened for appending, so each run needs its own file; with one shared path the
    // second reading would hold both traces.
    const TempFile log_a("reserved_null.log"), log_b("reserved_any.log");
    const CallResult a = copyhmm_test::run_call(three_states(), log_a.c_str(), nullptr);
    std::vector<char> anything(3, 'x');
    const CallResult b = copyhmm_test::run_call(three_states(), log_b.c_str(), anything.data());
    EXPECT_EQ(a.n_iter, b.n_iter);
    EXPECT_TRUE(same_double(a.alpha_beta_diff, b.alpha_beta_diff));
    EXPECT_TRUE(same_double(a.alpha_out, b.alpha_out));
    EXPECT_TRUE(same_double(a.beta_out, b.beta_out));
    EXPECT_TRUE(same_double(a.r_out, b.r_out));
    EXPECT_EQ(a.states, b.states);
    EXPECT_TRUE(read_file(log_a) == read_file(log_b));
    // Equal results show that the buffer's contents had no influence; this shows that nothing was
    // written through the reserved pointers either.
    EXPECT_EQ(anything, std::vector<char>(3, 'x'));
}

}  // namespace
