// Exhausted memory inside the program's copy of the library is thrown, not fatal, and every
// allocator and working set gives back what it had made before the failing request: the bytes
// in use return to what they were. Each case runs in a child process under an address-space
// limit that the request cannot fit in.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "copyhmm.h"
#include "core/out_of_memory.h"

namespace {

std::size_t bytes_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Room for 64 MiB more than the child holds now.
void limit_to_current_plus_64_mib() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t(64) << 20);
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_AS, &lim);
}

struct Exhaustion {
    const char *name;
    std::function<void()> request;  // fails part way through under the limit
};

void PrintTo(const Exhaustion &e, std::ostream *os) { *os << e.name; }

class LibraryOutOfMemory : public ::testing::TestWithParam<Exhaustion> {};

TEST_P(LibraryOutOfMemory, ThrowsTheMessageAndGivesBackWhatWasMade) {
#ifdef COPYHMM_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime does not run under a memory limit";
#endif
    const auto outcome = copyhmm_test::run_in_child(
        [] {
            limit_to_current_plus_64_mib();
            // A first failure, of a request no allocator can serve, sets up the runtime's own
            // lasting state (the unwinder's caches).
            try {
                free_dvector(dvector(INT_MAX));
                free_dstrarray(dstrarray(INT_MAX, INT_MAX, 1));
            } catch (const copyhmm::AllocationFailure &) {
            }
            char message[256] = "the request did not fail";
            const std::size_t before = bytes_in_use();
            try {
                GetParam().request();
            } catch (const copyhmm::AllocationFailure &e) {
                std::snprintf(message, sizeof message, "%s", e.what());
            }
            // Counted once the exception itself is gone.
            const std::size_t after = bytes_in_use();
            std::fprintf(stderr, "%s\n%zu bytes kept\n", message,
                         after > before ? after - before : 0);
        },
        60);
    ASSERT_TRUE(outcome.exited) << outcome.stderr_text;
    EXPECT_EQ(outcome.exit_status, 0) << outcome.stderr_text;
    EXPECT_NE(outcome.stderr_text.find("():unable to allocate "), std::string::npos)
        << outcome.stderr_text;
    // The allocator itself may keep a few bytes (the markers it sets when its heap stops being
    // contiguous); what a request made before failing is megabytes.
    const std::size_t line = outcome.stderr_text.find('\n');
    unsigned long kept = ~0ul;
    if (line != std::string::npos)
        std::sscanf(outcome.stderr_text.c_str() + line + 1, "%lu bytes kept", &kept);
    EXPECT_LT(kept, 4096ul) << outcome.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LibraryOutOfMemory,
    ::testing::Values(
        // A matrix whose rows run out: the rows made and the row vector go back.
        Exhaustion{"MatrixRows", [] { free_dmatrix(dmatrix(1 << 20, 512)); }},
        // A three-index array whose matrices run out.
        Exhaustion{"ArrayMatrices", [] { free_dstrarray(dstrarray(4, 4, 4000000)); }},
        // A whole call whose working set cannot be made: the objects made before go back.
        Exhaustion{"WorkingSet",
                   [] {
                       const int S = 3, T = 2000000;
                       std::vector<int> sample(T, 5), control(T, 5), states(T, 1);
                       std::vector<double> pos(T);
                       for (int t = 0; t < T; ++t) pos[t] = t;
                       double K[] = {0.5, 1, 1.5}, p_mat[9] = {0, .1, .1, .1, 0, .1, .1, .1, 0};
                       double weights[] = {0, 0, 0}, alpha = 2, beta = 1, c0 = 1, r = 0.1;
                       int n_states = S, n_obs = T, n_iter = 0, unused = 0;
                       double diff = 0, alpha_out = 0, beta_out = 0, r_out = 0;
                       char log_path[] = "/dev/null";
                       char *log_file[] = {log_path};
                       CNV_HMM_func_1(&n_states, &n_obs, &alpha, &beta, sample.data(),
                                      control.data(), &unused, &unused, pos.data(), K, &c0,
                                      states.data(), &unused, &r, p_mat, weights, &n_iter, &diff,
                                      &alpha_out, &beta_out, &r_out, log_file);
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
