// A whole call whose working set does not fit under the process's address-space limit ends the
// process with status 1 and the checked allocator's one line on standard error, naming the
// allocator; it prints nothing else and creates no trace log. The call runs in a child process
// (fork) that sets RLIMIT_AS after its inputs are built.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "read_file.h"
#include "synthetic_call.h"

namespace {

// The process's current virtual size in bytes, from /proc/self/statm (first field, in pages).
uint64_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// S = 6 and T = 500000 need about 1.1 GiB of working set; the child gets 256 MiB above what it
// already maps.
constexpr int kS = 6;
constexpr int kT = 500000;
constexpr uint64_t kHeadroom = 256ull << 20;

[[noreturn]] void child(const std::string &out, const std::string &err, const std::string &log) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    const chmm_tools::CallInputs inputs = chmm_tools::synthetic_call(kS, kT, 1);
    const rlim_t limit = address_space_in_use() + kHeadroom;
    const rlimit lim{limit, limit};
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
    chmm_tools::run_call(inputs, log);
    _exit(0);
}

TEST(MemoryExhaustion, WholeCallExitsWithStatus1AndTheAllocatorsLine) {
    const std::string stem = ::testing::TempDir() + "copyhmm_exhaustion";
    const std::string out = stem + ".stdout", err = stem + ".stderr", log = stem + ".log";
    std::remove(log.c_str());
    // Nothing buffered before the fork may be flushed again by the child's exit.
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) child(out, err, log);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(out), "");
    const std::string message = read_file(err);
    const std::regex one_line(
        "core/alloc\\.cpp, line [0-9]+, (dvector|dintvector|dstrvector|dpvector|dpstrvector|"
        "darray|dstrarray)\\(\\):unable to allocate [0-9]+ bytes, calling exit\\(\\)\n");
    EXPECT_TRUE(std::regex_match(message, one_line)) << "standard error: " << message;
    EXPECT_FALSE(std::ifstream(log).good()) << "the trace log was created";
    for (const std::string &f : {out, err, log}) std::remove(f.c_str());
}

}  // namespace
