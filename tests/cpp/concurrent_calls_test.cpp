// Whole calls run on several threads at once, each with its own trace-log path, give the same
// output bits and trace-log bytes as the same calls run one after another. The test also runs
// in the ThreadSanitizer build, which reports any data race between the calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "entry_call.h"
#include "synthetic_series.h"

namespace {

using copyhmm_test::CallInputs;
using copyhmm_test::CallResult;

struct Outcome {
    CallResult result;
    std::string trace;
};

Outcome call_with_fresh_log(const CallInputs &inputs, const std::string &name) {
    const copyhmm_test::TempFile log(name);
    Outcome o{copyhmm_test::call_entry(inputs, log.c_str()), ""};
    o.trace = copyhmm_test::read_file(log);
    return o;
}

TEST(ConcurrentCalls, ThreadsGiveTheBitsOfCallsRunOneAfterAnother) {
    // Eight different series: 2 to 6 states, 40 to 320 windows.
    std::vector<CallInputs> calls;
    for (int i = 0; i < 8; ++i) calls.push_back(copyhmm_test::synthetic_series(2 + i % 5, 40 + 40 * i, i));

    std::vector<Outcome> one_by_one;
    for (std::size_t i = 0; i < calls.size(); ++i)
        one_by_one.push_back(call_with_fresh_log(calls[i], "seq" + std::to_string(i) + ".log"));

    std::vector<Outcome> at_once(calls.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i)
        threads.emplace_back([&, i] {
            at_once[i] = call_with_fresh_log(calls[i], "par" + std::to_string(i) + ".log");
        });
    for (std::thread &t : threads) t.join();

    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_GE(one_by_one[i].result.n_iter, 1);
        EXPECT_TRUE(copyhmm_test::same_outputs(at_once[i].result, one_by_one[i].result));
        EXPECT_FALSE(one_by_one[i].trace.empty());
        EXPECT_TRUE(one_by_one[i].trace == at_once[i].trace) << "trace logs differ";
    }
}

}  // namespace
