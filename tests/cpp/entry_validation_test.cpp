// The entry's rulings on inputs outside the model's limits (n_states < 2, n_obs < 1, no trace-log
// path: one line on standard error, n_iter 0, nothing else written, no file created) and on a
// trace log that cannot be opened (the call runs without it and says so once).
#include <gtest/gtest.h>

#include <string>

#include "entry_call.h"

namespace {

using copyhmm_test::CallInputs;
using copyhmm_test::CallResult;
using copyhmm_test::file_exists;
using copyhmm_test::flat_series;
using copyhmm_test::TempFile;
using copyhmm_test::run_call;

// The two flags stand for different null inputs: no_log_vector passes a null log_file argument,
// while no_log_path passes a valid pointer whose path is null.
struct RejectedCase {
    const char *name;
    int S, T;
    bool no_log_vector, no_log_path;
    const char *argument;  // the argument the message must name
};

TEST(EntryValidation, RejectsCallsOutsideTheModelsLimits) {
    const RejectedCase cases[] = {
        {"one state", 1, 3, false, false, "'n_states'"},
        {"no states", 0, 3, false, false, "'n_states'"},
        {"negative states", -3, 3, false, false, "'n_states'"},
        {"no observations", 2, 0, false, false, "'n_obs'"},
        {"negative observations", 2, -2, false, false, "'n_obs'"},
        {"both sizes wrong: n_states first", 1, 0, false, false, "'n_states'"},
        {"no log_file vector", 2, 3, true, false, "'log_file'"},
        {"no path in log_file", 2, 3, false, true, "'log_file'"},
    };
    for (const RejectedCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Vectors long enough for any reading of the sizes.
        CallInputs in = flat_series(4, 4);
        // The sizes are replaced only after the series is built, because flat_series sizes its
        // vectors from S and T and a negative S would become a huge length there.
        in.S = c.S;
        in.T = c.T;
        const TempFile log("rejected.log");
        CallResult res;
        if (c.no_log_vector) {
            res = run_call(in, nullptr);
        } else if (c.no_log_path) {
            // run_call turns a null path into a null log_file argument, so a pointer to a null
            // path needs this direct call. It repeats the capture steps of run_call and fills the
            // same result fields for the shared checks below.
            char *no_path = nullptr;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            int states[4] = {-1, -1, -1, -1};
            CNV_HMM_func_1(&in.S, &in.T, &in.alpha, &in.beta, in.sample.data(), in.control.data(),
                           nullptr, nullptr, in.pos.data(), in.K.data(), &in.c0, states, nullptr,
                           &in.r, in.p_mat.data(), in.weights.data(), &res.n_iter,
                           &res.alpha_beta_diff, &res.alpha_out, &res.beta_out, &res.r_out, &no_path);
            res.err = testing::internal::GetCapturedStderr();
            res.out = testing::internal::GetCapturedStdout();
            res.states.assign(states, states + 4);
        } else {
            res = run_call(in, log.c_str());
        }
        // CallResult starts n_iter at -1, so 0 can only come from the entry having written it.
        EXPECT_EQ(res.n_iter, 0);
        EXPECT_EQ(res.out, "");
        EXPECT_EQ(res.err.rfind("CNV_HMM_func_1: ", 0), 0u) << res.err;
        EXPECT_NE(res.err.find(c.argument), std::string::npos) << res.err;
        ASSERT_FALSE(res.err.empty());
        // The first newline must be the last character, which means exactly one line. The
        // non-empty check has to come first: on an empty string find gives npos and size() - 1
        // wraps to the same value, so this comparison would hold.
        EXPECT_EQ(res.err.find('\n'), res.err.size() - 1) << "one line: " << res.err;
        EXPECT_FALSE(file_exists(log));
        // These are the starting values of CallResult, so finding them again shows that the entry
        // left the outputs alone.
        EXPECT_EQ(res.alpha_beta_diff, -1);
        EXPECT_EQ(res.alpha_out, -1);
        EXPECT_EQ(res.beta_out, -1);
        EXPECT_EQ(res.r_out, -1);
        // There is at least one state to look at in every case, since call_entry allocates one
        // element when T is not positive.
        for (int s : res.states) EXPECT_EQ(s, -1);
    }
}

TEST(EntryValidation, RunsWithoutATraceLogThatCannotBeOpened) {
    CallInputs in = flat_series(2, 3);
    // Column by column, this is 0.2 from state 1 to state 0 and 0.05 the other way. Refitted rates
    // on a flat series are 0, so the first change is at least 0.2, above the 0.01 tolerance, and
    // the compared runs go through more than one outer iteration.
    in.p_mat = {0.0, 0.2, 0.05, 0.0};
    const TempFile good_log("openable.log");
    const CallResult want = run_call(in, good_log.c_str());
    ASSERT_EQ(want.err, "");

    // Nothing creates this path, so a log placed below it has no parent directory. The object is
    // used for its unique name and for the check after the loop.
    const TempFile missing_dir("no-such-dir");
    const struct {
        std::string path, reason;
    } cases[] = {
        {missing_dir.path + "/trace.log", "No such file or directory"},
        {::testing::TempDir(), "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const CallResult res = run_call(in, c.path.c_str());
        // The whole of standard error is compared, so a message repeated in a later iteration
        // would fail as well as a wrong one.
        EXPECT_EQ(res.err, "CNV_HMM_func_1: cannot open trace log '" + c.path + "': " + c.reason +
                               "; continuing without it\n");
        EXPECT_EQ(res.out, "done. \n");
        EXPECT_EQ(res.n_iter, want.n_iter);
        EXPECT_TRUE(copyhmm_test::same_double(res.alpha_beta_diff, want.alpha_beta_diff));
        EXPECT_TRUE(copyhmm_test::same_double(res.alpha_out, want.alpha_out));
        EXPECT_TRUE(copyhmm_test::same_double(res.beta_out, want.beta_out));
        EXPECT_TRUE(copyhmm_test::same_double(res.r_out, want.r_out));
        EXPECT_EQ(res.states, want.states);
    }
    // file_exists relies on stat, which also succeeds for directories, so this would notice if the
    // entry had created the missing parent.
    EXPECT_FALSE(file_exists(missing_dir));
}

}  // namespace
