// Whole calls run on several threads at once, each with its own trace-log path, give the same
// output bits and trace-log bytes as the same calls run one after another. The test also runs
// in the ThreadSanitizer build, which reports any data race between the calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "read_file.h"
#include "synthetic_call.h"

namespace {

using chmm_tools::CallInputs;
using chmm_tools::CallOutputs;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Outcome {
    CallOutputs outputs;
    std::string trace;
};

Outcome call_with_fresh_log(const CallInputs &inputs, const std::string &log) {
    std::remove(log.c_str());
    Outcome o{chmm_tools::run_call(inputs, log), read_file(log)};
    std::remove(log.c_str());
    return o;
}

// Six different series: 2 to 5 states, 31 to 66 windows.
std::vector<CallInputs> series() {
    std::vector<CallInputs> calls;
    for (int i = 0; i < 6; ++i) calls.push_back(chmm_tools::synthetic_call(2 + i % 4, 31 + 7 * i, i));
    return calls;
}

TEST(ConcurrentCalls, ThreadsGiveTheBitsOfCallsRunOneAfterAnother) {
    const std::vector<CallInputs> calls = series();
    const std::string stem = ::testing::TempDir() + "copyhmm_concurrent_";
    std::vector<Outcome> one_by_one;
    for (std::size_t i = 0; i < calls.size(); ++i)
        one_by_one.push_back(call_with_fresh_log(calls[i], stem + "seq" + std::to_string(i) + ".log"));

    std::vector<Outcome> at_once(calls.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i)
        threads.emplace_back([&, i] {
            at_once[i] = call_with_fresh_log(calls[i], stem + "par" + std::to_string(i) + ".log");
        });
    for (std::thread &t : threads) t.join();

    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        const CallOutputs &a = one_by_one[i].outputs;
        const CallOutputs &b = at_once[i].outputs;
        EXPECT_GE(a.n_iter, 1);
        EXPECT_EQ(a.n_iter, b.n_iter);
        EXPECT_TRUE(same_bits(a.alpha_beta_diff, b.alpha_beta_diff));
        EXPECT_TRUE(same_bits(a.alpha, b.alpha));
        EXPECT_TRUE(same_bits(a.beta, b.beta));
        EXPECT_TRUE(same_bits(a.r, b.r));
        EXPECT_EQ(a.states, b.states);
        EXPECT_FALSE(one_by_one[i].trace.empty());
        EXPECT_TRUE(one_by_one[i].trace == at_once[i].trace) << "trace logs differ";
    }
}

}  // namespace
