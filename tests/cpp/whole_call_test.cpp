// Whole calls on case files: outputs, standard output and the trace log against the expected
// files, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CaseFiles {
    const char *name;
    std::string dir;
};

// Names the case in test listings instead of dumping the struct's bytes.
void PrintTo(const CaseFiles &c, std::ostream *os) { *os << c.name; }

class WholeCall : public ::testing::TestWithParam<CaseFiles> {};

TEST_P(WholeCall, MatchesExpectedOutputsStdoutAndTraceLog) {
    const CaseFiles &c = GetParam();
    const std::string stem = c.dir + "/" + c.name;
    // Named after the process: a fixed name in the shared temporary directory lets a concurrent
    // run of another checkout append to this trace log.
    const std::string work =
        ::testing::TempDir() + "copyhmm_" + std::to_string(getpid()) + "_" + c.name;
    const std::string log = work + ".log", res = work + ".res", out = work + ".stdout";
    std::remove(log.c_str());
    const std::string cmd = std::string(COPYHMM_RUN_CASE) + " " + stem + ".case " + log + " " +
                            res + " > " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(slurp(res), slurp(stem + ".expected.res"));
    EXPECT_EQ(slurp(out), slurp(stem + ".expected.stdout"));
    EXPECT_TRUE(slurp(log) == slurp(stem + ".expected.log")) << "trace log differs: cmp " << log
                                                             << " " << stem << ".expected.log";
    if (!::testing::Test::HasFailure())  // kept for inspection when they differ
        for (const std::string &f : {log, res, out}) std::remove(f.c_str());
}

std::string case_name(const ::testing::TestParamInfo<CaseFiles> &info) { return info.param.name; }

const std::string kReference = std::string(COPYHMM_FIXTURES_DIR) + "/reference";

INSTANTIATE_TEST_SUITE_P(Reference, WholeCall,
                         ::testing::Values(CaseFiles{"r01", kReference}, CaseFiles{"r02", kReference},
                                           CaseFiles{"r03", kReference},
                                           CaseFiles{"r04", kReference}),
                         case_name);

// Golden calls made by tests/testthat/fixtures/make_cases.py; their expected files pin this library's
// results and are regenerated only on purpose.
const std::string kFixtures = std::string(COPYHMM_FIXTURES_DIR);

INSTANTIATE_TEST_SUITE_P(
    Golden, WholeCall,
    ::testing::Values(CaseFiles{"g01_two_states_short", kFixtures},
                      CaseFiles{"g02_three_states_t31_zero_counts", kFixtures},
                      CaseFiles{"g03_four_states_gaps_repeats_weights", kFixtures},
                      CaseFiles{"g04_five_states_caller_diagonal", kFixtures},
                      CaseFiles{"g05_six_states_low_depth_zero_multiplier", kFixtures},
                      CaseFiles{"g06_three_states_long_irregular", kFixtures}),
    case_name);

}  // namespace
