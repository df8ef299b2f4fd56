// The runs of the genome-wide reading formed on threads (each run on its own, the kept ones
// gathered in order) against one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/ratio/runs.h"

namespace {

bool same_runs(const copyhmm::Runs &a, const copyhmm::Runs &b) {
    return a.s == b.s && a.c == b.c && std::memcmp(&a.dispersion, &b.dispersion, sizeof a.dispersion) == 0;
}

TEST(RatioRuns, ThreadsGiveTheSameRuns) {
    struct Case {
        const char *name;
        std::size_t windows, size;
    };
    // Runs of one window; of ten with a last run of one window (no halves); of four, with
    // changes of level every 97 windows so that runs across them are left out.
    const std::vector<Case> cases = {
        {"one window per run", 5000, 1},
        {"last run of one window", 40001, 10},
        {"quarters tested", 30000, 4},
    };
    std::mt19937_64 rng(23);
    for (const Case &k : cases) {
        std::vector<std::int32_t> s(k.windows), c(k.windows);
        for (std::size_t i = 0; i < k.windows; ++i) {
            std::poisson_distribution<int> ctl(60), smp((i / 97) % 3 == 0 ? 30 : (i / 97) % 3 == 1 ? 60 : 120);
            s[i] = smp(rng);
            c[i] = ctl(rng);
        }
        const copyhmm::Runs one = copyhmm::runs(s, c, k.size, 0.01, 1);
        if (k.windows % k.size == 1 && k.size > 1) {
            // A last run of one window has no halves: it leaves the runs' dispersion as it is.
            const std::vector<std::int32_t> s_less(s.begin(), s.end() - 1), c_less(c.begin(), c.end() - 1);
            EXPECT_EQ(copyhmm::runs(s_less, c_less, k.size, 0.01, 1).dispersion, one.dispersion);
        }
        const copyhmm::Runs inner = copyhmm::interior_runs(one, 1);
        ASSERT_LT(inner.s.size(), one.s.size()) << k.name;
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(threads) + " threads");
            EXPECT_TRUE(same_runs(copyhmm::runs(s, c, k.size, 0.01, threads), one));
            EXPECT_TRUE(same_runs(copyhmm::interior_runs(one, threads), inner));
        }
    }
}

}  // namespace
