// The specified model's fit of one chromosome on several threads: the segmentation layer passes
// its thread count into the whole call, whose passes and searches then run on those threads,
// and the states, the fitted parameters and the trace log are those of one thread, to the bit.
// Runs also in the ThreadSanitizer build, which reports any data race between the threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entry_call.h"
#include "pipeline/pipeline.h"
#include "synthetic_series.h"

namespace {

struct Fitted {
    copyhmm::ChromosomeFit fit;
    std::string trace;
};

Fitted fit_on(const copyhmm_test::CallInputs &in, int threads) {
    copyhmm::FitSettings s;
    s.model = copyhmm::Model::specified;
    s.K = in.K;
    s.c0 = in.c0;
    s.alpha = in.alpha;
    s.beta = in.beta;
    s.r = in.r;
    s.p_mat = in.p_mat;
    s.weights = in.weights;
    copyhmm::ChromosomeJob job;
    job.sample.assign(in.sample.begin(), in.sample.end());
    job.control.assign(in.control.begin(), in.control.end());
    job.pos = in.pos;
    for (int t = 0; t < in.T; ++t) job.window.push_back(static_cast<std::size_t>(t));
    const copyhmm_test::TempFile log("threads" + std::to_string(threads) + ".log");
    Fitted out{copyhmm::fit_job(s, job, log.path, threads), ""};
    out.trace = copyhmm_test::read_file(log);
    return out;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Coordinates whose gaps repeat: 1 apart, or cycling through `cycle` lengths; with cycle 0,
// lengths that never repeat.
copyhmm_test::CallInputs with_gaps(copyhmm_test::CallInputs in, int cycle) {
    for (int t = 1; t < in.T; ++t) {
        const double gap = cycle == 0 ? 1.0 + 0.37 * static_cast<double>(t % 997) / 997.0 + 1e-7 * t
                                      : 1.0 + static_cast<double>(t % cycle);
        in.pos[t] = in.pos[t - 1] + gap;
    }
    return in;
}

TEST(ThreadedCall, ThreadsChangeNoBit) {
    const struct {
        const char *name;
        copyhmm_test::CallInputs in;
        bool long_series;  // several sub-iterations, more windows than blocks of them
    } cases[] = {
        // One gap length: the per-gap transition table, a table lane per candidate.
        {"even gaps", copyhmm_test::synthetic_series(3, 1200, 3), true},
        // Twenty lengths: the decay-rate tables in lane groups.
        {"twenty gap lengths", with_gaps(copyhmm_test::synthetic_series(3, 1000, 4), 20), true},
        // No gap repeats: transition and rate-row logarithms formed per transition.
        {"distinct gaps", with_gaps(copyhmm_test::synthetic_series(4, 700, 5), 0), true},
        // Fewer windows than threads: most blocks of windows and of gaps are empty.
        {"three windows", copyhmm_test::synthetic_series(2, 3, 6), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Fitted one = fit_on(c.in, 1);
        EXPECT_GE(one.fit.n_iter, 1);
        if (c.long_series) EXPECT_NE(one.trace.find("Sub-iteration is 2"), std::string::npos);
        for (const int threads : {2, 5}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const Fitted many = fit_on(c.in, threads);
            EXPECT_EQ(many.fit.state, one.fit.state);
            EXPECT_EQ(many.fit.n_iter, one.fit.n_iter);
            EXPECT_TRUE(same_bits(many.fit.alpha_beta_diff, one.fit.alpha_beta_diff));
            EXPECT_TRUE(same_bits(many.fit.alpha, one.fit.alpha));
            EXPECT_TRUE(same_bits(many.fit.beta, one.fit.beta));
            EXPECT_TRUE(same_bits(many.fit.r, one.fit.r));
            EXPECT_TRUE(many.trace == one.trace) << "trace logs differ";
        }
    }
}

}  // namespace
