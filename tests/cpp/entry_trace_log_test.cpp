// The trace log of a small call against a hand-checked file (labels, number formats, spaces,
// empty lines, the caller's p_mat listed row 0 first), the excerpt rule for short and long
// series, and appending: a second call adds a second complete trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "entry_call.h"

namespace {

using copyhmm_test::CallInputs;
using copyhmm_test::CallResult;
using copyhmm_test::flat_series;
using copyhmm_test::TempFile;
using copyhmm_test::lines_of;
using copyhmm_test::read_file;
using copyhmm_test::run_call;

// Two states, three observations. State 0 has multiplier 0, so observation 0 (sample count 1)
// is log-zero there; the observations (1, 1), (0, 3) and (0, 0) give, under alpha 2 and beta 1,
// ln 1/12, ln 1/54 and ln 1/8 in state 1 and log-zero, ln 1/6 and -ln 3 in state 0. The
// coordinates 0, 100, 100 make a gap of 100 (q = 1 - 1/e at r = 0.01) and a gap of 0. The
// caller's rates, with a non-zero diagonal, are {{0.05, 0.2}, {0.3, 0.01}}, passed column by
// column.
CallInputs small_call() {
    return CallInputs{2,          3,          2.0,           1.0, 1.0, 0.01, {1, 0, 0}, {1, 3, 0},
                      {0, 100, 100}, {0.0, 1.0}, {0.05, 0.3, 0.2, 0.01}, {0.0, 0.5}};
}

const std::string kExpected = std::string(COPYHMM_FIXTURES_DIR) + "/trace_log_s2_t3.log";

TEST(TraceLog, OfASmallCallMatchesTheHandCheckedFile) {
    const std::string path = copyhmm_test::fresh_path("small_call.log");
    const CallResult res = run_call(small_call(), path.c_str());
    EXPECT_EQ(res.out, "done. \n");
    EXPECT_EQ(res.err, "");
    const std::string want = read_file(kExpected);
    ASSERT_FALSE(want.empty()) << kExpected;
    const std::string got = read_file(path);
    EXPECT_TRUE(got == want) << "trace log differs: diff " << path << " " << kExpected;
    if (got == want) std::remove(path.c_str());  // kept for inspection when it differs
}

TEST(TraceLog, IsAppendedToByEveryCall) {
    const TempFile path("appended.log");
    const CallResult first = run_call(small_call(), path.c_str());
    const CallResult second = run_call(small_call(), path.c_str());
    EXPECT_EQ(first.out + second.out, "done. \ndone. \n");
    const std::string one = read_file(kExpected);
    EXPECT_TRUE(read_file(path) == one + one);
}

// The lines of the record that follows label, up to and not including the next empty line.
std::vector<std::string> record_rows(const std::vector<std::string> &lines, const std::string &label) {
    auto it = std::find(lines.begin(), lines.end(), label);
    std::vector<std::string> rows;
    if (it == lines.end()) return rows;
    for (++it; it != lines.end() && !it->empty(); ++it) rows.push_back(*it);
    return rows;
}

int fields(const std::string &line) {
    std::istringstream in(line);
    std::string w;
    int n = 0;
    while (in >> w) ++n;
    return n;
}

TEST(TraceLog, ExcerptsHoldTheExistingRowsUpToThirty) {
    for (int T : {1, 2, 29, 30, 31, 45}) {
        SCOPED_TRACE(::testing::Message() << "T = " << T);
        const int S = 2;
        const TempFile path("excerpts.log");
        run_call(flat_series(S, T), path.c_str());
        const std::vector<std::string> lines = lines_of(read_file(path));
        const int rows = std::min(T, 30), gaps = std::min(T - 1, 30);

        const std::vector<std::string> counts = record_rows(lines, "sample_vec is: ");
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(fields(counts[0]), rows);
        EXPECT_EQ(counts[0].back(), ' ');

        for (const char *label : {"eln_emis_prob_mat logind is: ", "eln_emis_prob_mat numval is: ",
                                  "eln_emis_mat numval is: ", "elnf_mat logind is: ",
                                  "elnb_mat numval is: ", "elnP_k logind is: "}) {
            const std::vector<std::string> excerpt = record_rows(lines, label);
            EXPECT_EQ(static_cast<int>(excerpt.size()), rows) << label;
            for (const std::string &row : excerpt) EXPECT_EQ(fields(row), S) << label;
        }
        const std::vector<std::string> trans = record_rows(lines, "trans_mat is: ");
        EXPECT_EQ(static_cast<int>(trans.size()), gaps);
        for (const std::string &row : trans) EXPECT_EQ(fields(row), S * S);
    }
}

TEST(TraceLog, ListsTheCallersRatesOnePerLineAndTheRefittedOnesInRows) {
    // Three states: the input record is nine lines of one number, row 0 first, although the
    // argument holds the matrix column by column; the closing record is three rows in %e.
    CallInputs in = flat_series(3, 4);
    in.p_mat = {0.011, 0.021, 0.031, 0.012, 0.022, 0.032, 0.013, 0.023, 0.033};
    const TempFile path("rates.log");
    run_call(in, path.c_str());
    const std::vector<std::string> lines = lines_of(read_file(path));
    const auto first = std::find(lines.begin(), lines.end(), "p_mat is: ");
    ASSERT_NE(first, lines.end());
    const std::vector<std::string> listed(first + 1, first + 10);
    EXPECT_EQ(listed, (std::vector<std::string>{"0.011000 ", "0.012000 ", "0.013000 ", "0.021000 ",
                                                "0.022000 ", "0.023000 ", "0.031000 ", "0.032000 ",
                                                "0.033000 "}));
    EXPECT_EQ(*(first + 10), "K_vec is: ");
    const auto star = std::find(lines.begin(), lines.end(), "p_mat_star is: ");
    ASSERT_NE(star, lines.end());
    EXPECT_EQ(*(star + 1), " 0.011000 ");
    const auto last = std::find(lines.rbegin(), lines.rend(), "p_mat is: ");
    ASSERT_NE(last, lines.rend());
    const auto rows = last.base();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rows[k], "0.000000e+00 0.000000e+00 0.000000e+00 ") << k;
    EXPECT_EQ(rows[3], "");
}

}  // namespace
