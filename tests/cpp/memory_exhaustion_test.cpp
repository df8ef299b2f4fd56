// A whole call whose working set does not fit under the process's address-space limit ends the
// process with status 1 and the checked allocator's one line on standard error, naming the
// allocator; it prints nothing on standard output and creates no trace log. The call runs in a
// child process that sets RLIMIT_AS after its inputs are built.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>

#include "child_process.h"
#include "entry_call.h"
#include "synthetic_series.h"

namespace {

// The process's current virtual size in bytes, from /proc/self/statm (first field, in pages).
uint64_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// S = 6 and T = 1000000 need about 500 MiB of working set, allocated before anything else of
// the call; the child may map 256 MiB more than it has when the call starts.
constexpr int kS = 6;
constexpr int kT = 1000000;
constexpr uint64_t kHeadroom = 256ull << 20;

TEST(MemoryExhaustion, WholeCallExitsWithStatus1AndTheAllocatorsLineAlone) {
    const copyhmm_test::TempFile out("exhaustion.stdout"), log("exhaustion.log");
    const copyhmm_test::ChildOutcome outcome = copyhmm_test::run_in_child(
        [&] {
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            const copyhmm_test::CallInputs inputs = copyhmm_test::synthetic_series(kS, kT, 1);
            const rlim_t limit = address_space_in_use() + kHeadroom;
            const rlimit lim{limit, limit};
            if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
            copyhmm_test::call_entry(inputs, log.c_str());
        },
        60);

    ASSERT_TRUE(outcome.exited) << "child ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(copyhmm_test::read_file(out), "");
    const std::regex one_line(
        "core/alloc\\.cpp, line [0-9]+, (dvector|dintvector|dstrvector|dpvector|dpstrvector|"
        "darray|dstrarray)\\(\\):unable to allocate [0-9]+ bytes, calling exit\\(\\)\n");
    EXPECT_TRUE(std::regex_match(outcome.stderr_text, one_line))
        << "standard error: " << outcome.stderr_text;
    EXPECT_FALSE(copyhmm_test::file_exists(log)) << "the trace log was created";
}

}  // namespace
